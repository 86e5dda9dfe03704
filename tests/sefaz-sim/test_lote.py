"""The old batch pair: refused today (996), working in the batch profile."""

import re

import pytest

from conftest import CLIENT_PATHS, NS, Manifest, digest_of, template


def envi(signed, lote="1234"):
    return '<enviMDFe xmlns="%s" versao="3.00"><idLote>%s</idLote>%s</enviMDFe>' % (
        NS, lote, signed.decode("utf-8"))


def cons_reci(nrec, tp_amb="2"):
    return template("consReciMDFe.xml").format(tpAmb=tp_amb, nRec=nrec)


def test_today_the_batch_reception_is_switched_off(sim, pki):
    reply = sim.call("MDFeRecepcao", envi(Manifest().signed(pki)), path=CLIENT_PATHS["MDFeRecepcao"])
    assert reply.cstat == "996"
    assert reply.xmotivo == ("Rejeição: Serviço de recepção de lotes desativado (NT2024.001). "
                             "Migrar para recepção sincrona!")
    assert reply.text("infRec/nRec") is None
    assert reply.text("cUF") == "35"
    assert sim.consulta(Manifest().key).cstat == "217"
    assert sim.call("MDFeRetRecepcao", cons_reci("359000000000001")).cstat == "996"


def test_batch_profile_polls_then_protocols(start, pki, schemas):
    sim = start("--profile", "batch", "--polls", "2")
    signed = Manifest().signed(pki)
    sent = sim.call("MDFeRecepcao", envi(signed), path=CLIENT_PATHS["MDFeRecepcao"])
    assert sent.cstat == "103"
    assert sent.xmotivo == "Arquivo recebido com sucesso"
    assert schemas("retEnviMDFe_v3.00.xsd").validate(sent.ret), schemas("retEnviMDFe_v3.00.xsd").error_log
    nrec = sent.text("infRec/nRec")
    assert re.fullmatch(r"359\d{12}", nrec)
    assert sent.text("infRec/tMed") == "1"

    path = CLIENT_PATHS["MDFeRetRecepcao"]
    for _ in range(2):
        waiting = sim.call("MDFeRetRecepcao", cons_reci(nrec), path=path)
        assert (waiting.cstat, waiting.xmotivo) == ("105", "Arquivo em processamento")
    done = sim.call("MDFeRetRecepcao", cons_reci(nrec), path=path)
    assert (done.cstat, done.xmotivo) == ("104", "Arquivo processado")
    assert done.text("nRec") == nrec
    assert done.text("protMDFe/infProt/cStat") == "100"
    assert done.text("protMDFe/infProt/digVal") == digest_of(signed)
    assert schemas("retConsReciMDFe_v3.00.xsd").validate(done.ret), schemas("retConsReciMDFe_v3.00.xsd").error_log
    assert sim.consulta(Manifest().key).cstat == "100"


def test_batch_rejection_comes_in_the_protocol(start, pki):
    sim = start("--profile", "batch", "--polls", "0")
    signed = Manifest().signed(pki)
    assert sim.sinc(signed).cstat == "100"
    nrec = sim.call("MDFeRecepcao", envi(signed)).text("infRec/nRec")
    done = sim.call("MDFeRetRecepcao", cons_reci(nrec))
    assert done.cstat == "104"
    assert done.text("protMDFe/infProt/cStat") == "204"
    assert done.text("protMDFe/infProt/nProt") is None
    assert re.fullmatch(r"MDFe\d{18}", done.ret.find("{%s}protMDFe/{%s}infProt" % (NS, NS)).get("Id"))
    assert done.text("protMDFe/infProt/xMotivo").startswith("Rejeição: Duplicidade de MDF-e  [nProt:")


@pytest.mark.parametrize("case,code", [("unknown", "106"), ("other transmitter", "223"),
                                       ("environment", "252"), ("batch schema", "225")])
def test_batch_rejections(start, pki, case, code):
    sim = start("--profile", "batch")
    if case == "batch schema":
        body = envi(Manifest().signed(pki), lote="lote")
        assert sim.call("MDFeRecepcao", body).cstat == code
        return
    nrec = sim.call("MDFeRecepcao", envi(Manifest().signed(pki))).text("infRec/nRec")
    if case == "unknown":
        reply = sim.call("MDFeRetRecepcao", cons_reci("35" + "1" * 13))
    elif case == "other transmitter":
        reply = sim.call("MDFeRetRecepcao", cons_reci(nrec), who="outra")
    else:
        reply = sim.call("MDFeRetRecepcao", cons_reci(nrec, "1"))
    assert reply.cstat == code


def test_profile_and_polls_switch_at_run_time(sim, pki):
    assert sim.control("/profile", name="batch", polls=1) == {"perfil": "batch", "polls": 1}
    nrec = sim.call("MDFeRecepcao", envi(Manifest().signed(pki))).text("infRec/nRec")
    assert sim.call("MDFeRetRecepcao", cons_reci(nrec)).cstat == "105"
    assert sim.call("MDFeRetRecepcao", cons_reci(nrec)).cstat == "104"
    sim.control("/reset")
    assert sim.control("/profile", method="GET")["perfil"] == "today"
