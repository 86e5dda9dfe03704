"""Mutual TLS: only clients holding a certificate of the test CA get an answer."""

import http.client
import os
import ssl
import subprocess

import pytest

from conftest import PATHS, soap, template


def _status_body():
    return soap("MDFeStatusServico", template("consStatServMDFe.xml").format(tpAmb="2"))


@pytest.mark.parametrize("who", [None, "estranho", "expirado"], ids=["no certificate", "other CA", "expired"])
def test_refused_clients(sim, who):
    with pytest.raises((ssl.SSLError, ConnectionError, http.client.RemoteDisconnected)):
        sim.post(PATHS["MDFeStatusServico"], _status_body(), who=who)
    # the refusal does not disturb the service
    status, _ = sim.post(PATHS["MDFeStatusServico"], _status_body())
    assert status == 200


@pytest.mark.parametrize("who", ["empresa", "outra", "pessoa"])
def test_accepted_clients(sim, who):
    status, body = sim.post(PATHS["MDFeStatusServico"], _status_body(), who=who)
    assert status == 200
    assert b"<cStat>107</cStat>" in body


def test_server_certificate_is_checked_by_the_client(sim, pki):
    ctx = ssl.create_default_context()  # system roots only: the test CA is unknown there
    ctx.load_cert_chain(pki.pem("empresa"), pki.key("empresa"))
    conn = http.client.HTTPSConnection("localhost", sim.port, context=ctx, timeout=10)
    with pytest.raises(ssl.SSLCertVerificationError):
        conn.request("POST", PATHS["MDFeStatusServico"], _status_body())
    conn.close()


def test_transmitter_without_cnpj_or_cpf(sim, pki):
    # a certificate of the test CA that names no company nor person
    status, body = sim.post(PATHS["MDFeStatusServico"], _status_body(), who="semdoc")
    assert status == 200
    assert b"<cStat>282</cStat>" in body
    assert "Certificado Transmissor sem CNPJ / CPF".encode() in body


@pytest.mark.parametrize("chunked", [False, True], ids=["content-length", "chunked"])
def test_curl_with_pkcs12_client_certificate(sim, pki, tmp_path, chunked):
    # libcurl is what the application uses: the same exchange from its command-line tool
    envelope = tmp_path / "env.xml"
    envelope.write_bytes(_status_body())
    cmd = ["curl", "-sS", "--cacert", pki.pem("ca"), "--cert-type", "P12",
           "--cert", "%s:%s" % (os.path.join(pki.folder, "empresa.p12"), pki.password),
           "-H", "Content-Type: application/soap+xml; charset=utf-8; "
                 'action="http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeStatusServico/mdfeStatusServicoMDF"',
           "--data-binary", "@%s" % envelope,
           "https://localhost:%d/ws/mdfestatusservico/MDFeStatusServico.asmx" % sim.port]
    if chunked:
        cmd[1:1] = ["-H", "Transfer-Encoding: chunked"]
    run = subprocess.run(cmd, capture_output=True, timeout=30)
    assert run.returncode == 0, run.stderr
    assert b"<cStat>107</cStat>" in run.stdout
