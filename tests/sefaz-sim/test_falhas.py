"""Fault switches of the control interface, reset and the clock."""

import base64
import gzip
import http.client
import json
import ssl
import threading
import time

import pytest
from lxml import etree

from conftest import PATHS, SOAP12, Manifest, soap, template


def status_call(sim, **kw):
    return sim.call("MDFeStatusServico", template("consStatServMDFe.xml").format(tpAmb="2"), **kw)


def test_delay_past_the_client_timeout_still_registers(sim, pki):
    sim.control("/fault", kind="delay", seconds=3, service="MDFeRecepcaoSinc")
    signed = Manifest().signed(pki)
    began = time.monotonic()
    with pytest.raises((TimeoutError, OSError)):
        sim.sinc(signed, timeout=1)
    assert time.monotonic() - began < 3
    # the document was registered: the client recovers with the consultation
    assert sim.consulta(Manifest().key).cstat == "100"
    assert sim.sinc(signed).cstat == "204"


def test_delay_answers_late(sim):
    sim.control("/fault", kind="delay", seconds=1.5)
    began = time.monotonic()
    assert status_call(sim).cstat == "107"
    assert time.monotonic() - began >= 1.5


def test_drop_after_registering(sim, pki):
    sim.control("/fault", kind="drop", service="MDFeRecepcaoSinc")
    with pytest.raises((http.client.RemoteDisconnected, ConnectionError, ssl.SSLError)):
        sim.sinc(Manifest().signed(pki))
    assert sim.consulta(Manifest().key).cstat == "100"


def test_http_500_with_soap_fault(sim, pki):
    sim.control("/fault", kind="http500", service="mdferecepcaosinc")
    body = soap("MDFeRecepcaoSinc", base64.b64encode(gzip.compress(Manifest().signed(pki))).decode(), None)
    status, reply = sim.post(PATHS["MDFeRecepcaoSinc"], body)
    assert status == 500
    fault = etree.fromstring(reply).find("{%s}Body/{%s}Fault" % (SOAP12, SOAP12))
    assert fault.findtext("{%s}Code/{%s}Value" % (SOAP12, SOAP12)) == "soap:Receiver"
    assert sim.consulta(Manifest().key).cstat == "217"
    # the fault was for one request only
    assert sim.post(PATHS["MDFeRecepcaoSinc"], body)[0] == 200


def test_malformed_reply(sim):
    sim.control("/fault", kind="malformed", service="MDFeStatusServico")
    status, body = sim.post(PATHS["MDFeStatusServico"],
                            soap("MDFeStatusServico", template("consStatServMDFe.xml").format(tpAmb="2")))
    assert status == 200
    with pytest.raises(etree.XMLSyntaxError):
        etree.fromstring(body)
    assert status_call(sim).cstat == "107"


@pytest.mark.parametrize("code", [108, 109])
def test_paralysed_service(sim, pki, code):
    sim.control("/fault", kind="paralisado", code=code, count=0)
    status = status_call(sim)
    assert status.cstat == str(code)
    assert status.text("xObs")
    assert (status.text("dhRetorno") is not None) == (code == 108)
    assert sim.sinc(Manifest().signed(pki)).cstat == str(code)
    assert status_call(sim).cstat == str(code)
    sim.control("/faults/clear")
    assert status_call(sim).cstat == "107"
    assert sim.consulta(Manifest().key).cstat == "217"


def test_fault_for_one_service_leaves_the_others(sim):
    sim.control("/fault", kind="paralisado", service="MDFeConsulta")
    assert status_call(sim).cstat == "107"
    assert sim.consulta(Manifest().key).cstat == "108"
    assert sim.consulta(Manifest().key).cstat == "217"


def test_refusal_of_one_service(sim, pki):
    assert sim.sinc(Manifest().signed(pki)).cstat == "100"
    sim.control("/fault", kind="recusa", code=301, service="MDFeConsulta")
    refused = sim.consulta(Manifest().key)
    assert refused.cstat == "301"
    assert refused.text("xMotivo")
    assert sim.consulta(Manifest().key).cstat == "100"


def test_reset_forgets_everything(sim, pki):
    assert sim.sinc(Manifest().signed(pki)).cstat == "100"
    sim.control("/fault", kind="paralisado", count=0)
    sim.control("/reset")
    assert sim.consulta(Manifest().key).cstat == "217"
    assert sim.sinc(Manifest().signed(pki)).cstat == "100"


def test_clock_moves(sim):
    before = sim.control("/clock", method="GET")["deslocamento"]
    after = sim.control("/clock", advance=3600)
    assert after["deslocamento"] == before + 3600
    sim.control("/clock", set="2030-01-01T12:00:00-03:00")
    assert sim.control("/clock", method="GET")["agora"].startswith("2030-01-01T15:00:00")


@pytest.mark.parametrize("params", [{"kind": "explode"}, {"kind": "delay", "service": "NFeAutorizacao"},
                                    {"kind": "paralisado", "code": 107}, {"kind": "recusa"},
                                    {"kind": "recusa", "code": 100}])
def test_control_refuses_unknown_switches(sim, params):
    conn = http.client.HTTPConnection("127.0.0.1", sim.control_port, timeout=5)
    conn.request("POST", "/fault", json.dumps(params), {"Content-Type": "application/json"})
    assert conn.getresponse().status == 400


def test_sigterm_during_a_delayed_reply(start):
    sim = start()
    sim.control("/fault", kind="delay", seconds=60)
    outcome = []

    def waiting_client():
        try:
            outcome.append(status_call(sim, timeout=30))
        except (OSError, http.client.HTTPException) as exc:
            outcome.append(exc)
    t = threading.Thread(target=waiting_client, daemon=True)
    t.start()
    time.sleep(0.5)
    began = time.monotonic()
    sim.stop()
    assert time.monotonic() - began < 5
    t.join(10)
    # the pending request ends without an answer
    assert outcome and not hasattr(outcome[0], "cstat")


@pytest.mark.parametrize("kind", ["http500", "malformed"])
def test_failures_after_processing(sim, pki, kind):
    sim.control("/fault", kind=kind, service="MDFeRecepcaoSinc", process=1)
    body = soap("MDFeRecepcaoSinc", base64.b64encode(gzip.compress(Manifest().signed(pki))).decode(), None)
    status, reply = sim.post(PATHS["MDFeRecepcaoSinc"], body)
    if kind == "http500":
        assert status == 500
        assert etree.fromstring(reply).find("{%s}Body/{%s}Fault" % (SOAP12, SOAP12)) is not None
    else:
        assert status == 200
        with pytest.raises(etree.XMLSyntaxError):
            etree.fromstring(reply)
    # the manifest was registered before the failure
    assert sim.consulta(Manifest().key).cstat == "100"


def test_unreachable_until_cleared(sim, pki):
    """A drop without processing stands for the authorizer out of reach:
    nothing is registered while it lasts; cleared, the same manifest goes."""
    sim.control("/fault", kind="drop", process=0, count=0)
    signed = Manifest().signed(pki)
    for call in (lambda: sim.sinc(signed), lambda: status_call(sim), lambda: sim.consulta(Manifest().key)):
        with pytest.raises((http.client.RemoteDisconnected, ConnectionError, ssl.SSLError)):
            call()
    sim.control("/faults/clear")
    assert sim.consulta(Manifest().key).cstat == "217"
    assert sim.sinc(signed).cstat == "100"
