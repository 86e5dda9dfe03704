"""Event reception: cancellation, closing and driver inclusion with their rules."""

import datetime
import re

import pytest

from conftest import NS, OUTRA, Manifest, cancel_detail, close_detail, driver_detail, event_xml, now_brt


@pytest.fixture
def approved(sim, pki):
    """An approved manifest: (manifest, protocol number)."""
    m = Manifest()
    reply = sim.sinc(m.signed(pki))
    assert reply.cstat == "100"
    return m, reply.text("protMDFe/infProt/nProt")


def test_cancellation_is_registered(sim, approved, schemas):
    m, nprot = approved
    reply = sim.evento(event_xml("110111", m.key, cancel_detail(nprot)))
    assert reply.cstat == "135"
    assert reply.xmotivo == "Evento registrado e vinculado ao MDF-e"
    ev_prot = reply.text("infEvento/nProt")
    assert int(ev_prot) == int(nprot) + 1
    inf = reply.ret.find("{%s}infEvento" % NS)
    assert inf.get("Id") == "ID" + ev_prot
    assert reply.text("infEvento/xEvento") == "Cancelamento"
    assert reply.text("infEvento/cOrgao") == "35"
    assert reply.text("infEvento/chMDFe") == m.key
    # the sequence comes back with three digits, as the authorizer writes it
    assert reply.text("infEvento/nSeqEvento") == "001"
    assert schemas("retEventoMDFe_v3.00.xsd").validate(reply.ret), schemas("retEventoMDFe_v3.00.xsd").error_log
    header = reply.envelope.find("{http://www.w3.org/2003/05/soap-envelope}Header")
    assert header is not None and header[0].findtext("{*}cUF") == "35"


def test_cancellation_window_is_24_hours(sim, approved):
    m, nprot = approved
    sim.control("/clock", advance=24 * 3600 - 60)
    late = event_xml("110111", m.key, cancel_detail(nprot), dh=now_brt() + datetime.timedelta(hours=24) - datetime.timedelta(seconds=90))
    # still inside the window one minute before it closes
    assert sim.evento(late).cstat == "135"


def test_late_cancellation_answers_220(sim, approved):
    m, nprot = approved
    sim.control("/clock", advance=24 * 3600 + 60)
    reply = sim.evento(event_xml("110111", m.key, cancel_detail(nprot)))
    assert reply.cstat == "220"
    assert reply.xmotivo == "Rejeição: MDF-e autorizado há mais de 24 horas"
    assert reply.text("infEvento/nProt") is None
    assert sim.consulta(m.key).cstat == "100"


def test_closing_and_driver_inclusion_are_registered(sim, approved):
    m, nprot = approved
    driver = sim.evento(event_xml("110114", m.key, driver_detail(), seq=1))
    assert driver.cstat == "135"
    assert driver.text("infEvento/xEvento") == "Inclusão de Condutor"
    second = sim.evento(event_xml("110114", m.key, driver_detail(cpf="11144477735"), seq=2))
    assert second.cstat == "135"
    closing = sim.evento(event_xml("110112", m.key, close_detail(nprot)))
    assert closing.cstat == "135"
    assert closing.text("infEvento/xEvento") == "Encerramento"


# (case, event builder(key, nprot), expected cStat, text pattern)
REJECTIONS = [
    ("wrong protocol", lambda k, p: event_xml("110111", k, cancel_detail("935000000000001")), "222",
     "Protocolo de Autorização de Uso difere"),
    ("short justification", lambda k, p: event_xml("110111", k, cancel_detail(p, "curta")), "630",
     r"Falha no Schema XML específico para o evento \[.*xJust.*\]"),
    ("cancellation sequence", lambda k, p: event_xml("110111", k, cancel_detail(p), seq=2), "636",
     "sequencial do evento"),
    ("wrong environment", lambda k, p: event_xml("110111", k, cancel_detail(p), tp_amb="1"), "252",
     "Ambiente informado diverge"),
    ("identifier", lambda k, p: event_xml("110111", k, cancel_detail(p), ident="ID110111%s09" % k), "628",
     "Atributo ID do evento"),
    ("unknown type", lambda k, p: event_xml("999999", k, cancel_detail(p)), "629", "tpEvento informado inválido"),
    ("fisco's event", lambda k, p: event_xml("310620", k, cancel_detail(p)), "633", "não é um órgão autorizado"),
    ("detail of another type", lambda k, p: event_xml("110116", k, cancel_detail(p)), "630",
     r"Falha no Schema XML específico para o evento \[.*evCancMDFe.*\]"),
    ("organ code", lambda k, p: event_xml("110111", k, cancel_detail(p), c_orgao="91"), "633",
     "não é um órgão autorizado"),
    ("unknown manifest", lambda k, p: event_xml("110111", k[:35] + "87654321" + "0", cancel_detail(p)), "236",
     r"Chave de Acesso inválida \[Motivo: DV inválido\]"),
    ("event in the future", lambda k, p: event_xml("110111", k, cancel_detail(p),
                                                   dh=now_brt() + datetime.timedelta(minutes=10)), "635",
     "maior que a data do processamento"),
    ("event before emission", lambda k, p: event_xml("110111", k, cancel_detail(p),
                                                     dh=now_brt() - datetime.timedelta(hours=2)), "634",
     "menor que a data de emissão"),
    ("closing municipality", lambda k, p: event_xml("110112", k, close_detail(p, cmun="3399999")), "714",
     "Município de encerramento inexistente"),
    ("closing state", lambda k, p: event_xml("110112", k, close_detail(p, cuf="35")), "614",
     "diverge da UF de encerramento"),
    ("closing abroad", lambda k, p: event_xml("110112", k, close_detail(p, cuf="99")), "689",
     "deve ser 9999999"),
    ("closing date", lambda k, p: event_xml("110112", k, close_detail(p, dt="2020-01-01")), "615",
     "Data de encerramento anterior"),
    ("driver CPF", lambda k, p: event_xml("110114", k, driver_detail(cpf="12345678900")), "645",
     "CPF do condutor inválido"),
]


@pytest.mark.parametrize("build,code,pattern", [r[1:] for r in REJECTIONS], ids=[r[0] for r in REJECTIONS])
def test_event_rejections(sim, approved, schemas, build, code, pattern):
    m, nprot = approved
    reply = sim.evento(build(m.key, nprot))
    assert reply.cstat == code, reply.xmotivo
    assert schemas("retEventoMDFe_v3.00.xsd").validate(reply.ret), schemas("retEventoMDFe_v3.00.xsd").error_log
    assert re.search(pattern, reply.xmotivo), reply.xmotivo
    assert reply.text("infEvento/nProt") is None
    assert sim.consulta(m.key).cstat == "100"


def test_unknown_manifest_answers_217(sim, pki):
    m = Manifest(nMDF="99")
    reply = sim.evento(event_xml("110111", m.key, cancel_detail("935000000000001")))
    assert reply.cstat == "217"


def test_key_with_another_numeric_code_answers_216(sim, approved):
    m, nprot = approved
    other = Manifest(cMDF="11111111")
    assert sim.evento(event_xml("110111", other.key, cancel_detail(nprot))).cstat == "216"


def test_signer_and_author_must_match(sim, approved):
    m, nprot = approved
    # the other company's certificate signs an event in our company's name
    assert sim.evento(event_xml("110111", m.key, cancel_detail(nprot)), who="outra", signer="outra").cstat == "213"
    # the other company signs in its own name for a manifest that is not its own
    reply = sim.evento(event_xml("110111", m.key, cancel_detail(nprot), author=OUTRA), who="outra", signer="outra")
    assert reply.cstat == "632"


def test_tampered_event_answers_297(sim, pki, approved):
    m, nprot = approved
    from conftest import sign
    signed = sign(event_xml("110111", m.key, cancel_detail(nprot)), "infEvento", pki)
    signed = signed.replace(b"Erro na digitacao", b"Erro na digitacaX")
    assert sim.call("MDFeRecepcaoEvento", signed).cstat == "297"


def test_duplicate_event_answers_631(sim, approved):
    m, nprot = approved
    first = sim.evento(event_xml("110112", m.key, close_detail(nprot)))
    reply = sim.evento(event_xml("110112", m.key, close_detail(nprot)))
    assert reply.cstat == "631"
    assert reply.xmotivo == "Rejeição: Duplicidade de evento[nProt:%s][dhRegEvento:%s]" % (
        first.text("infEvento/nProt"), first.text("infEvento/dhRegEvento"))


@pytest.mark.parametrize("first,then,code", [
    ("cancel", "close", "218"),
    ("close", "cancel", "609"),
    ("cancel", "driver", "218"),
    ("close", "driver", "609"),
])
def test_events_after_the_end_of_the_manifest(sim, approved, first, then, code):
    m, nprot = approved
    build = {"cancel": lambda: event_xml("110111", m.key, cancel_detail(nprot)),
             "close": lambda: event_xml("110112", m.key, close_detail(nprot)),
             "driver": lambda: event_xml("110114", m.key, driver_detail())}
    assert sim.evento(build[first]()).cstat == "135"
    assert sim.evento(build[then]()).cstat == code
