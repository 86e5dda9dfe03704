"""Today's events: DF-e inclusion (110115), payment of the operation (110116),
confirmation of the service by a contracting party (110117), change of the
payment (110118) and closing by the owner of the traction vehicle (110112
with indEncPorTerceiro), registered with their rules and returned by the
consultation."""

import datetime
import re

import pytest

from conftest import EMPRESA, NS, OUTRA, Manifest, close_detail, cancel_detail, event_xml, key_dv, now_brt
from test_rodoviario import CPF, ONLY_EMITTER, Road, _prop, pag


def nfe_key(number=1, cuf="35"):
    now = now_brt()
    base = "%s%02d%02d%s55001%09d1%08d" % (cuf, now.year % 100, now.month, EMPRESA, number, number)
    return base + key_dv(base)


def inc_detail(nprot, cmun="3550308", docs=None):
    docs = docs if docs is not None else [("3304557", nfe_key(7))]
    xml = ("<evIncDFeMDFe><descEvento>Inclusao DF-e</descEvento><nProt>%s</nProt><cMunCarrega>%s</cMunCarrega>"
           "<xMunCarrega>CARREGAMENTO</xMunCarrega>" % (nprot, cmun))
    xml += "".join("<infDoc><cMunDescarga>%s</cMunDescarga><xMunDescarga>DESCARGA</xMunDescarga>"
                   "<chNFe>%s</chNFe></infDoc>" % d for d in docs)
    return xml + "</evIncDFeMDFe>"


def pagto_detail(nprot, qtd="00012", nro="00003", pags=None):
    return ("<evPagtoOperMDFe><descEvento>Pagamento Operacao MDF-e</descEvento><nProt>%s</nProt>"
            "<infViagens><qtdViagens>%s</qtdViagens><nroViagem>%s</nroViagem></infViagens>%s</evPagtoOperMDFe>"
            % (nprot, qtd, nro, pag() if pags is None else pags))


def conf_detail(nprot):
    return ("<evConfirmaServMDFe><descEvento>Confirmacao Servico Transporte</descEvento><nProt>%s</nProt>"
            "</evConfirmaServMDFe>" % nprot)


def alt_detail(nprot, pags=None):
    return ("<evAlteracaoPagtoServMDFe><descEvento>Alteracao Pagamento Servico MDFe</descEvento><nProt>%s</nProt>"
            "%s</evAlteracaoPagtoServMDFe>" % (nprot, pag() if pags is None else pags))


def third_close_detail(nprot, cuf="33", cmun="3304557", indicator=True):
    xml = close_detail(nprot, cuf=cuf, cmun=cmun)
    if indicator:
        xml = xml.replace("</evEncMDFe>", "<indEncPorTerceiro>1</indEncPorTerceiro></evEncMDFe>")
    return xml


def posterior(xml):
    return xml.replace("</ide>", "<indCarregaPosterior>1</indCarregaPosterior></ide>", 1)


def aereo(xml):
    """The same manifest by air: modal 2 with its group instead of the road one."""
    xml = xml.replace("<modal>1</modal>", "<modal>2</modal>", 1)
    start, end = xml.index("<rodo>"), xml.index("</rodo>") + len("</rodo>")
    return xml[:start] + ("<aereo><nac>PR</nac><matr>GUJA</matr><nVoo>AB1234</nVoo><cAerEmb>GRU</cAerEmb>"
                          "<cAerDes>GIG</cAerDes><dVoo>%s</dVoo></aereo>" % now_brt().date().isoformat()) + xml[end:]


# Manifests of the cases: (builder, description)
MANIFESTS = {
    # carregamento posterior, no ANTT groups (an own-cargo manifest)
    "posterior": lambda: Manifest(edit=posterior),
    "plain": lambda: Manifest(),
    # by air (the payment events and the confirmation are of road manifests only)
    "aereo": lambda: Manifest(edit=aereo),
    # owner of the traction vehicle: a TAC Agregado (payment of the operation)
    "agregado": lambda: Road(prop=_prop("<CPF>%s</CPF>" % CPF, "0"), tp_transp="2",
                             contratantes=ONLY_EMITTER).manifest(),
    "independente": lambda: Road(prop=_prop("<CPF>%s</CPF>" % CPF, "1"), tp_transp="2",
                                 contratantes=ONLY_EMITTER).manifest(),
    # the other company is the contracting party
    "contratante": lambda: Road().manifest(),
    # the other company owns the traction vehicle
    "proprietario": lambda: Road(prop=_prop("<CNPJ>%s</CNPJ>" % OUTRA, "2"), tp_transp="1",
                                 contratantes=ONLY_EMITTER).manifest(),
}


def approve(sim, pki, kind):
    m = MANIFESTS[kind]()
    reply = sim.sinc(m.signed(pki))
    assert reply.cstat == "100", reply.xmotivo
    return m, reply.text("protMDFe/infProt/nProt")


def send(sim, tp, key, detail, seq=1, who="empresa"):
    author = OUTRA if who == "outra" else EMPRESA
    return sim.evento(event_xml(tp, key, detail, seq=seq, author=author), who=who, signer=who)


# (case, manifest, event type, detail(nprot), who sends, xEvento)
REGISTERED = [
    ("inclusion of two NF-e", "posterior", "110115",
     lambda p: inc_detail(p, docs=[("3304557", nfe_key(7)), ("3303302", nfe_key(8))]), "empresa",
     "Inclusão de DF-e"),
    ("payment to a TAC Agregado", "agregado", "110116", lambda p: pagto_detail(p), "empresa",
     "Pagamento Operação MDF-e"),
    ("confirmation by the contracting party", "contratante", "110117", conf_detail, "outra",
     "Confirmacao do Servico Transporte"),
    ("change of the payment", "contratante", "110118", lambda p: alt_detail(p), "empresa",
     "Alteração do Pagamento do Servico Transporte"),
    ("closing by the owner", "proprietario", "110112", third_close_detail, "outra", "Encerramento"),
    ("closing by the owner abroad", "proprietario", "110112",
     lambda p: third_close_detail(p, cuf="99", cmun="9999999"), "outra", "Encerramento"),
]


@pytest.mark.parametrize("kind,tp,detail,who,name", [r[1:] for r in REGISTERED], ids=[r[0] for r in REGISTERED])
def test_todays_events_are_registered_and_consulted(sim, pki, schemas, kind, tp, detail, who, name):
    m, nprot = approve(sim, pki, kind)
    reply = send(sim, tp, m.key, detail(nprot), who=who)
    assert reply.cstat == "135", reply.xmotivo
    assert reply.text("infEvento/xEvento") == name
    assert schemas("retEventoMDFe_v3.00.xsd").validate(reply.ret), schemas("retEventoMDFe_v3.00.xsd").error_log
    consulted = sim.consulta(m.key)
    assert consulted.cstat == ("132" if tp == "110112" else "100")
    events = consulted.ret.findall("{%s}procEventoMDFe" % NS)
    assert len(events) == 1
    assert events[0].findtext(".//{%s}retEventoMDFe/{%s}infEvento/{%s}nProt" % (NS, NS, NS)) == \
        reply.text("infEvento/nProt")
    assert events[0].findtext(".//{%s}eventoMDFe/{%s}infEvento/{%s}tpEvento" % (NS, NS, NS)) == tp


# Steps before the refused event: (type, detail(nprot), who), all registered.
INCLUDED = ("110115", lambda p: inc_detail(p), "empresa")
CANCELLED = ("110111", cancel_detail, "empresa")
CLOSED = ("110112", close_detail, "empresa")

# (case, manifest, steps before, event type, detail(nprot), seq, who, code, text pattern)
REFUSED = [
    ("inclusion without carregamento posterior", "plain", [], "110115", inc_detail, 1, "empresa", "708",
     "carregamento posterior para inclusão de DF-e"),
    ("loading municipality unknown", "posterior", [], "110115", lambda p: inc_detail(p, cmun="3599999"), 1,
     "empresa", "405", "Município de Carregamento inexistente"),
    ("loading municipality of another state", "posterior", [], "110115",
     lambda p: inc_detail(p, cmun="3304557"), 1, "empresa", "456", "diverge da UF de Carregamento"),
    ("unloading municipality unknown", "posterior", [], "110115",
     lambda p: inc_detail(p, docs=[("3399999", nfe_key(7))]), 1, "empresa", "406",
     "Município de Descarregamento inexistente"),
    ("unloading municipality of another state", "posterior", [], "110115",
     lambda p: inc_detail(p, docs=[("3550308", nfe_key(7))]), 1, "empresa", "612",
     "diverge da UF de descarregamento"),
    ("NF-e key with a wrong digit", "posterior", [], "110115",
     lambda p: inc_detail(p, docs=[("3304557", nfe_key(7)[:43] + str((int(nfe_key(7)[43]) + 1) % 10))]), 1,
     "empresa", "709", r"Chave de acesso de NF-e inválida no evento de inclusão \[Motivo: "),
    ("NF-e included by an earlier event", "posterior", [INCLUDED], "110115", inc_detail, 2, "empresa", "711",
     "já está vinculada ao MDF-e por outro evento"),
    ("inclusion with another protocol", "posterior", [], "110115",
     lambda p: inc_detail("935000000000001"), 1, "empresa", "222", "Protocolo de Autorização de Uso difere"),
    ("inclusion after the closing", "posterior", [INCLUDED, CLOSED], "110115",
     lambda p: inc_detail(p, docs=[("3304557", nfe_key(9))]), 2, "empresa", "609", "já está encerrado"),
    ("inclusion after the cancellation", "posterior", [CANCELLED], "110115", inc_detail, 1, "empresa", "218",
     "já está cancelado"),
    ("inclusion sequence 100", "posterior", [], "110115", inc_detail, 100, "empresa", "636",
     "sequencial do evento é maior"),
    ("cancellation after an inclusion", "posterior", [INCLUDED], "110111", cancel_detail, 1, "empresa", "710",
     "Cancelamento não é permitido para MDF-e com indicação de carregamento posterior"),
    ("closing before any inclusion", "posterior", [], "110112", close_detail, 1, "empresa", "715",
     "Não é permitido encerrar MDF-e com indicação de carregamento posterior sem inclusão"),
    ("payment of a manifest by air", "aereo", [], "110116", pagto_detail, 1, "empresa", "722",
     "^Rejeição: MDF-e deve ser do modal rodoviário para o evento Pagamento de MDF-e$"),
    ("confirmation of a manifest by air", "aereo", [], "110117", conf_detail, 1, "outra", "747",
     "^Rejeição: MDFe deve ser do modal rodoviário para o evento Confirmação da operação de transporte$"),
    ("change of payment of a manifest by air", "aereo", [], "110118", alt_detail, 1, "empresa", "749",
     "^Rejeição: MDFe deve ser do modal rodoviário para o evento de Alteração do Pagamento de MDFe$"),
    ("payment with a TAC Independente owner", "independente", [], "110116", pagto_detail, 1, "empresa", "723",
     "deve ser do tipo TAC Agregado"),
    ("payment without owner", "contratante", [], "110116", pagto_detail, 1, "empresa", "723",
     "deve ser do tipo TAC Agregado"),
    ("second payment", "agregado", [], "110116", pagto_detail, 2, "empresa", "636", "sequencial do evento"),
    ("payment whose components differ from the contract", "agregado", [], "110116",
     lambda p: pagto_detail(p, pags=pag(contrato="1200.00")), 1, "empresa", "746",
     "soma dos componentes do pagamento"),
    ("payment after the cancellation", "agregado", [CANCELLED], "110116", pagto_detail, 1, "empresa", "218",
     "já está cancelado"),
    ("confirmation by a company that is no contracting party", "contratante", [], "110117", conf_detail, 1,
     "empresa", "748", "Contratante não relacionado no MDFe"),
    ("confirmation with another protocol", "contratante", [], "110117", lambda p: conf_detail("935000000000001"),
     1, "outra", "222", "Protocolo de Autorização de Uso difere"),
    ("change of payment with an instalment before the issue", "contratante", [], "110118",
     lambda p: alt_detail(p, pags=pag(prazos=(("001", -10, "450.00"), ("002", 40, "450.00")))), 1, "empresa",
     "736", "Data de vencimento da parcela menor"),
    ("change of payment sequence 100", "contratante", [], "110118", alt_detail, 100, "empresa", "636",
     "sequencial do evento"),
    ("closing by the owner without the indicator", "proprietario", [], "110112",
     lambda p: third_close_detail(p, indicator=False), 1, "outra", "525", "Autor inválido para encerramento$"),
    ("closing by the emitter with the indicator", "proprietario", [], "110112", third_close_detail, 1, "empresa",
     "524", "Autor inválido para encerramento por terceiro"),
    ("closing by a stranger with the indicator", "contratante", [], "110112", third_close_detail, 1, "outra",
     "524", "Autor inválido para encerramento por terceiro"),
    ("closing by a stranger", "contratante", [], "110112", lambda p: third_close_detail(p, indicator=False), 1,
     "outra", "632", "O autor do evento diverge do emissor"),
    ("payment by another company", "agregado", [], "110116", pagto_detail, 1, "outra", "632",
     "O autor do evento diverge do emissor"),
    ("closing by the owner abroad without 9999999", "proprietario", [], "110112",
     lambda p: third_close_detail(p, cuf="99"), 1, "outra", "689", "deve ser 9999999"),
]


@pytest.mark.parametrize("kind,before,tp,detail,seq,who,code,pattern", [r[1:] for r in REFUSED],
                         ids=[r[0] for r in REFUSED])
def test_todays_event_rules(sim, pki, schemas, kind, before, tp, detail, seq, who, code, pattern):
    m, nprot = approve(sim, pki, kind)
    for step, (btp, bdetail, bwho) in enumerate(before):
        reply = send(sim, btp, m.key, bdetail(nprot), who=bwho)
        assert reply.cstat == "135", "step %d: %s" % (step, reply.xmotivo)
    registered = len(sim.consulta(m.key).ret.findall("{%s}procEventoMDFe" % NS))
    reply = send(sim, tp, m.key, detail(nprot), seq=seq, who=who)
    assert reply.cstat == code, reply.xmotivo
    assert re.search(pattern, reply.xmotivo), reply.xmotivo
    assert schemas("retEventoMDFe_v3.00.xsd").validate(reply.ret), schemas("retEventoMDFe_v3.00.xsd").error_log
    assert reply.text("infEvento/nProt") is None
    # nothing was registered
    assert len(sim.consulta(m.key).ret.findall("{%s}procEventoMDFe" % NS)) == registered


def test_confirmations_share_one_sequence_and_a_taken_number_answers_631(sim, pki):
    m, nprot = approve(sim, pki, "contratante")
    first = send(sim, "110117", m.key, conf_detail(nprot), who="outra")
    assert first.cstat == "135"
    again = send(sim, "110117", m.key, conf_detail(nprot), who="outra")
    assert again.cstat == "631"
    assert again.xmotivo == "Rejeição: Duplicidade de evento[nProt:%s][dhRegEvento:%s]" % (
        first.text("infEvento/nProt"), first.text("infEvento/dhRegEvento"))
    assert send(sim, "110117", m.key, conf_detail(nprot), seq=2, who="outra").cstat == "135"
    # sequence 100: three digits in the identifier
    assert send(sim, "110117", m.key, conf_detail(nprot), seq=99, who="outra").cstat == "135"


def test_inclusion_then_closing_and_cancellation_rules(sim, pki):
    m, nprot = approve(sim, pki, "posterior")
    assert send(sim, "110115", m.key, inc_detail(nprot)).cstat == "135"
    second = send(sim, "110115", m.key, inc_detail(nprot, docs=[("3303302", nfe_key(8))]), seq=2)
    assert second.cstat == "135"
    assert send(sim, "110112", m.key, close_detail(nprot)).cstat == "135"
    assert sim.consulta(m.key).cstat == "132"
    assert len(sim.consulta(m.key).ret.findall("{%s}procEventoMDFe" % NS)) == 3


def test_cancellation_before_any_inclusion_is_accepted(sim, pki):
    m, nprot = approve(sim, pki, "posterior")
    assert send(sim, "110111", m.key, cancel_detail(nprot)).cstat == "135"
    assert sim.consulta(m.key).cstat == "101"


def test_change_of_payment_after_the_closing_is_accepted(sim, pki):
    m, nprot = approve(sim, pki, "contratante")
    assert send(sim, "110112", m.key, close_detail(nprot)).cstat == "135"
    assert send(sim, "110118", m.key, alt_detail(nprot)).cstat == "135"
    assert send(sim, "110117", m.key, conf_detail(nprot), who="outra").cstat == "135"


def test_event_identifier_of_sequence_100(sim, pki):
    m, nprot = approve(sim, pki, "contratante")
    reply = sim.evento(event_xml("110118", m.key, alt_detail(nprot), seq=100,
                                 ident="ID110118%s100" % m.key))
    assert reply.cstat == "636"  # the identifier is right; the sequence is above the limit


@pytest.mark.parametrize("included", [False, True], ids=["without inclusion", "with an inclusion"])
def test_issuing_after_168_hours_of_a_manifest_without_inclusion(sim, pki, included):
    m, nprot = approve(sim, pki, "posterior")
    if included:
        assert send(sim, "110115", m.key, inc_detail(nprot)).cstat == "135"
    # 167 hours later the emitter still issues.
    sim.control("/clock", advance=167 * 3600)
    second = Manifest(nMDF="2", placa="OUT0R98", dhEmi=now_brt() + datetime.timedelta(hours=167))
    assert sim.sinc(second.signed(pki)).cstat == "100"
    # Past 168 hours every new manifest of the emitter is refused, until the inclusion.
    sim.control("/clock", advance=2 * 3600)
    third = Manifest(nMDF="3", placa="OUT0R97", dhEmi=now_brt() + datetime.timedelta(hours=169))
    reply = sim.sinc(third.signed(pki))
    if included:
        assert reply.cstat == "100", reply.xmotivo
    else:
        assert reply.cstat == "712"
        assert m.key in reply.xmotivo
