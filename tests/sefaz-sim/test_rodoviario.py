"""Road-modal rules of the synchronous reception that need no register: the
ANTT groups (predominant product, full load, payment, contracting parties,
CIOT, toll vouchers), carrier type against the vehicle owner, vehicle
composition and plates, and the age of the listed keys."""

import datetime
import re

import pytest

from conftest import EMPRESA, NS, OUTRA, Manifest, key_dv, now_brt

# A CPF and a CNPJ with right check digits that are not the emitter's.
CPF = "52998224725"
IPEF = "11444777000161"


def doc_key(model, months_ago=0, number=1):
    """A key of a document of `model` issued `months_ago` months before now."""
    now = now_brt()
    total = now.year * 12 + now.month - 1 - months_ago
    year, month = divmod(total, 12)
    base = "35%02d%02d%s%s001%09d1%08d" % (year % 100, month + 1, EMPRESA, model, number, number)
    return base + key_dv(base)


def pag(doc="<CNPJ>%s</CNPJ>" % OUTRA, comps=(("04", "800.00"), ("01", "200.00")), contrato="1000.00",
        ind_pag="1", adiant="100.00", prazos=None, banc="<PIX>fiscal@empresa.com.br</PIX>"):
    """One infPag; instalments are (nParcela, days after today, value)."""
    if prazos is None:
        prazos = (("001", 10, "450.00"), ("002", 40, "450.00"))
    today = now_brt().date()
    xml = "<infPag><xNome>CONTRATANTE DO FRETE</xNome>" + doc
    xml += "".join("<Comp><tpComp>%s</tpComp><vComp>%s</vComp></Comp>" % c for c in comps)
    xml += "<vContrato>%s</vContrato><indPag>%s</indPag>" % (contrato, ind_pag)
    if adiant:
        xml += "<vAdiant>%s</vAdiant>" % adiant
    for numero, dias, valor in prazos:
        xml += "<infPrazo><nParcela>%s</nParcela><dVenc>%s</dVenc><vParcela>%s</vParcela></infPrazo>" % (
            numero, (today + datetime.timedelta(days=dias)).isoformat(), valor)
    return xml + "<infBanc>%s</infBanc></infPag>" % banc


DISP = ("<valePed><disp><CNPJForn>%s</CNPJForn><CNPJPg>%s</CNPJPg><nCompra>123456</nCompra>"
        "<vValePed>35.50</vValePed><tpValePed>01</tpValePed></disp><categCombVeic>07</categCombVeic></valePed>"
        % (IPEF, EMPRESA))
PROD = ("<prodPred><tpCarga>05</tpCarga><xProd>PECAS AUTOMOTIVAS</xProd><NCM>87089990</NCM>"
        "<infLotacao><infLocalCarrega><CEP>01001000</CEP></infLocalCarrega><infLocalDescarrega>"
        "<latitude>-23.550520</latitude><longitude>-46.633308</longitude></infLocalDescarrega></infLotacao>"
        "</prodPred>")


class Road:
    """A carrier's road manifest (tpEmit 1, one CT-e: a full load) with every
    group the authorizer demands; each part may be replaced."""

    def __init__(self, tp_transp="", prop="", ciot="<infCIOT><CIOT>123456789012</CIOT><CNPJ>%s</CNPJ></infCIOT>"
                 % OUTRA, vale=DISP, contratantes="<infContratante><xNome>CLIENTE</xNome><CNPJ>%s</CNPJ>"
                 "</infContratante>" % OUTRA, pags=None, prod=PROD, ctes=None, tp_rod="02", reboque="",
                 placa="ABC1D23", uf_fim="RJ", tp_emit="1"):
        self.parts = dict(tp_transp=tp_transp, prop=prop, ciot=ciot, vale=vale, contratantes=contratantes,
                          pags=pag() if pags is None else pags, prod=prod,
                          ctes=[doc_key("57")] if ctes is None else ctes, tp_rod=tp_rod, reboque=reboque,
                          tp_emit=tp_emit)
        self.placa, self.uf_fim = placa, uf_fim

    def edit(self, xml):
        p = self.parts
        xml = xml.replace("<tpEmit>2</tpEmit>", "<tpEmit>%s</tpEmit>%s" % (
            p["tp_emit"], "<tpTransp>%s</tpTransp>" % p["tp_transp"] if p["tp_transp"] else ""))
        antt = "<infANTT><RNTRC>12345678</RNTRC>%s%s%s%s</infANTT>" % (
            p["ciot"], p["vale"], p["contratantes"], p["pags"])
        xml = xml.replace("<rodo><veicTracao>", "<rodo>%s<veicTracao>" % antt)
        xml = xml.replace("<condutor>", p["prop"] + "<condutor>", 1)
        xml = xml.replace("<tpRod>02</tpRod>", "<tpRod>%s</tpRod>" % p["tp_rod"])
        xml = xml.replace("</veicTracao>", "</veicTracao>" + p["reboque"])
        docs = "".join("<infCTe><chCTe>%s</chCTe></infCTe>" % k for k in p["ctes"])
        xml = re.sub("<infNFe>.*</infNFe>", docs, xml)
        xml = re.sub("<qNFe>[0-9]+</qNFe>", "<qCTe>%d</qCTe>" % len(p["ctes"]) if p["ctes"] else "", xml)
        return xml.replace("<tot>", p["prod"] + "<tot>")

    def manifest(self, **fields):
        return Manifest(edit=self.edit, placa=self.placa, UFFim=self.uf_fim, **fields)


def test_manifest_with_every_group_is_approved(sim, pki):
    reply = sim.sinc(Road().manifest().signed(pki))
    assert reply.cstat == "100", reply.xmotivo


def test_same_manifest_without_the_groups_is_refused_with_725(sim, pki):
    reply = sim.sinc(Road(prod="", pags="").manifest().signed(pki))
    assert reply.cstat == "725", reply.xmotivo
    assert reply.xmotivo == "Rejeição: Grupo produto predominante deve ser informado para modal rodoviário"


def _prop(doc, tp_prop="0"):
    return ("<prop>%s<RNTRC>87654321</RNTRC><xNome>PROPRIETARIO</xNome><IE>ISENTO</IE><UF>SP</UF>"
            "<tpProp>%s</tpProp></prop>" % (doc, tp_prop))


REBOQUE = ("<veicReboque><placa>REB1A23</placa><tara>5000</tara><capKG>20000</capKG><tpCar>02</tpCar>"
           "<UF>SP</UF></veicReboque>")
ONLY_EMITTER = "<infContratante><CNPJ>%s</CNPJ></infContratante>" % EMPRESA
OLD = 7
LIMIT = 6

# (case, Road arguments, expected cStat, pattern of the text)
CASES = [
    ("owner with CPF needs carrier TAC", dict(prop=_prop("<CPF>%s</CPF>" % CPF), tp_transp="1"), "743",
     "deve ser TAC quando informado CPF"),
    ("owner with CNPJ cannot be TAC", dict(prop=_prop("<CNPJ>%s</CNPJ>" % OUTRA, "2"), tp_transp="2"), "744",
     "deve ser ETC ou CTE"),
    ("carrier type without owner", dict(tp_transp="1"), "745", "não ser informado quando não estiver"),
    ("owner equal to the emitter", dict(prop=_prop("<CNPJ>%s</CNPJ>" % EMPRESA, "2"), tp_transp="1"), "740",
     "deve ser diferente do emitente"),
    ("no contracting party, CIOT or voucher payer", dict(ciot="", contratantes="", vale=DISP.replace(
        "<CNPJPg>%s</CNPJPg>" % EMPRESA, "")), "578", "Informações dos tomadores é obrigatória"),
    ("voucher without vehicle category", dict(vale=DISP.replace("<categCombVeic>07</categCombVeic>", "")), "731",
     "categoria de combinação veicular"),
    ("voucher supplier CNPJ", dict(vale=DISP.replace(IPEF, "11444777000162")), "732",
     "CNPJ do fornecedor do vale pedágio inválido"),
    ("voucher payer document", dict(vale=DISP.replace("<CNPJPg>%s" % EMPRESA, "<CNPJPg>11222333000182")),
     "734", "responsável pelo pagamento do vale pedágio inválido"),
    ("tractor without trailer", dict(tp_rod="03"), "523", "Pelo menos um reboque"),
    ("tractor with a trailer", dict(tp_rod="03", reboque=REBOQUE), "100", "Autorizado"),
    ("plate of six characters", dict(placa="AB1234"), "646", "Placa de veículo formato inválido"),
    ("plate of six characters abroad", dict(placa="AB1234", uf_fim="EX"), "100", "Autorizado"),
    ("CIOT party document", dict(ciot="<infCIOT><CIOT>123456789012</CIOT><CNPJ>11444777000162</CNPJ></infCIOT>"),
     "716", "responsável pela geração do CIOT inválido"),
    ("CIOT without its code", dict(ciot="<infCIOT><CNPJ>%s</CNPJ></infCIOT>" % OUTRA), "100", "Autorizado"),
    ("contracting party document", dict(contratantes="<infContratante><CPF>52998224726</CPF></infContratante>"),
     "717", "contratante do transporte inválido"),
    ("owner with contracting party not the emitter", dict(prop=_prop("<CPF>%s</CPF>" % CPF), tp_transp="2"),
     "741", "contratante deve ser igual ao emitente"),
    ("owner with the emitter as the only contracting party",
     dict(prop=_prop("<CPF>%s</CPF>" % CPF), tp_transp="2", contratantes=ONLY_EMITTER), "100", "Autorizado"),
    ("contracting party twice", dict(contratantes=ONLY_EMITTER * 2), "742",
     r"Contratante informado duplicado \[Contratante: %s\]" % EMPRESA),
    ("CT-e key older than six months", dict(ctes=[doc_key("57", OLD)]), "518",
     r"Chave de acesso do CTe muito antiga \[chCTe: [0-9]{44}\]"),
    ("CT-e key six months old", dict(ctes=[doc_key("57", LIMIT)]), "100", "Autorizado"),
    ("no predominant product", dict(prod=""), "725", "Grupo produto predominante"),
    ("full load without points", dict(prod=re.sub("<infLotacao>.*</infLotacao>", "", PROD)), "726",
     "carga lotação deve ser informado"),
    ("full load without NCM", dict(prod=PROD.replace("<NCM>87089990</NCM>", "")), "301",
     "NCM do produto predominante"),
    ("full load without payment", dict(pags=""), "302", "pagamento devem ser informadas para carga lotação"),
    ("two documents need no points, NCM or payment",
     dict(ctes=[doc_key("57"), doc_key("57", number=2)], prod="<prodPred><tpCarga>05</tpCarga>"
          "<xProd>PECAS</xProd></prodPred>", pags=""), "100", "Autorizado"),
    ("TAC without payment", dict(ctes=[doc_key("57"), doc_key("57", number=2)], pags="",
                                 prop=_prop("<CPF>%s</CPF>" % CPF, "1"), tp_transp="2",
                                 contratantes=ONLY_EMITTER), "303", "Dados Bancários e de pagamento"),
    ("TAC without CIOT", dict(ciot="", prop=_prop("<CPF>%s</CPF>" % CPF, "1"), tp_transp="2",
                              contratantes=ONLY_EMITTER), "304", "CIOT deve ser informado para TAC"),
    ("payer document", dict(pags=pag(doc="<CPF>52998224726</CPF>")), "727",
     "responsável pelo pagamento do frete inválido"),
    ("IPEF CNPJ", dict(pags=pag(banc="<CNPJIPEF>11444777000162</CNPJIPEF>")), "728",
     "instituição de pagamento eletrônico do frete inválido"),
    ("IPEF right", dict(pags=pag(banc="<CNPJIPEF>%s</CNPJIPEF>" % IPEF)), "100", "Autorizado"),
    ("components against the contract", dict(pags=pag(comps=(("04", "800.00"), ("01", "199.98")))), "746",
     "soma dos componentes"),
    ("components within a cent", dict(pags=pag(comps=(("04", "800.00"), ("01", "199.99")))), "100", "Autorizado"),
    ("instalments without term payment", dict(pags=pag(ind_pag="1", adiant="", prazos=())), "724",
     "pagamento a prazo deve ser informado"),
    ("cash with instalments", dict(pags=pag(ind_pag="0", adiant="")), "729",
     "pagamento a prazo não deve ser informado"),
    ("cash with advance", dict(pags=pag(ind_pag="0", prazos=())), "739", "adiantamento não pode ser informado"),
    ("cash payment", dict(pags=pag(ind_pag="0", adiant="", prazos=())), "100", "Autorizado"),
    ("instalments out of order", dict(pags=pag(prazos=(("001", 10, "450.00"), ("003", 40, "450.00")))), "735",
     r"Número da parcela inválido \[nParcela:003\]"),
    ("instalment before the emission", dict(pags=pag(prazos=(("001", -2, "450.00"), ("002", 40, "450.00")))),
     "736", r"menor que a data de emissão \[nParcela:001\]"),
    ("instalment before the previous", dict(pags=pag(prazos=(("001", 40, "450.00"), ("002", 10, "450.00")))),
     "737", r"menor que a data da parcela anterior \[nParcela: 002\]"),
    ("instalments against the contract", dict(pags=pag(prazos=(("001", 10, "450.00"), ("002", 40, "449.00")))),
     "738", "Somatório do valor das parcelas"),
    ("own cargo without carrier type needs no groups", dict(tp_emit="2", prod="", pags="", ciot="",
                                                            contratantes=""), "100", "Autorizado"),
]


@pytest.mark.parametrize("parts,code,pattern", [c[1:] for c in CASES], ids=[c[0] for c in CASES])
def test_road_rules(sim, pki, parts, code, pattern):
    manifest = Road(**parts).manifest()
    reply = sim.sinc(manifest.signed(pki))
    assert reply.cstat == code, reply.xmotivo
    assert re.search(pattern, reply.xmotivo), reply.xmotivo
    if code != "100":
        assert reply.ret.find("{%s}protMDFe" % NS) is None
        assert sim.consulta(manifest.key).cstat not in ("100", "101", "132")


@pytest.mark.parametrize("months,code", [(OLD, "519"), (LIMIT, "100")])
def test_nfe_key_age(sim, pki, months, code):
    reply = sim.sinc(Manifest(chNFe=doc_key("55", months)).signed(pki))
    assert reply.cstat == code, reply.xmotivo
    if code == "519":
        assert re.search(r"Chave de acesso da NFe informada muito antiga \[chNFe: [0-9]{44}\]", reply.xmotivo)


def test_without_road_rules_the_groups_are_not_demanded(start, pki):
    sim = start("--without-road-rules")
    old = Road(prod="", pags="", vale=DISP.replace("<categCombVeic>07</categCombVeic>", ""),
               ctes=[doc_key("57", OLD)])
    reply = sim.sinc(old.manifest().signed(pki))
    assert reply.cstat == "100", reply.xmotivo
    # the other rules still hold
    reply = sim.sinc(Manifest(nMDF="2", placa="XYZ9A87", qNFe="2").signed(pki))
    assert reply.cstat == "667", reply.xmotivo
