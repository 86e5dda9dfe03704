"""Consultation, manifests not closed, service status and the services' paths."""

import http.client
import re
import subprocess

import pytest
from lxml import etree

from conftest import (CLIENT_PATHS, EMPRESA, NS, PATHS, Manifest, cancel_detail, close_detail, driver_detail,
                      event_xml, soap, template)

SOAP12 = "http://www.w3.org/2003/05/soap-envelope"


def status_body(tp_amb="2"):
    return template("consStatServMDFe.xml").format(tpAmb=tp_amb)


def nao_enc(cnpj=EMPRESA, tp_amb="2"):
    return template("consMDFeNaoEnc.xml").format(tpAmb=tp_amb, CNPJ=cnpj)


def test_consultation_returns_protocol_and_every_event(sim, pki, tmp_path):
    m = Manifest()
    signed = m.signed(pki)
    prot = sim.sinc(signed).text("protMDFe/infProt/nProt")
    assert sim.evento(event_xml("110114", m.key, driver_detail())).cstat == "135"
    assert sim.evento(event_xml("110112", m.key, close_detail(prot))).cstat == "135"

    reply = sim.consulta(m.key)
    assert reply.cstat == "132"
    assert reply.xmotivo == "Encerramento de MDF-e homologado"
    assert reply.text("cUF") == "35"
    assert reply.text("protMDFe/infProt/nProt") == prot
    assert reply.text("protMDFe/infProt/cStat") == "100"
    procs = reply.ret.findall("{%s}procEventoMDFe" % NS)
    # each wrapper holds the whole processed event, as the authorizer answers
    assert [p.findtext("{%s}procEventoMDFe/{%s}retEventoMDFe/{%s}infEvento/{%s}tpEvento" % (NS, NS, NS, NS))
            for p in procs] == ["110114", "110112"]
    assert [p.findtext("{%s}procEventoMDFe/{%s}retEventoMDFe/{%s}infEvento/{%s}nSeqEvento" % (NS, NS, NS, NS))
            for p in procs] == ["001", "001"]
    # each registered event comes back as the emitter signed it: xmlsec1
    # verifies it, cut from the reply's text as a client stores it
    events = re.findall(rb"<eventoMDFe .*?</eventoMDFe>", reply.body, re.S)
    assert len(events) == 2
    for i, text in enumerate(events):
        path = tmp_path / ("evento%d.xml" % i)
        path.write_bytes(text)
        run = subprocess.run(["xmlsec1", "--verify", "--id-attr:Id", "%s:infEvento" % NS,
                              "--trusted-pem", pki.pem("ca"), str(path)], capture_output=True, text=True)
        assert run.returncode == 0, run.stderr


def test_consultation_of_a_cancelled_manifest(sim, pki):
    m = Manifest()
    prot = sim.sinc(m.signed(pki)).text("protMDFe/infProt/nProt")
    canc = sim.evento(event_xml("110111", m.key, cancel_detail(prot)))
    reply = sim.consulta(m.key)
    assert reply.cstat == "101"
    assert reply.xmotivo == "Cancelamento de MDF-e homologado"
    assert reply.text("procEventoMDFe/procEventoMDFe/retEventoMDFe/infEvento/nProt") == canc.text("infEvento/nProt")


@pytest.mark.parametrize("key,tp_amb,code", [
    (None, "2", "217"),
    ("wrongdv", "2", "236"),
    ("old", "2", "460"),
    (None, "1", "252"),
    ("uf", "2", "226"),
], ids=["unknown", "check digit", "too old", "environment", "state"])
def test_consultation_rejections(sim, schemas, key, tp_amb, code):
    m = Manifest(nMDF="55")
    k = m.key
    if key == "wrongdv":
        k = k[:-1] + str((int(k[-1]) + 1) % 10)
    elif key == "old":
        k = Manifest(dhEmi=__import__("datetime").datetime(2020, 1, 10, 10, 0, 0,
                                                          tzinfo=__import__("conftest").BRT)).key
    elif key == "uf":
        k = "99" + k[2:]
    reply = sim.consulta(k, tp_amb)
    assert reply.cstat == code, reply.xmotivo
    assert schemas("retConsSitMDFe_v3.00.xsd").validate(reply.ret), schemas("retConsSitMDFe_v3.00.xsd").error_log


def test_manifests_not_closed(sim, pki, schemas):
    empty = sim.call("MDFeConsNaoEnc", nao_enc())
    assert empty.cstat == "112"
    assert empty.xmotivo == "Consulta Não Encerrados não localizou MDF-e nessa situação"

    m = Manifest()
    prot = sim.sinc(m.signed(pki)).text("protMDFe/infProt/nProt")
    found = sim.call("MDFeConsNaoEnc", nao_enc())
    assert found.cstat == "111"
    assert found.text("infMDFe/chMDFe") == m.key
    assert found.text("infMDFe/nProt") == prot
    assert schemas("retConsMDFeNaoEnc_v3.00.xsd").validate(found.ret)

    sim.evento(event_xml("110112", m.key, close_detail(prot)))
    assert sim.call("MDFeConsNaoEnc", nao_enc()).cstat == "112"


def test_server_header_as_the_authorizer_sends_it(sim):
    conn = http.client.HTTPSConnection("localhost", sim.port, context=sim.context(), timeout=30)
    try:
        conn.request("POST", PATHS["MDFeStatusServico"], soap("MDFeStatusServico", status_body()),
                     {"Content-Type": "application/soap+xml; charset=utf-8"})
        resp = conn.getresponse()
        resp.read()
        assert resp.getheader("Server") == "Microsoft-IIS/10.0"
    finally:
        conn.close()


def test_manifests_not_closed_only_for_the_certificate_holder(sim):
    assert sim.call("MDFeConsNaoEnc", nao_enc(), who="outra").cstat == "213"


@pytest.mark.parametrize("header_cuf", ["35", None], ids=["with header", "without header"])
def test_status_in_operation(sim, schemas, header_cuf):
    reply = sim.call("MDFeStatusServico", status_body(), header_cuf=header_cuf)
    assert reply.cstat == "107"
    assert reply.xmotivo == "Serviço em Operação"
    assert reply.text("tMed") == "1"
    assert re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d-03:00", reply.text("dhRecbto"))
    assert reply.text("cUF") == (header_cuf or "43")
    assert schemas("retConsStatServMDFe_v3.00.xsd").validate(reply.ret), \
        schemas("retConsStatServMDFe_v3.00.xsd").error_log


@pytest.mark.parametrize("body,code", [
    (status_body("1"), "252"),
    (status_body().replace("STATUS", "ESTADO"), "215"),
    (status_body().replace('versao="3.00"', 'versao="4.00"'), "239"),
    ("&lt;consStatServMDFe", "243"),
], ids=["environment", "schema", "version", "not well-formed"])
def test_status_rejections(sim, body, code):
    assert sim.call("MDFeStatusServico", body).cstat == code


@pytest.mark.parametrize("service", sorted(CLIENT_PATHS))
def test_paths_match_without_regard_to_case(sim, service):
    body = status_body() if service == "MDFeStatusServico" else "&lt;x"
    for path in (PATHS[service], CLIENT_PATHS[service], PATHS[service].upper()):
        reply = sim.call(service, body, path=path)
        assert reply.ret.tag.startswith("{%s}ret" % NS)


def test_unknown_path_and_wrong_content_type(sim):
    status, _ = sim.post("/ws/NFeAutorizacao/NFeAutorizacao4.asmx", b"<x/>")
    assert status == 404
    status, _ = sim.post(PATHS["MDFeStatusServico"], b"<x/>", ctype="text/xml; charset=utf-8")
    assert status == 415
    # a body element of another service is a SOAP fault, as the .asmx answers
    from conftest import soap
    status, body = sim.post(PATHS["MDFeConsulta"], soap("MDFeStatusServico", status_body()))
    assert status == 500
    assert etree.fromstring(body).find("{%s}Body/{%s}Fault" % (SOAP12, SOAP12)) is not None
