"""Synchronous reception: approval, the documented rejections and duplicates."""

import base64
import concurrent.futures
import datetime
import gzip
import re
import subprocess
import urllib.parse

import pytest
from lxml import etree

from conftest import DS, EMPRESA, NS, QR, Manifest, cancel_detail, close_detail, digest_of, event_xml, now_brt


def test_signed_document_is_approved(sim, pki, schemas):
    signed = Manifest().signed(pki)
    reply = sim.sinc(signed)

    assert reply.cstat == "100"
    assert reply.xmotivo == "Autorizado o uso do MDF-e"
    assert reply.envelope.find("{http://www.w3.org/2003/05/soap-envelope}Header") is None
    nprot = reply.text("protMDFe/infProt/nProt")
    yy = now_brt().strftime("%y")
    assert re.fullmatch("935%s[0-9]{10}" % yy, nprot)
    assert reply.ret.find("{%s}protMDFe/{%s}infProt" % (NS, NS)).get("Id") == "MDFe" + nprot
    assert reply.text("protMDFe/infProt/digVal") == digest_of(signed)
    assert reply.text("protMDFe/infProt/chMDFe") == Manifest().key
    assert reply.text("cUF") == "35"
    assert schemas("retMDFe_v3.00.xsd").validate(reply.ret), schemas("retMDFe_v3.00.xsd").error_log


def test_protocol_numbers_follow_in_sequence(sim, pki):
    first = sim.sinc(Manifest(nMDF="1").signed(pki)).text("protMDFe/infProt/nProt")
    second = sim.sinc(Manifest(nMDF="2", placa="XYZ9A87").signed(pki)).text("protMDFe/infProt/nProt")
    assert int(second) == int(first) + 1


def _tamper(signed):
    return signed.replace(b"CONDUTOR DE TESTE", b"CONDUTOR DE TESTX")


def _unsigned(signed):
    return re.sub(rb"<Signature .*</Signature>", b"", signed, flags=re.S)


def _prefixed(signed):
    return (signed.replace(b'<MDFe xmlns="%s">' % NS.encode(), b'<m:MDFe xmlns:m="%s" xmlns="%s">'
                           % (NS.encode(), NS.encode())).replace(b"</MDFe>", b"</m:MDFe>"))


def _versao(signed):
    return signed.replace(b'versao="3.00"', b'versao="4.00"', 1)


def _modal_version(xml):
    return xml.replace('versaoModal="3.00"', 'versaoModal="3.10"')


def _modal_schema(xml):
    return xml.replace("<tara>15000</tara>", "<tara>quinze</tara>")


class _Agora:
    """An issue time taken when the case runs, not when the module is read:
    a slow run would otherwise bring a time "in the future" into the past."""

    def __init__(self, delta):
        self.delta = delta

    def __call__(self):
        return now_brt() + self.delta


def _wrong_reference(signed):
    return re.sub(rb'URI="#MDFe', b'URI="#XMDFe', signed)


# (case, manifest fields, signer, change after signing, expected cStat, text pattern)
CASES = [
    ("tampered", {}, "empresa", _tamper, "297", "Rejeição: Assinatura difere do calculado$"),
    ("reference of another element", {}, "empresa", _wrong_reference, "298", "Assinatura difere do padrão"),
    ("unsigned", {}, "empresa", _unsigned, "215", r"Rejeição: Falha no schema XML \[.*Signature.*\]"),
    ("schema", {"UFFim": "XX"}, "empresa", None, "215", r"Falha no schema XML \[.*UFFim.*\]"),
    ("version", {}, "empresa", _versao, "239", "Versão do arquivo XML não suportada"),
    ("prefix", {}, "empresa", _prefixed, "404", "Uso de prefixo de namespace não permitido"),
    ("other company's certificate", {}, "outra", None, "213", "CNPJ-Base do Emitente difere"),
    ("person's certificate", {}, "pessoa", None, "202", "CPF do Emitente difere"),
    ("expired certificate", {}, "expirado", None, "291", "Certificado Assinatura Data Validade"),
    ("untrusted certificate", {}, "estranho", None, "293", "erro Cadeia de Certificação"),
    ("wrong environment", {"tpAmb": "1"}, "empresa", None, "252", "Ambiente informado diverge"),
    ("emitter UF", {"UFEmit": "RJ"}, "empresa", None, "247", "Sigla da UF do Emitente diverge"),
    ("Id composition", {"chave": "35" + "0" * 41 + "0"}, "empresa", None, "227", "composição do Campo ID"),
    ("check digit", {"cDV": "X"}, "empresa", None, "253", "Digito Verificador"),
    ("emitter CNPJ check digit", {"CNPJ": "11222333000182"}, "empresa", None, "207", "CNPJ do emitente inválido"),
    ("modal version", {"edit": _modal_version}, "empresa", None, "579", "Versão informada para o modal"),
    ("modal schema", {"edit": _modal_schema}, "empresa", None, "580", r"específico para o modal \[.*tara.*\]"),
    ("emitted in the future", {"dhEmi": _Agora(datetime.timedelta(minutes=10))}, "empresa", None, "212",
     "posterior a data/hora de recebimento"),
    ("emitted too long ago", {"dhEmi": _Agora(-datetime.timedelta(hours=25))}, "empresa", None, "228",
     "Data de emissão muito atrasada"),
    ("totals", {"qNFe": "2"}, "empresa", None, "667", "grupo de totalizadores"),
    ("no QR code", {"qr": None}, "empresa", None, "480", "O QR Code do MDF-e deve ser informado"),
    ("QR code address", {"qr": "https://www.example.com.br/mdfe/qrCode?chMDFe={key}&tpAmb=2"}, "empresa", None, "479",
     "Endereço do site da UF"),
    ("QR code key", {"qr": QR + "?chMDFe=35000000000000000000000000000000000000000000&tpAmb=2"}, "empresa",
     None, "481", "Parâmetro chave de acesso do QR Code"),
]


@pytest.mark.parametrize("fields,signer,change,code,pattern",
                         [c[1:] for c in CASES], ids=[c[0] for c in CASES])
def test_rejections(sim, pki, schemas, fields, signer, change, code, pattern):
    fields = {k: v() if isinstance(v, _Agora) else v for k, v in fields.items()}
    manifest = Manifest(**fields)
    if fields.get("cDV") == "X":
        wrong = str((int(manifest.key[-1]) + 1) % 10)
        manifest = Manifest(chave=manifest.key[:-1] + wrong, cDV=wrong)
    signed = manifest.signed(pki, signer)
    if change:
        signed = change(signed)
    reply = sim.sinc(signed)
    assert reply.cstat == code, reply.xmotivo
    assert re.search(pattern, reply.xmotivo), reply.xmotivo
    assert reply.ret.find("{%s}protMDFe" % NS) is None
    assert schemas("retMDFe_v3.00.xsd").validate(reply.ret), schemas("retMDFe_v3.00.xsd").error_log
    # a rejected manifest is not registered
    assert sim.consulta(manifest.key).cstat not in ("100", "101", "132")


def test_qr_sign_refused_for_normal_emission(sim, pki):
    m = Manifest()
    signed = Manifest(qr="%s?chMDFe=%s&tpAmb=2&sign=QUJD" % (QR, m.key)).signed(pki)
    assert sim.sinc(signed).cstat == "488"


@pytest.mark.parametrize("payload,code", [
    ("isto não é base64!", "244"),
    (base64.b64encode(b"<MDFe/> sem gzip").decode(), "244"),
    (base64.b64encode(gzip.compress(b"<MDFe><infMDFe>")).decode(), "243"),
    (base64.b64encode(gzip.compress('<?xml version="1.0" encoding="ISO-8859-1"?><MDFe/>'.encode())).decode(), "402"),
], ids=["base64", "gzip", "not well-formed", "encoding"])
def test_payload_errors(sim, payload, code):
    reply = sim.call("MDFeRecepcaoSinc", payload, header_cuf=None)
    assert reply.cstat == code
    assert reply.text("cUF") == "43"


def test_utf8_declaration_is_accepted(sim, pki):
    signed = b'<?xml version="1.0" encoding="UTF-8"?>' + Manifest().signed(pki)
    assert sim.sinc(signed).cstat == "100"


def test_transmitter_must_belong_to_emitter(sim, pki):
    reply = sim.sinc(Manifest().signed(pki), who="outra")
    assert reply.cstat == "213"


def _suffix(code_text, reply):
    m = re.fullmatch(code_text, reply.xmotivo)
    assert m, reply.xmotivo
    return m


def test_duplicate_answers_204_with_the_first_protocol(sim, pki):
    signed = Manifest().signed(pki)
    first = sim.sinc(signed)
    again = sim.sinc(signed)
    assert again.cstat == "204"
    m = _suffix(r"Rejeição: Duplicidade de MDF-e  \[nProt:(\d{15})\]\[dhAut:(.{19}-03:00)\]", again)
    assert m.group(1) == first.text("protMDFe/infProt/nProt")
    assert m.group(2) == first.text("protMDFe/infProt/dhRecbto")


def test_same_number_with_another_key_answers_539(sim, pki):
    first = Manifest()
    prot = sim.sinc(first.signed(pki)).text("protMDFe/infProt/nProt")
    other = Manifest(cMDF="87654321")
    reply = sim.sinc(other.signed(pki))
    assert reply.cstat == "539"
    _suffix(r"Rejeição: Duplicidade de MDF-e, com diferença na Chave de Acesso "
            r"\[chMDFe:%s\]\[nProt:%s\]\[dhAut:.{19}-03:00\]" % (first.key, prot), reply)


@pytest.mark.parametrize("event,code,pattern", [
    ("cancel", "218", r"Rejeição: MDF-e já está cancelado na base de dados da SEFAZ\. \[nProt:(\d{15})\]\[dhCanc:.{19}-03:00\]"),
    ("close", "609", r"Rejeição: MDF-e já está encerrado na base de dados da SEFAZ \[nProt:(\d{15})\]\[dhEnc:.{19}-03:00\]"),
])
def test_resending_after_an_event(sim, pki, event, code, pattern):
    m = Manifest()
    signed = m.signed(pki)
    nprot = sim.sinc(signed).text("protMDFe/infProt/nProt")
    if event == "cancel":
        ev = sim.evento(event_xml("110111", m.key, cancel_detail(nprot)))
    else:
        ev = sim.evento(event_xml("110112", m.key, close_detail(nprot)))
    assert ev.cstat == "135"
    reply = sim.sinc(signed)
    assert reply.cstat == code
    assert _suffix(pattern, reply).group(1) == ev.text("infEvento/nProt")


def test_open_manifest_for_the_same_plate_and_destination(sim, pki):
    first = Manifest(nMDF="1")
    prot = sim.sinc(first.signed(pki)).text("protMDFe/infProt/nProt")
    reply = sim.sinc(Manifest(nMDF="2").signed(pki))
    assert reply.cstat == "611"
    assert reply.xmotivo.endswith("[chMDFe Não Encerrada:%s][NroProtocolo:%s]" % (first.key, prot))
    assert sim.evento(event_xml("110112", first.key, close_detail(prot))).cstat == "135"
    assert sim.sinc(Manifest(nMDF="2").signed(pki)).cstat == "100"


def test_state_survives_a_restart(start, pki, state):
    signed = Manifest().signed(pki)
    first = start()
    nprot = first.sinc(signed).text("protMDFe/infProt/nProt")
    first.stop()
    second = start()
    again = second.sinc(signed)
    assert again.cstat == "204"
    assert "[nProt:%s]" % nprot in again.xmotivo
    assert second.consulta(Manifest().key).cstat == "100"
    # numbering goes on from where it stopped
    nxt = second.sinc(Manifest(nMDF="7", placa="QWE4R56").signed(pki)).text("protMDFe/infProt/nProt")
    assert int(nxt) == int(nprot) + 1


def test_signature_digest_is_the_documents(pki):
    signed = Manifest().signed(pki)
    tree = etree.fromstring(signed)
    assert tree.find("{%s}Signature" % DS) is not None
    assert len(digest_of(signed)) == 28
    assert EMPRESA in signed.decode()


def _qr_sign(pki, key):
    run = subprocess.run(["openssl", "dgst", "-sha1", "-sign", pki.key("empresa")], input=key.encode(),
                         capture_output=True, check=True)
    return urllib.parse.quote(base64.b64encode(run.stdout).decode(), safe="")


def _qr_sign_plain(pki, key, signer="empresa"):
    run = subprocess.run(["openssl", "dgst", "-sha1", "-sign", pki.key(signer)], input=key.encode(),
                         capture_output=True, check=True)
    return base64.b64encode(run.stdout).decode()


@pytest.mark.parametrize("sign,code", [(None, "482"), ("wrong", "496"), ("right", "100"), ("plain", "100"),
                                       ("other-key", "496"), ("not-base64", "496")])
def test_contingency_qr_code_signature(sim, pki, sign, code):
    key = Manifest(tpEmis="2").key
    qr = "%s?chMDFe={key}&tpAmb=2" % QR
    if sign == "right":
        qr += "&sign=" + _qr_sign(pki, key)
    elif sign == "wrong":
        qr += "&sign=" + _qr_sign(pki, "outra coisa")
    elif sign == "plain":
        # as the application writes it: "+", "/" and "=" not encoded
        qr += "&sign=" + _qr_sign_plain(pki, key)
    elif sign == "other-key":
        qr += "&sign=" + _qr_sign_plain(pki, key, "servidor")
    elif sign == "not-base64":
        qr += "&sign=@@@"
    reply = sim.sinc(Manifest(tpEmis="2", qr=qr).signed(pki))
    assert reply.cstat == code, reply.xmotivo


def test_concurrent_receptions_get_distinct_protocols(sim, pki):
    plates = ["AAA%04d" % i for i in range(8)]
    docs = [Manifest(nMDF=str(i + 1), placa=p).signed(pki) for i, p in enumerate(plates)]
    with concurrent.futures.ThreadPoolExecutor(len(docs)) as pool:
        replies = list(pool.map(sim.sinc, docs))
    assert [r.cstat for r in replies] == ["100"] * len(docs)
    protocols = sorted(int(r.text("protMDFe/infProt/nProt")) for r in replies)
    assert protocols == list(range(protocols[0], protocols[0] + len(docs)))


def test_open_manifest_in_the_opposite_direction(sim, pki):
    first = Manifest(nMDF="1")
    prot = sim.sinc(first.signed(pki)).text("protMDFe/infProt/nProt")
    back = Manifest(nMDF="2", UFFim="SP", edit=lambda xml: xml.replace("<UFIni>SP</UFIni>", "<UFIni>RJ</UFIni>"))
    reply = sim.sinc(back.signed(pki))
    assert reply.cstat == "662"
    assert reply.xmotivo.endswith("[chMDFe Não Encerrada:%s][NroProtocolo:%s]" % (first.key, prot))


def test_manifest_open_for_more_than_30_days(sim, pki):
    first = Manifest(nMDF="1")
    assert sim.sinc(first.signed(pki)).cstat == "100"
    sim.control("/clock", advance=31 * 86400)
    later = Manifest(nMDF="2", placa="OUT0R99", dhEmi=now_brt() + datetime.timedelta(days=31))
    reply = sim.sinc(later.signed(pki))
    assert reply.cstat == "686"
    assert first.key in reply.xmotivo
