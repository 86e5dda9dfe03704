"""Fixtures of the simulator's tests: a throw-away PKI made by the project's
own generator, the simulator started as a separate process on free ports
(stopped by its PID with SIGTERM), and a client that builds requests from
the templates in data/, signs them with the xmlsec1 command-line tool and
sends them over mutual TLS with http.client."""

import base64
import datetime
import gzip
import http.client
import json
import os
import re
import shutil
import signal
import ssl
import subprocess
import sys

import pytest
from lxml import etree

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
DATA = os.path.join(HERE, "data")
SIM = os.path.join(ROOT, "tools", "sefaz-sim", "sefaz_sim.py")
SCHEMAS = os.path.join(ROOT, "schemas", "MDFe", "3.00")
NS = "http://www.portalfiscal.inf.br/mdfe"
DS = "http://www.w3.org/2000/09/xmldsig#"
SOAP12 = "http://www.w3.org/2003/05/soap-envelope"
BRT = datetime.timezone(datetime.timedelta(hours=-3))
EMPRESA = "11222333000181"
OUTRA = "11444777000161"
QR = "https://dfe-portal.svrs.rs.gov.br/mdfe/qrCode"

# Today's paths of the authorizer and the paths the application's built-in
# address table uses: both must reach the same services.
PATHS = {
    "MDFeRecepcaoSinc": "/ws/MDFeRecepcaoSinc/MDFeRecepcaoSinc.asmx",
    "MDFeStatusServico": "/ws/MDFeStatusServico/MDFeStatusServico.asmx",
    "MDFeConsulta": "/ws/MDFeConsulta/MDFeConsulta.asmx",
    "MDFeRecepcaoEvento": "/ws/MDFeRecepcaoEvento/MDFeRecepcaoEvento.asmx",
    "MDFeConsNaoEnc": "/ws/MDFeConsNaoEnc/MDFeConsNaoEnc.asmx",
    "MDFeRecepcao": "/ws/MDFeRecepcao/MDFeRecepcao.asmx",
    "MDFeRetRecepcao": "/ws/MDFeRetRecepcao/MDFeRetRecepcao.asmx",
}
CLIENT_PATHS = {
    "MDFeStatusServico": "/ws/mdfestatusservico/MDFeStatusServico.asmx",
    "MDFeConsulta": "/ws/mdfeconsulta/MDFeConsulta.asmx",
    "MDFeRecepcaoEvento": "/ws/mdferecepcaoevento/MDFeRecepcaoEvento.asmx",
    "MDFeConsNaoEnc": "/ws/mdfeconsnaoenc/MDFeConsNaoEnc.asmx",
    "MDFeRecepcao": "/ws/mdferecepcao/MDFeRecepcao.asmx",
    "MDFeRetRecepcao": "/ws/mdferetrecepcao/MDFeRetRecepcao.asmx",
}


def template(name):
    with open(os.path.join(DATA, name), encoding="utf-8") as fh:
        return fh.read().strip()


def now_brt():
    return datetime.datetime.now(BRT).replace(microsecond=0)


def key_dv(base):
    total, weight = 0, 2
    for c in reversed(base):
        total += (ord(c) - 48) * weight  # a letter of an alphanumeric CNPJ counts as its code minus 48
        weight = 2 if weight == 9 else weight + 1
    rest = 11 - total % 11
    return "0" if rest >= 10 else str(rest)


class Pki:
    def __init__(self, folder):
        self.folder = folder
        with open(os.path.join(folder, "senha.txt")) as fh:
            self.password = fh.read().strip()

    def pem(self, name):
        return os.path.join(self.folder, name + ".pem")

    def key(self, name):
        return os.path.join(self.folder, name + ".key")


@pytest.fixture(scope="session")
def pki(tmp_path_factory):
    folder = str(tmp_path_factory.mktemp("pki"))
    subprocess.run(["bash", os.path.join(ROOT, "tools", "test-pki", "make-pki.sh"), folder],
                   check=True, capture_output=True)
    # A certificate of the right shape but issued by nobody the simulator trusts.
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-sha256", "-days", "30",
                    "-keyout", os.path.join(folder, "estranho.key"), "-out", os.path.join(folder, "estranho.pem"),
                    "-subj", "/C=BR/O=ICP-Brasil/CN=EMPRESA TESTE TRANSPORTES LTDA:%s" % EMPRESA],
                   check=True, capture_output=True)
    # A client certificate of the test CA that names neither a CNPJ nor a CPF.
    ext = os.path.join(folder, "semdoc.ext")
    with open(ext, "w") as fh:
        fh.write("basicConstraints=CA:false\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=clientAuth\n")
    subprocess.run(["openssl", "req", "-new", "-newkey", "rsa:2048", "-nodes", "-keyout",
                    os.path.join(folder, "semdoc.key"), "-out", os.path.join(folder, "semdoc.csr"),
                    "-subj", "/C=BR/O=ICP-Brasil/CN=USUARIO SEM DOCUMENTO"], check=True, capture_output=True)
    subprocess.run(["openssl", "x509", "-req", "-in", os.path.join(folder, "semdoc.csr"), "-CA",
                    os.path.join(folder, "ca.pem"), "-CAkey", os.path.join(folder, "ca.key"), "-CAcreateserial",
                    "-days", "30", "-extfile", ext, "-out", os.path.join(folder, "semdoc.pem")],
                   check=True, capture_output=True)
    return Pki(folder)


def sign(xml, element, pki, who="empresa"):
    """Signs the template's empty Signature with the xmlsec1 command-line tool."""
    workdir = os.path.join(pki.folder, "assinar")
    os.makedirs(workdir, exist_ok=True)
    src = os.path.join(workdir, "entrada.xml")
    out = os.path.join(workdir, "saida.xml")
    with open(src, "w", encoding="utf-8") as fh:
        fh.write(xml)
    subprocess.run(["xmlsec1", "--sign", "--privkey-pem", "%s,%s" % (pki.key(who), pki.pem(who)),
                    "--id-attr:Id", "%s:%s" % (NS, element), "--output", out, src],
                   check=True, capture_output=True)
    with open(out, "rb") as fh:
        data = fh.read()
    return re.sub(rb"^<\?xml[^>]*\?>\s*", b"", data)


class Manifest:
    """One manifest built from data/mdfe.xml; every field may be overridden."""

    def __init__(self, **over):
        dh = over.pop("dhEmi", None) or now_brt()
        f = {"cUF": "35", "tpAmb": "2", "serie": "1", "nMDF": "1", "cMDF": "12345678", "tpEmis": "1",
             "UFFim": "RJ", "CNPJ": EMPRESA, "UFEmit": "SP", "placa": "ABC1D23", "cMunDescarga": "3304557",
             "qNFe": "1", "dhEmi": dh.isoformat()}
        f.update({k: v for k, v in over.items() if k in f})
        # The listed NF-e is of the emission's month: keys more than six
        # months old are refused.
        nfe = "35" + f["dhEmi"][2:4] + f["dhEmi"][5:7] + EMPRESA + "55001000000001" + "1" + "00000001"
        f["chNFe"] = over.get("chNFe", nfe + key_dv(nfe))
        self.extra = over
        base = (f["cUF"] + f["dhEmi"][2:4] + f["dhEmi"][5:7] + f["CNPJ"].zfill(14) + "58" + f["serie"].zfill(3)
                + f["nMDF"].zfill(9) + f["tpEmis"] + f["cMDF"])
        self.key = over.get("chave") or base + key_dv(base)
        f["cDV"] = over.get("cDV", self.key[-1])
        f["chave"] = self.key
        f["refId"] = over.get("refId", "MDFe" + self.key)
        qr = over.get("qr", "%s?chMDFe={key}&tpAmb=%s" % (QR, f["tpAmb"]))
        qr = None if qr is None else qr.replace("{key}", self.key)
        f["supl"] = "" if qr is None else "<infMDFeSupl><qrCodMDFe>%s</qrCodMDFe></infMDFeSupl>" % (
            qr.replace("&", "&amp;"))
        self.fields = f
        self.xml = template("mdfe.xml").format(**f)
        if "edit" in over:
            self.xml = over["edit"](self.xml)

    def signed(self, pki, who="empresa"):
        return sign(self.xml, "infMDFe", pki, who)


def digest_of(signed):
    return etree.fromstring(signed).findtext(".//{%s}DigestValue" % DS)


def event_xml(tp, key, detail, seq=1, author=EMPRESA, dh=None, tp_amb="2", c_orgao=None, ident=None):
    dh = dh or now_brt()
    ident = ident or "ID%s%s%02d" % (tp, key, seq)
    return template("evento.xml").format(Id=ident, cOrgao=c_orgao or key[:2], tpAmb=tp_amb, CNPJ=author,
                                         chMDFe=key, dhEvento=dh.isoformat(), tpEvento=tp, nSeqEvento=seq,
                                         detalhe=detail)


def cancel_detail(nprot, just="Erro na digitacao dos dados do manifesto"):
    return template("evCancMDFe.xml").format(nProt=nprot, xJust=just)


def close_detail(nprot, dt=None, cuf="33", cmun="3304557"):
    return template("evEncMDFe.xml").format(nProt=nprot, dtEnc=dt or now_brt().date().isoformat(),
                                            cUF=cuf, cMun=cmun)


def driver_detail(cpf="52998224725", name="OUTRO CONDUTOR"):
    return template("evIncCondutorMDFe.xml").format(xNome=name, CPF=cpf)


def soap(service, dados, header_cuf="35", declaration=True):
    """The SOAP 1.2 request as the application writes it: UTF-8 declaration,
    xsi/xsd/soap12 declarations on the envelope, optional mdfeCabecMsg."""
    header = ""
    if header_cuf:
        header = ('<soap12:Header><mdfeCabecMsg xmlns="http://www.portalfiscal.inf.br/mdfe/wsdl/%s">'
                  "<cUF>%s</cUF><versaoDados>3.00</versaoDados></mdfeCabecMsg></soap12:Header>"
                  % (service, header_cuf))
    if isinstance(dados, bytes):
        dados = dados.decode("utf-8")
    text = template("soap12.xml").format(header=header, service=service, dados=dados)
    if declaration:
        text = '<?xml version="1.0" encoding="UTF-8"?>' + text
    return text.encode("utf-8")


# The official schema of each reply the simulator writes, by its root element.
REPLY_SCHEMAS = {
    "retConsStatServMDFe": "retConsStatServMDFe_v3.00.xsd",
    "retConsSitMDFe": "retConsSitMDFe_v3.00.xsd",
    "retEventoMDFe": "retEventoMDFe_v3.00.xsd",
    "retMDFe": "retMDFe_v3.00.xsd",
    "retEnviMDFe": "retEnviMDFe_v3.00.xsd",
    "retConsReciMDFe": "retConsReciMDFe_v3.00.xsd",
    "retConsMDFeNaoEnc": "retConsMDFeNaoEnc_v3.00.xsd",
    "procEventoMDFe": "procEventoMDFe_v3.00.xsd",
    "mdfeProc": "procMDFe_v3.00.xsd",
    "retDistDFeInt": "retDistDFeInt.xsd",
}
_compiled = {}


# The distribution reply has no schema among the MDF-e layout's: its shape,
# that of the national environment's distDFeInt family, is kept in data/.
LOCAL_SCHEMAS = {"retDistDFeInt": "retDistDFeInt.xsd"}


def official_schema(name):
    if name not in _compiled:
        folder = DATA if name in LOCAL_SCHEMAS.values() else SCHEMAS
        _compiled[name] = etree.XMLSchema(etree.parse(os.path.join(folder, name)))
    return _compiled[name]


def assert_schema_valid(element):
    """The element against the official schema of its kind; the events a
    consultation carries (skipped by its schema) each against their own."""
    name = etree.QName(element).localname
    assert name in REPLY_SCHEMAS, "reply without a known schema: %s" % name
    schema = official_schema(REPLY_SCHEMAS[name])
    assert schema.validate(element), "%s: %s\n%s" % (
        name, schema.error_log, etree.tostring(element).decode())
    if name == "retConsSitMDFe":
        for wrapper in element.findall("{%s}procEventoMDFe" % NS):
            inner = [c for c in wrapper if isinstance(c.tag, str)]
            assert len(inner) == 1, "procEventoMDFe must wrap one element, not %d" % len(inner)
            assert_schema_valid(inner[0])


class Reply:
    def __init__(self, status, body):
        self.status = status
        self.body = body
        self.envelope = etree.fromstring(body)
        result = self.envelope.find("{%s}Body" % SOAP12)[0]
        self.ret = result[0]
        # Every reply the simulator writes is what the authorizer's schemas allow.
        if status == 200:
            assert_schema_valid(self.ret)

    def text(self, path):
        found = self.ret.find("/".join("{%s}%s" % (NS, p) for p in path.split("/")))
        return None if found is None else found.text

    @property
    def cstat(self):
        return self.text("cStat") or self.text("infEvento/cStat")

    @property
    def xmotivo(self):
        return self.text("xMotivo") or self.text("infEvento/xMotivo")


class Sim:
    def __init__(self, pki, state, args=()):
        self.pki = pki
        self.state = state
        self.log_path = state.rstrip("/") + ".log"
        self.log = open(self.log_path, "a")
        self.proc = subprocess.Popen(
            [sys.executable, SIM, "--state", state, "--ca", pki.pem("ca"), "--cert", pki.pem("servidor"),
             "--key", pki.key("servidor")] + list(args),
            stdout=subprocess.PIPE, stderr=self.log, text=True)
        self.port = int(self.proc.stdout.readline())
        line = self.proc.stdout.readline().split()
        assert line[0] == "control"
        self.control_port = int(line[1])

    def stop(self):
        """Stops the simulator by its PID; it must leave cleanly and quickly."""
        if self.proc.poll() is None:
            os.kill(self.proc.pid, signal.SIGTERM)
            try:
                code = self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
                raise AssertionError("simulator did not stop on SIGTERM")
            assert code == 0, open(self.log_path).read()
        self.proc.stdout.close()
        self.log.close()

    def context(self, who="empresa"):
        ctx = ssl.create_default_context(cafile=self.pki.pem("ca"))
        if who:
            ctx.load_cert_chain(self.pki.pem(who), self.pki.key(who))
        return ctx

    def post(self, path, body, who="empresa", timeout=30, ctype="application/soap+xml; charset=utf-8"):
        conn = http.client.HTTPSConnection("localhost", self.port, context=self.context(who), timeout=timeout)
        try:
            conn.request("POST", path, body, {"Content-Type": ctype})
            resp = conn.getresponse()
            return resp.status, resp.read()
        finally:
            conn.close()

    def call(self, service, dados, who="empresa", path=None, header_cuf="35", timeout=30):
        status, body = self.post(path or PATHS[service], soap(service, dados, header_cuf), who, timeout)
        assert status == 200, body
        return Reply(status, body)

    def sinc(self, signed, who="empresa", **kw):
        return self.call("MDFeRecepcaoSinc", base64.b64encode(gzip.compress(signed)).decode(), who,
                         header_cuf=None, **kw)

    def consulta(self, key, tp_amb="2"):
        return self.call("MDFeConsulta", template("consSitMDFe.xml").format(tpAmb=tp_amb, chMDFe=key))

    def evento(self, xml, who="empresa", signer="empresa"):
        return self.call("MDFeRecepcaoEvento", sign(xml, "infEvento", self.pki, signer), who)

    def control(self, path, method="POST", **params):
        conn = http.client.HTTPConnection("127.0.0.1", self.control_port, timeout=10)
        try:
            body = json.dumps(params) if method == "POST" else None
            conn.request(method, path, body, {"Content-Type": "application/json"})
            resp = conn.getresponse()
            data = json.loads(resp.read())
            assert resp.status == 200, data
            return data
        finally:
            conn.close()


@pytest.fixture
def state(tmp_path):
    return str(tmp_path / "estado")


@pytest.fixture
def start(pki, state):
    started = []

    def run(*args, folder=None):
        sim = Sim(pki, folder or state, args)
        started.append(sim)
        return sim

    yield run
    for sim in started:
        sim.stop()


@pytest.fixture
def sim(start):
    return start()


@pytest.fixture(scope="session")
def schemas():
    cache = {}

    def get(name):
        if name not in cache:
            cache[name] = etree.XMLSchema(etree.parse(os.path.join(SCHEMAS, name)))
        return cache[name]
    return get


def pytest_configure(config):
    for tool in ("xmlsec1", "openssl", "bash"):
        if shutil.which(tool) is None:
            raise pytest.UsageError("%s is required by the simulator tests" % tool)


def pytest_sessionfinish(session, exitstatus):
    # A run that collected nothing must fail like any other broken run,
    # never pass unnoticed with pytest's "no tests" status.
    if session.testscollected == 0:
        session.exitstatus = 1
