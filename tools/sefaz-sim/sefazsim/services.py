"""The MDF-e services of the authorizer: each takes the content of
mdfeDadosMsg and answers its ret… element, running the checks in the order
the authorizer runs them and stopping at the first failure."""

import base64
import binascii
import datetime
import os
import re
import subprocess
import tempfile
import traceback
import urllib.parse
import zlib
from xml.sax.saxutils import escape

from lxml import etree

from . import codes, eventos, rodoviario
from .codes import UF_CODES
from .store import BRT, fmt_dh, parse_dh
from .xmlutil import N, NS, PARSER, check_signature, child_text, pem_of, signer_matches

VER_APLIC = "RS20261215000000"
QR_URL = "https://dfe-portal.svrs.rs.gov.br/mdfe/qrCode"
# Generous limit for the decompressed manifest: since 2024 a manifest may list
# up to 20 000 keys per unloading municipality.
MAX_DOCUMENT = 32 * 1024 * 1024
MAX_MOTIVO = 255

SERVICES = ("MDFeRecepcaoSinc", "MDFeStatusServico", "MDFeConsulta", "MDFeRecepcaoEvento",
            "MDFeConsNaoEnc", "MDFeRecepcao", "MDFeRetRecepcao", "MDFeDistribuicaoDFe")


class Reject(Exception):
    def __init__(self, code, suffix=""):
        super().__init__(code)
        self.code = code
        self.suffix = suffix


def motivo(code, suffix=""):
    """xMotivo within its schema type: Latin-1 characters without control
    characters, no blank at either end, at most 255 characters."""
    text = codes.text(code, suffix)
    text = "".join(c if " " <= c <= "\u00ff" else ("?" if c > "\u00ff" else " ") for c in text)
    return text[:MAX_MOTIVO].strip()


def el(tag, value):
    return "<%s>%s</%s>" % (tag, escape(str(value)), tag)


# -- number checks ---------------------------------------------------------

def mod11(digits):
    """Modulo-11 check digit with weights 2..9 from the right, as the access
    key and the CNPJ use it (a rest of 0 or 1 gives 0)."""
    total, weight = 0, 2
    for c in reversed(digits):
        total += (ord(c) - 48) * weight
        weight = 2 if weight == 9 else weight + 1
    rest = total % 11
    return 0 if rest < 2 else 11 - rest


key_dv = mod11

# A CNPJ may hold capital letters in its first twelve positions, and so may
# positions 7-20 of an access key (the issuer's CNPJ); the check digits count
# each character as its code minus 48.
CNPJ_RE = re.compile(r"[A-Z0-9]{12}[0-9]{2}")
KEY_RE = re.compile(r"[0-9]{6}[A-Z0-9]{12}[0-9]{26}")


def cnpj_ok(cnpj):
    if not CNPJ_RE.fullmatch(cnpj) or cnpj == "0" * 14:
        return False
    d1 = mod11(cnpj[:12])
    d2 = mod11(cnpj[:12] + str(d1))
    return cnpj[12:] == "%d%d" % (d1, d2)


def _cpf_digit(digits):
    rest = sum(int(c) * w for c, w in zip(digits, range(len(digits) + 1, 1, -1))) % 11
    return 0 if rest < 2 else 11 - rest


def cpf_ok(cpf):
    if len(cpf) != 11 or not cpf.isdigit() or len(set(cpf)) == 1:
        return False
    d1 = _cpf_digit(cpf[:9])
    d2 = _cpf_digit(cpf[:9] + str(d1))
    return cpf[9:] == "%d%d" % (d1, d2)


def key_problem(key, now):
    """The reason an access key is not valid, or ""."""
    if not KEY_RE.fullmatch(key):
        return "DV inválido"
    if key_dv(key[:43]) != int(key[43]):
        return "DV inválido"
    if not 1 <= int(key[4:6]) <= 12:
        return "Mês inválido"
    if int(key[25:34]) == 0:
        return "Número zerado"
    if key[:2] not in UF_CODES:
        return "UF inválida"
    doc = key[6:20]
    if not cnpj_ok(doc):
        if doc.startswith("000") and cpf_ok(doc[3:]):
            pass
        elif doc.startswith("000"):
            return "CPF zerado ou inválido"
        else:
            return "CNPJ zerado ou inválido"
    if key[20:22] != "58":
        return "Modelo diferente de MDFe"
    year = 2000 + int(key[2:4])
    if year < 2012 or year > now.astimezone(BRT).year:
        return "Ano menor que 2012 ou maior que o atual"
    if key[34] not in "123":
        return "Tipo de emissão inválido"
    return ""


def _load_municipios():
    path = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                        "data", "municipios.txt")
    with open(path, encoding="ascii") as fh:
        return {line.strip() for line in fh if line.strip()}


# -- the payload -----------------------------------------------------------

_DECL = re.compile(rb'^\s*<\?xml[^>]*?encoding\s*=\s*["\']([^"\']+)["\'][^>]*\?>')


def parse_payload(data):
    """Parses a data message: 402 for a declared encoding other than UTF-8,
    243 when not well-formed."""
    if isinstance(data, str):
        data = data.encode("utf-8")
    if data.startswith(b"\xef\xbb\xbf"):
        data = data[3:]
    m = _DECL.match(data)
    if m and m.group(1).decode("ascii", "replace").lower().replace("_", "-") not in ("utf-8", "utf8"):
        raise Reject(402)
    try:
        return etree.fromstring(data, PARSER)
    except etree.XMLSyntaxError:
        raise Reject(243) from None


def gunzip_b64(text):
    """The synchronous reception's payload: Base64 of a gzip member."""
    try:
        packed = base64.b64decode("".join(text.split()), validate=True)
        if packed[:2] != b"\x1f\x8b":
            raise Reject(244)
        inflater = zlib.decompressobj(16 + zlib.MAX_WBITS)
        data = inflater.decompress(packed, MAX_DOCUMENT + 1)
    except (binascii.Error, zlib.error, ValueError):
        raise Reject(244) from None
    if len(data) > MAX_DOCUMENT:
        raise Reject(214)
    if not inflater.eof:
        raise Reject(244)
    return data


def local_name(element):
    return etree.QName(element).localname


class Context:
    """What is known about the request so far; rejections are answered with it."""

    def __init__(self, header_cuf):
        self.cuf = header_cuf or "43"
        self.fields = {}


class Simulator:
    def __init__(self, store, schemas, ca_file, ambiente="2", profile="today", polls=1, road_rules=True):
        self.store = store
        self.road_rules = road_rules
        self.schemas = schemas
        self.ca_file = ca_file
        self.ambiente = ambiente
        self.profile = profile
        self.polls = polls
        self.municipios = _load_municipios()

    # -- entry -------------------------------------------------------------
    def handle(self, service, payload, header_cuf, peer_doc, paralysed=None):
        """Answers one request: returns (ret element text, cUF for the header)."""
        ctx = Context(header_cuf)
        handler = getattr(self, "_" + service)
        with self.store.lock:
            try:
                body = handler(payload, ctx, peer_doc, paralysed)
            except Reject as rej:
                body = self._rejection(service, ctx, rej.code, rej.suffix)
            except Exception as exc:  # noqa: BLE001 - the service answers 999 for what it did not foresee
                traceback.print_exc()
                body = self._rejection(service, ctx, 999, " [%s: %s]" % (type(exc).__name__, exc))
        return body, ctx.cuf

    def _common(self, root, ctx, paralysed, schema, expected_root):
        """Web-service level checks shared by every service."""
        if paralysed:
            raise Reject(paralysed)
        if local_name(root) == expected_root and root.get("versao") not in (None, "3.00"):
            raise Reject(239)
        error = self.schemas.validate(schema, root)
        if error:
            raise Reject(215, " [%s]" % error)
        if root.prefix is not None:
            raise Reject(404)

    def _env(self, root):
        if child_text(root, "tpAmb") != self.ambiente:
            raise Reject(252)

    # -- replies -----------------------------------------------------------
    def _head(self):
        return el("tpAmb", self.ambiente) + el("verAplic", VER_APLIC)

    def _rejection(self, service, ctx, code, suffix=""):
        text = motivo(code, suffix)
        f = ctx.fields
        if service == "MDFeRecepcaoSinc":
            return self._ret_mdfe(ctx, code, text)
        if service == "MDFeStatusServico":
            extra = ""
            if code == 108:
                extra = el("dhRetorno", fmt_dh(self.store.now() + datetime.timedelta(hours=1)))
            if code in (108, 109):
                extra += el("xObs", "Paralisação simulada")
            return ('<retConsStatServMDFe xmlns="%s" versao="3.00">' % NS + self._head()
                    + el("cStat", code) + el("xMotivo", text) + el("cUF", ctx.cuf)
                    + el("dhRecbto", fmt_dh(self.store.now())) + extra + "</retConsStatServMDFe>")
        if service == "MDFeConsulta":
            return ('<retConsSitMDFe xmlns="%s" versao="3.00">' % NS + self._head() + el("cStat", code)
                    + el("xMotivo", text) + el("cUF", ctx.cuf) + "</retConsSitMDFe>")
        if service == "MDFeConsNaoEnc":
            return ('<retConsMDFeNaoEnc xmlns="%s" versao="3.00">' % NS + self._head() + el("cStat", code)
                    + el("xMotivo", text) + el("cUF", ctx.cuf) + "</retConsMDFeNaoEnc>")
        if service == "MDFeRecepcao":
            return ('<retEnviMDFe xmlns="%s" versao="3.00">' % NS + el("tpAmb", self.ambiente)
                    + el("cUF", ctx.cuf) + el("verAplic", VER_APLIC) + el("cStat", code)
                    + el("xMotivo", text) + "</retEnviMDFe>")
        if service == "MDFeRetRecepcao":
            return ('<retConsReciMDFe xmlns="%s" versao="3.00">' % NS + self._head()
                    + el("nRec", f.get("nRec") or "0" * 15) + el("cStat", code) + el("xMotivo", text)
                    + el("cUF", ctx.cuf) + "</retConsReciMDFe>")
        if service == "MDFeRecepcaoEvento":
            return self._ret_evento(ctx, code, text)
        if service == "MDFeDistribuicaoDFe":
            return ('<retDistDFeInt xmlns="%s" versao="1.00">' % NS + self._head() + el("cStat", code)
                    + el("xMotivo", text) + el("dhResp", fmt_dh(self.store.now())) + "</retDistDFeInt>")
        raise AssertionError(service)

    def _ret_mdfe(self, ctx, code, text, prot=""):
        return ('<retMDFe xmlns="%s" versao="3.00">' % NS + el("tpAmb", self.ambiente) + el("cUF", ctx.cuf)
                + el("verAplic", VER_APLIC) + el("cStat", code) + el("xMotivo", text) + prot + "</retMDFe>")

    def _ret_evento(self, ctx, code, text, nprot=None, dh=None):
        f = ctx.fields
        body = '<infEvento Id="ID%s">' % (nprot or "999999999999999")
        body += self._head() + el("cOrgao", f.get("cOrgao") or ctx.cuf) + el("cStat", code) + el("xMotivo", text)
        if f.get("chMDFe"):
            body += el("chMDFe", f["chMDFe"])
        if f.get("tpEvento"):
            body += el("tpEvento", f["tpEvento"])
            if f["tpEvento"] in codes.EVENT_NAMES:
                body += el("xEvento", codes.EVENT_NAMES[f["tpEvento"]])
        if f.get("nSeqEvento"):
            # the authorizer answers the sequence with three digits, whatever was sent
            body += el("nSeqEvento", "%03d" % int(f["nSeqEvento"]))
        body += el("dhRegEvento", dh or fmt_dh(self.store.now()))
        if nprot:
            body += el("nProt", nprot)
        return '<retEventoMDFe xmlns="%s" versao="3.00">%s</infEvento></retEventoMDFe>' % (NS, body)

    def _prot_rejected(self, key, code, suffix=""):
        if not KEY_RE.fullmatch(key):
            key = "0" * 44
        now = self.store.now().astimezone(BRT)
        ident = "MDFe" + now.strftime("%d%m%Y%H%M%S") + "%04d" % (now.microsecond // 100)
        return ('<protMDFe versao="3.00"><infProt Id="%s">' % ident + self._head()
                + el("chMDFe", key) + el("dhRecbto", fmt_dh(now)) + el("cStat", code)
                + el("xMotivo", motivo(code, suffix)) + "</infProt></protMDFe>")

    # -- status ------------------------------------------------------------
    def _MDFeStatusServico(self, payload, ctx, peer_doc, paralysed):
        root = parse_payload(payload)
        self._common(root, ctx, paralysed, "consStatServMDFe_v3.00.xsd", "consStatServMDFe")
        self._env(root)
        return ('<retConsStatServMDFe xmlns="%s" versao="3.00">' % NS + self._head() + el("cStat", 107)
                + el("xMotivo", motivo(107)) + el("cUF", ctx.cuf) + el("dhRecbto", fmt_dh(self.store.now()))
                + el("tMed", 1) + "</retConsStatServMDFe>")

    # -- synchronous reception --------------------------------------------
    def _MDFeRecepcaoSinc(self, payload, ctx, peer_doc, paralysed):
        data = gunzip_b64(payload.decode("ascii", "replace") if isinstance(payload, bytes) else payload)
        root = parse_payload(data)
        cuf = child_text(root, "infMDFe/ide/cUF")
        if cuf in UF_CODES:
            ctx.cuf = cuf
        inf = root.find(N + "infMDFe")
        if inf is not None and inf.get("versao") != "3.00":
            if paralysed:
                raise Reject(paralysed)
            raise Reject(239)
        self._common(root, ctx, paralysed, "mdfe_v3.00.xsd", "MDFe")
        record = self.check_mdfe(root, peer_doc)
        return self._ret_mdfe(ctx, 100, motivo(100), record["protMDFe"])

    def check_mdfe(self, root, peer_doc):
        """The rules of a manifest after its schema; registers and returns
        the approval, or raises the rejection."""
        now = self.store.now()
        inf = root.find(N + "infMDFe")
        g = lambda path: child_text(inf, path)  # noqa: E731
        emit = g("emit/CNPJ") or g("emit/CPF")
        tp_emis = g("ide/tpEmis")

        sig = check_signature(root, inf, self.ca_file, now)
        if sig.code:
            raise Reject(sig.code)
        code = signer_matches(emit, sig.signer.cnpj_cpf())
        if code:
            raise Reject(code)
        if peer_doc:
            code = signer_matches(emit, peer_doc)
            if code:
                raise Reject(code)

        if g("ide/tpAmb") != self.ambiente:
            raise Reject(252)
        cuf = g("ide/cUF")
        if tp_emis != "3" and UF_CODES.get(cuf) != g("emit/enderEmit/UF"):
            raise Reject(247)

        dh_text = g("ide/dhEmi")
        dh_emi = parse_dh(dh_text)
        key = (cuf + dh_text[2:4] + dh_text[5:7] + emit.zfill(14) + g("ide/mod") + g("ide/serie").zfill(3)
               + g("ide/nMDF").zfill(9) + tp_emis + g("ide/cMDF") + g("ide/cDV"))
        if inf.get("Id") != "MDFe" + key:
            raise Reject(227)
        if int(key[2:4]) < 12:
            raise Reject(666)
        if key_dv(key[:43]) != int(key[43]):
            raise Reject(253)

        modal = inf.find(N + "infModal")
        if modal.get("versaoModal") != "3.00":
            raise Reject(579)
        modal_schema = {"1": "mdfeModalRodoviario_v3.00.xsd", "2": "mdfeModalAereo_v3.00.xsd",
                        "3": "mdfeModalAquaviario_v3.00.xsd", "4": "mdfeModalFerroviario_v3.00.xsd"}
        content = [c for c in modal if isinstance(c.tag, str)]
        if len(content) != 1:
            raise Reject(580, " [grupo do modal ausente ou repetido]")
        error = self.schemas.validate(modal_schema[g("ide/modal")], content[0])
        if error:
            raise Reject(580, " [%s]" % error)
        if g("ide/modal") == "1":
            cpfs = [c.text for c in inf.iter(N + "CPF") if c.getparent().tag == N + "condutor"]
            if len(cpfs) != len(set(cpfs)):
                raise Reject(577)

        if len(emit) == 14 and not cnpj_ok(emit):
            raise Reject(207)
        if len(emit) == 11 and not cpf_ok(emit):
            raise Reject(210)

        if dh_emi > now + datetime.timedelta(minutes=5):
            raise Reject(212)
        if tp_emis not in ("2", "3") and dh_emi < now - datetime.timedelta(hours=24):
            raise Reject(228)

        old = self.store.by_natural_key(cuf, emit, g("ide/serie"), g("ide/nMDF"))
        if old:
            if old["chMDFe"] != key:
                raise Reject(539, " [chMDFe:%s][nProt:%s][dhAut:%s]" % (old["chMDFe"], old["nProt"], old["dhRecbto"]))
            if old["situacao"] == "cancelado":
                raise Reject(218, " [nProt:%s][dhCanc:%s]" % (old["canc"]["nProt"], old["canc"]["dh"]))
            if old["situacao"] == "encerrado":
                raise Reject(609, " [nProt:%s][dhEnc:%s]" % (old["enc"]["nProt"], old["enc"]["dh"]))
            raise Reject(204, " [nProt:%s][dhAut:%s]" % (old["nProt"], old["dhRecbto"]))

        placa = g("infModal/rodo/veicTracao/placa") if g("ide/modal") == "1" else ""
        uf_ini, uf_fim, tp_emit = g("ide/UFIni"), g("ide/UFFim"), g("ide/tpEmit")
        if placa and tp_emis != "3":
            open_ones = [m for m in self.store.manifests()
                         if m["situacao"] == "autorizado" and m["emit"][:8] == emit[:8]]
            for m in open_ones:
                if m["placa"] == placa and m["tpEmit"] == tp_emit and m["UFFim"] == uf_fim:
                    raise Reject(611, " [chMDFe Não Encerrada:%s][NroProtocolo:%s]" % (m["chMDFe"], m["nProt"]))
            for m in open_ones:
                if (m["placa"] == placa and m["tpEmit"] == tp_emit
                        and m["UFIni"] == uf_fim and m["UFFim"] == uf_ini):
                    raise Reject(662, " [chMDFe Não Encerrada:%s][NroProtocolo:%s]" % (m["chMDFe"], m["nProt"]))
            for m in open_ones:
                if m["emit"] == emit and parse_dh(m["dhRecbto"]) < now - datetime.timedelta(days=30):
                    raise Reject(686, " [chMDFe Não Encerrada:%s][NroProtocolo:%s]" % (m["chMDFe"], m["nProt"]))

        # A manifest with carregamento posterior and no DF-e inclusion blocks its emitter after 168 hours.
        for m in self.store.manifests():
            if (m["situacao"] == "autorizado" and m["emit"] == emit
                    and parse_dh(m["dhRecbto"]) < now - datetime.timedelta(hours=168)
                    and eventos.blocks_emitter(m)):
                raise Reject(712, " [chMDFe:%s]" % m["chMDFe"])

        counts = {"qCTe": len(inf.findall(".//" + N + "infCTe")), "qNFe": len(inf.findall(".//" + N + "infNFe")),
                  "qMDFe": len(inf.findall(".//" + N + "infMDFeTransp"))}
        for tag, count in counts.items():
            declared = g("tot/" + tag)
            if int(declared or 0) != count:
                raise Reject(667)

        failure = rodoviario.check(inf, now) if self.road_rules else None
        if failure:
            raise Reject(*failure)

        qr = child_text(root, "infMDFeSupl/qrCodMDFe")
        if not qr:
            raise Reject(480)
        base, _, query = qr.partition("?")
        if base.strip().lower() != QR_URL.lower():
            raise Reject(479)
        params = {}
        for part in query.split("&"):
            name, _, value = part.partition("=")
            params[name] = urllib.parse.unquote(value)
        if params.get("chMDFe") != key:
            raise Reject(481)
        if tp_emis == "2":
            if not params.get("sign"):
                raise Reject(482)
            if not self._qr_sign_ok(key, params["sign"], sig.der):
                raise Reject(496)
        elif "sign" in params:
            raise Reject(488)

        return self._approve(root, inf, key, sig.digest, emit, placa, now)

    def _qr_sign_ok(self, key, sign, signer_der):
        """RSA-SHA1 of the access key under the signer's public key."""
        try:
            signature = base64.b64decode(sign, validate=True)
        except (binascii.Error, ValueError):
            return False
        with tempfile.TemporaryDirectory() as tmp:
            cert = os.path.join(tmp, "c.pem")
            pub = os.path.join(tmp, "p.pem")
            with open(cert, "w") as fh:
                fh.write(pem_of(signer_der))
            with open(os.path.join(tmp, "s.bin"), "wb") as fh:
                fh.write(signature)
            with open(os.path.join(tmp, "d.txt"), "w") as fh:
                fh.write(key)
            ok = subprocess.run(["openssl", "x509", "-in", cert, "-pubkey", "-noout", "-out", pub],
                                capture_output=True).returncode == 0
            return ok and subprocess.run(
                ["openssl", "dgst", "-sha1", "-verify", pub, "-signature", os.path.join(tmp, "s.bin"),
                 os.path.join(tmp, "d.txt")], capture_output=True).returncode == 0

    def _approve(self, root, inf, key, digest, emit, placa, now):
        g = lambda path: child_text(inf, path)  # noqa: E731
        cuf = key[:2]
        nprot = self.store.next_protocol(cuf)
        dh = fmt_dh(now)
        prot = ('<protMDFe versao="3.00"><infProt Id="MDFe%s">' % nprot + self._head()
                + el("chMDFe", key) + el("dhRecbto", dh) + el("nProt", nprot) + el("digVal", digest)
                + el("cStat", 100) + el("xMotivo", motivo(100)) + "</infProt></protMDFe>")
        record = {
            "chMDFe": key, "nProt": nprot, "dhRecbto": dh, "digVal": digest, "cUF": cuf, "emit": emit,
            "serie": g("ide/serie"), "nMDF": g("ide/nMDF"), "cMDF": g("ide/cMDF"), "dhEmi": g("ide/dhEmi"),
            "tpEmit": g("ide/tpEmit"), "modal": g("ide/modal"), "UFIni": g("ide/UFIni"), "UFFim": g("ide/UFFim"),
            "placa": placa, "situacao": "autorizado", "protMDFe": prot,
            "xml": etree.tostring(root, encoding="unicode"), "eventos": [], "nsu": self.store.next_nsu(),
        }
        self.store.add_manifest(record)
        self.store.save()
        return record

    # -- events ------------------------------------------------------------
    def _MDFeRecepcaoEvento(self, payload, ctx, peer_doc, paralysed):
        root = parse_payload(payload)
        inf = root.find(N + "infEvento")
        g = lambda path: child_text(inf, path) if inf is not None else ""  # noqa: E731
        key = g("chMDFe")
        f = ctx.fields
        f.update(chMDFe=key if KEY_RE.fullmatch(key) else "",
                 tpEvento=g("tpEvento") if re.fullmatch(r"[0-9]{6}", g("tpEvento")) else "",
                 nSeqEvento=g("nSeqEvento") if re.fullmatch(r"[0-9]{1,3}", g("nSeqEvento")) else "")
        if key[:2] in UF_CODES:
            ctx.cuf = key[:2]
        if g("cOrgao") in UF_CODES or g("cOrgao") in ("90", "91", "93", "94"):
            f["cOrgao"] = g("cOrgao")
        self._common(root, ctx, paralysed, "eventoMDFe_v3.00.xsd", "eventoMDFe")
        self._env(inf)
        now = self.store.now()
        author = g("CNPJ") or g("CPF")
        tp, seq = g("tpEvento"), int(g("nSeqEvento"))

        sig = check_signature(root, inf, self.ca_file, now)
        if sig.code:
            raise Reject(sig.code)
        code = signer_matches(author, sig.signer.cnpj_cpf())
        if code:
            raise Reject(code)
        if peer_doc:
            code = signer_matches(author, peer_doc)
            if code:
                raise Reject(code)

        if g("cOrgao") in ("90", "91", "93", "94") and tp not in codes.FISCO_EVENTS:
            raise Reject(633)
        if g("CNPJ") and not cnpj_ok(author):
            raise Reject(627)
        if g("CPF") and not cpf_ok(author):
            raise Reject(700)
        if inf.get("Id") not in ("ID%s%s%02d" % (tp, key, seq), "ID%s%s%03d" % (tp, key, seq)):
            raise Reject(628)
        if tp in codes.FISCO_EVENTS:
            raise Reject(633)
        if tp not in codes.EMITTER_EVENTS:
            raise Reject(629)
        if tp not in eventos.OTHER_AUTHORS and author.zfill(14) != key[6:20]:
            raise Reject(632)
        if tp not in codes.HANDLED_EVENTS:
            raise Reject(999, " [evento %s não tratado por este simulador]" % tp)

        det = inf.find(N + "detEvento")
        detail = [c for c in det if isinstance(c.tag, str)]
        schema = eventos.SCHEMAS[tp]
        if det.get("versaoEvento") != "3.00" or len(detail) != 1:
            raise Reject(630, " [detEvento]")
        error = self.schemas.validate(schema, detail[0])
        if error:
            raise Reject(630, " [%s]" % error)

        problem = key_problem(key, now)
        if problem:
            raise Reject(236, " [Motivo: %s]" % problem)

        m = self.store.manifest(key)
        for ev in (m or {}).get("eventos", []):
            if ev["tpEvento"] == tp and int(ev["nSeqEvento"]) == seq:
                raise Reject(631, "[nProt:%s][dhRegEvento:%s]" % (ev["nProt"], ev["dhRegEvento"]))
        if m is None:
            twin = next((x for x in self.store.manifests()
                         if x["cUF"] == key[:2] and x["emit"].zfill(14) == key[6:20]
                         and int(x["serie"]) == int(key[22:25]) and int(x["nMDF"]) == int(key[25:34])), None)
            if twin is None:
                raise Reject(217)
            if twin["cMDF"] != key[35:43]:
                raise Reject(216)
            raise Reject(600)
        dh_evento = parse_dh(g("dhEvento"))
        tolerance = datetime.timedelta(seconds=300)
        if dh_evento < parse_dh(m["dhEmi"]) - tolerance:
            raise Reject(634)
        if dh_evento < parse_dh(m["dhRecbto"]) - tolerance:
            raise Reject(637)
        if dh_evento > now + tolerance:
            raise Reject(635)

        d = lambda name: child_text(detail[0], name)  # noqa: E731
        if tp == "110111":
            if seq != 1:
                raise Reject(636)
            if m["situacao"] == "cancelado":
                raise Reject(218)
            if parse_dh(m["dhRecbto"]) < now - datetime.timedelta(days=1):
                raise Reject(220)
            if d("nProt") != m["nProt"]:
                raise Reject(222)
            if m["situacao"] == "encerrado":
                raise Reject(609)
        elif tp == "110112":
            if seq != 1:
                raise Reject(636)
            cuf_enc, cmun = d("cUF"), d("cMun")
            if cuf_enc != "99" and cmun not in self.municipios:
                raise Reject(714)
            if cuf_enc == "99" and cmun != "9999999":
                raise Reject(689)
            if cuf_enc != "99" and cmun[:2] != cuf_enc:
                raise Reject(614)
            if m["situacao"] == "cancelado":
                raise Reject(218)
            if d("dtEnc") < m["dhEmi"][:10]:
                raise Reject(615)
            if d("nProt") != m["nProt"]:
                raise Reject(222)
            if m["situacao"] == "encerrado":
                raise Reject(609)
        elif tp == "110114":
            if not 1 <= seq <= 99:
                raise Reject(636)
            if m["situacao"] == "cancelado":
                raise Reject(218)
            if m["situacao"] == "encerrado":
                raise Reject(609)
            if m["modal"] != "1":
                raise Reject(644)
            if not cpf_ok(child_text(detail[0], "condutor/CPF")):
                raise Reject(645)
        failure = eventos.check(tp, seq, author, detail[0], m, self.municipios, UF_CODES, key_dv)
        if failure:
            raise Reject(*failure)

        nprot = self.store.next_protocol(key[:2])
        dh = fmt_dh(now)
        f["cOrgao"] = key[:2]
        ret = self._ret_evento(ctx, 135, motivo(135), nprot, dh)
        raw = payload.decode("utf-8") if isinstance(payload, bytes) else payload
        raw = re.sub(r"^\ufeff?\s*<\?xml[^>]*\?>\s*", "", raw)
        proc = ('<procEventoMDFe versao="3.00" xmlns="%s">%s%s</procEventoMDFe>'
                % (NS, raw.strip(), ret.replace(' xmlns="%s"' % NS, "", 1)))
        m["eventos"].append({"tpEvento": tp, "nSeqEvento": seq, "nProt": nprot, "dhRegEvento": dh,
                             "procEventoMDFe": proc, "autor": author,
                             "nfes": [child_text(doc, "chNFe") for doc in detail[0].findall(N + "infDoc")],
                             "nsu": self.store.next_nsu()})
        if tp == "110111":
            m["situacao"] = "cancelado"
            m["canc"] = {"nProt": nprot, "dh": dh}
        elif tp == "110112":
            m["situacao"] = "encerrado"
            m["enc"] = {"nProt": nprot, "dh": dh}
        self.store.save()
        return ret

    # -- consultation ------------------------------------------------------
    def _MDFeConsulta(self, payload, ctx, peer_doc, paralysed):
        root = parse_payload(payload)
        self._common(root, ctx, paralysed, "consSitMDFe_v3.00.xsd", "consSitMDFe")
        self._env(root)
        key = child_text(root, "chMDFe")
        if key[:2] not in UF_CODES:
            raise Reject(226)
        ctx.cuf = key[:2]
        now = self.store.now().astimezone(BRT)
        months = (now.year % 100 - int(key[2:4])) * 12 + now.month - int(key[4:6])
        if months > 6:
            raise Reject(460)
        if key_dv(key[:43]) != int(key[43]):
            raise Reject(236)
        m = self.store.manifest(key)
        if m is None:
            raise Reject(217)
        code = {"autorizado": 100, "cancelado": 101, "encerrado": 132}[m["situacao"]]
        # each event travels whole inside a wrapper of the reply's own
        events = "".join('<procEventoMDFe versao="3.00">%s</procEventoMDFe>' % ev["procEventoMDFe"]
                         for ev in m["eventos"])
        return ('<retConsSitMDFe xmlns="%s" versao="3.00">' % NS + self._head() + el("cStat", code)
                + el("xMotivo", motivo(code)) + el("cUF", ctx.cuf) + m["protMDFe"] + events
                + "</retConsSitMDFe>")

    # -- manifests not closed ----------------------------------------------
    def _MDFeConsNaoEnc(self, payload, ctx, peer_doc, paralysed):
        root = parse_payload(payload)
        self._common(root, ctx, paralysed, "consMDFeNaoEnc_v3.00.xsd", "consMDFeNaoEnc")
        self._env(root)
        doc = child_text(root, "CNPJ") or child_text(root, "CPF")
        if peer_doc:
            code = signer_matches(doc, peer_doc)
            if code:
                raise Reject(code)
        found = [m for m in self.store.manifests() if m["emit"] == doc and m["situacao"] == "autorizado"]
        code = 111 if found else 112
        items = "".join("<infMDFe>%s%s</infMDFe>" % (el("chMDFe", m["chMDFe"]), el("nProt", m["nProt"]))
                        for m in found)
        return ('<retConsMDFeNaoEnc xmlns="%s" versao="3.00">' % NS + self._head() + el("cStat", code)
                + el("xMotivo", motivo(code)) + el("cUF", ctx.cuf) + items + "</retConsMDFeNaoEnc>")

    # -- distribution of documents to the interested parties ---------------
    DIST_MAX = 50

    def _MDFeDistribuicaoDFe(self, payload, ctx, peer_doc, paralysed):
        """distDFeInt: the processed manifests and events in which the party
        is interested (emitter, contracting party, download authorisation),
        by NSU, each gzip-compressed and Base64-encoded in a docZip, at most 50
        per reply; 137 when nothing follows ultNSU (or the NSU asked for is
        not the party's)."""
        if paralysed:
            raise Reject(paralysed)
        root = parse_payload(payload)
        if local_name(root) != "distDFeInt" or root.get("versao") != "1.00":
            raise Reject(215, " [distDFeInt versao 1.00 esperado]")
        self._env(root)
        doc = child_text(root, "CNPJ") or child_text(root, "CPF")
        if not (cnpj_ok(doc) or cpf_ok(doc)):
            raise Reject(215, " [CNPJ ou CPF inválido]")
        if peer_doc:
            code = signer_matches(doc, peer_doc)
            if code:
                raise Reject(code)
        ult, nsu = child_text(root, "distNSU/ultNSU"), child_text(root, "consNSU/NSU")
        asked = nsu or ult
        if not re.fullmatch(r"\d{15}", asked or ""):
            raise Reject(215, " [NSU com 15 dígitos]")
        docs = self._dist_documents(doc)
        max_nsu = max([d[0] for d in docs], default=0)
        if nsu:
            chosen = [d for d in docs if d[0] == int(nsu)]
        else:
            chosen = [d for d in docs if d[0] > int(ult)][:self.DIST_MAX]
        last = chosen[-1][0] if chosen else (int(ult) if ult else max_nsu)
        code = 138 if chosen else 137
        lote = ""
        if chosen:
            lote = "<loteDistDFeInt>%s</loteDistDFeInt>" % "".join(
                '<docZip NSU="%015d" schema="%s">%s</docZip>'
                % (n, schema, base64.b64encode(_gzip(xml.encode("utf-8"))).decode("ascii"))
                for n, schema, xml in chosen)
        return ('<retDistDFeInt xmlns="%s" versao="1.00">' % NS + self._head() + el("cStat", code)
                + el("xMotivo", motivo(code)) + el("dhResp", fmt_dh(self.store.now()))
                + el("ultNSU", "%015d" % last) + el("maxNSU", "%015d" % max_nsu) + lote + "</retDistDFeInt>")

    def _dist_documents(self, doc):
        """(NSU, schema, XML) of every document the party may receive, by NSU."""
        found = []
        for m in self.store.manifests():
            if "nsu" not in m or doc not in _interested(m):
                continue
            proc = ('<mdfeProc xmlns="%s" versao="3.00">%s%s</mdfeProc>'
                    % (NS, re.sub(r"^<\?xml[^>]*\?>\s*", "", m["xml"]), m["protMDFe"]))
            found.append((m["nsu"], "procMDFe_v3.00.xsd", proc))
            for ev in m["eventos"]:
                if "nsu" in ev:
                    found.append((ev["nsu"], "procEventoMDFe_v3.00.xsd", ev["procEventoMDFe"]))
        return sorted(found)

    # -- batch pair --------------------------------------------------------
    def _MDFeRecepcao(self, payload, ctx, peer_doc, paralysed):
        if self.profile != "batch":
            # switched off since 30/06/2024: every batch is refused unread
            try:
                cuf = child_text(parse_payload(payload), "MDFe/infMDFe/ide/cUF")
                ctx.cuf = cuf if cuf in UF_CODES else ctx.cuf
            except Reject:
                pass
            raise Reject(paralysed or 996)
        root = parse_payload(payload)
        cuf = child_text(root, "MDFe/infMDFe/ide/cUF")
        if cuf in UF_CODES:
            ctx.cuf = cuf
        if paralysed:
            raise Reject(paralysed)
        error = self.schemas.validate("enviMDFe_v3.00.xsd", root)
        if error:
            raise Reject(225, " [%s]" % error)
        if root.prefix is not None:
            raise Reject(404)
        now = self.store.now()
        nrec = self.store.next_receipt(ctx.cuf)
        prots = []
        for mdfe in root.findall(N + "MDFe"):
            key = (mdfe.find(N + "infMDFe").get("Id") or "")[4:]
            try:
                prots.append(self.check_mdfe(mdfe, peer_doc)["protMDFe"])
            except Reject as rej:
                prots.append(self._prot_rejected(key, rej.code, rej.suffix))
        self.store.data["batches"][nrec] = {"polls": self.polls, "cUF": ctx.cuf, "transmissor": peer_doc,
                                            "prots": prots}
        self.store.save()
        return ('<retEnviMDFe xmlns="%s" versao="3.00">' % NS + el("tpAmb", self.ambiente) + el("cUF", ctx.cuf)
                + el("verAplic", VER_APLIC) + el("cStat", 103) + el("xMotivo", motivo(103))
                + "<infRec>" + el("nRec", nrec) + el("dhRecbto", fmt_dh(now)) + el("tMed", 1)
                + "</infRec></retEnviMDFe>")

    def _MDFeRetRecepcao(self, payload, ctx, peer_doc, paralysed):
        try:
            root = parse_payload(payload)
        except Reject:
            if self.profile != "batch":
                raise Reject(paralysed or 996) from None
            raise
        nrec = child_text(root, "nRec")
        if re.fullmatch(r"[0-9]{15}", nrec):
            ctx.fields["nRec"] = nrec
            if nrec[:2] in UF_CODES:
                ctx.cuf = nrec[:2]
        if self.profile != "batch":
            raise Reject(paralysed or 996)
        self._common(root, ctx, paralysed, "consReciMDFe_v3.00.xsd", "consReciMDFe")
        self._env(root)
        batch = self.store.data["batches"].get(nrec)
        if batch is None:
            raise Reject(106)
        if batch["transmissor"] and peer_doc and batch["transmissor"] != peer_doc:
            raise Reject(223)
        if batch["polls"] > 0:
            batch["polls"] -= 1
            self.store.save()
            raise Reject(105)
        return ('<retConsReciMDFe xmlns="%s" versao="3.00">' % NS + self._head() + el("nRec", nrec)
                + el("cStat", 104) + el("xMotivo", motivo(104)) + el("cUF", ctx.cuf) + "".join(batch["prots"])
                + "</retConsReciMDFe>")


def _gzip(data):
    """gzip (RFC 1952) of data, as the docZip carries it."""
    z = zlib.compressobj(9, zlib.DEFLATED, 31)
    return z.compress(data) + z.flush()


def _interested(record):
    """CNPJs and CPFs interested in a manifest: its emitter, its contracting
    parties and those authorised to download its XML."""
    docs = {record["emit"]}
    try:
        root = etree.fromstring(record["xml"].encode("utf-8"), PARSER)
    except etree.XMLSyntaxError:
        return docs
    for path in (".//m:infContratante/m:CNPJ", ".//m:infContratante/m:CPF", ".//m:autXML/m:CNPJ",
                 ".//m:autXML/m:CPF"):
        docs.update(e.text.strip() for e in root.iterfind(path, {"m": NS}) if e.text)
    return docs
