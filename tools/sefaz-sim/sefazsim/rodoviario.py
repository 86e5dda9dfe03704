"""Business rules of a manifest that need no register: the road-modal groups
of the ANTT (carrier type, contracting parties, toll vouchers, predominant
product, full load, freight payment), the vehicle composition and plates,
and the age of the listed keys.

check(inf, now) runs them in the authorizer's order and returns the first
failure as (code, suffix), or None. The checks that need the ANTT or the
national vehicle register (RNTRC 681-688, 733, 521, 522) are not made; "TAC"
is taken from the document (carrier type TAC, or an owner of the traction
vehicle of the TAC kinds), as the application itself does."""

import re
from decimal import Decimal, InvalidOperation

from .store import BRT
from .xmlutil import N, child_text

PLACA = re.compile(r"[A-Z0-9]{7}")
# An access key: its issuer's CNPJ (positions 7-20) may hold letters.
CHAVE = re.compile(r"[0-9]{6}[A-Z0-9]{12}[0-9]{26}")
# The authorizer's tolerance for the payment sums (R$ 0,01).
TOLERANCIA = Decimal("0.01")


def _cnpj_ok(doc):
    from .services import cnpj_ok
    return cnpj_ok(doc)


def _cpf_ok(doc):
    from .services import cpf_ok
    return cpf_ok(doc)


def _doc_ok(doc):
    return _cnpj_ok(doc) if len(doc) == 14 else _cpf_ok(doc)


def _doc(element):
    """CNPJ or CPF of a party group, "" when neither is there."""
    return child_text(element, "CNPJ") or child_text(element, "CPF")


def _dec(text):
    try:
        return Decimal(text or "0")
    except InvalidOperation:
        return Decimal(0)


def _all(element, path):
    return element.findall("/".join(N + p for p in path.split("/")))


def _key_age(key, now):
    """Months between the key's year and month and the reference month."""
    today = now.astimezone(BRT)
    return (today.year * 12 + today.month) - ((2000 + int(key[2:4])) * 12 + int(key[4:6]))


def check(inf, now):
    g = lambda path: child_text(inf, path)  # noqa: E731
    rodo = inf.find(N + "infModal/" + N + "rodo")
    road = g("ide/modal") == "1" and rodo is not None
    emit = g("emit/CNPJ") or g("emit/CPF")
    tp_emit, tp_transp = g("ide/tpEmit"), g("ide/tpTransp")

    antt = rodo.find(N + "infANTT") if road else None
    tracao = rodo.find(N + "veicTracao") if road else None
    prop = tracao.find(N + "prop") if tracao is not None else None
    contratantes = _all(antt, "infContratante") if antt is not None else []
    ciots = _all(antt, "infCIOT") if antt is not None else []
    vale = antt.find(N + "valePed") if antt is not None else None
    disps = _all(vale, "disp") if vale is not None else []
    pags = _all(antt, "infPag") if antt is not None else []

    if road:
        # Carrier type against the owner of the traction vehicle.
        owner = _doc(prop) if prop is not None else ""
        if prop is not None and len(owner) == 11 and tp_transp != "2":
            return 743, ""
        if prop is not None and len(owner) == 14 and tp_transp in ("", "2"):
            return 744, ""
        if prop is None and tp_transp:
            return 745, ""
        if prop is not None and owner == emit:
            return 740, ""

    # R: the manifests the ANTT groups are demanded of.
    r = road and (tp_emit in ("1", "3") or (tp_emit == "2" and tp_transp != ""))

    if r:
        payers = [d for d in disps if child_text(d, "CNPJPg") or child_text(d, "CPFPg")]
        if not contratantes and not ciots and not payers:
            return 578, ""

    if road and vale is not None:
        if not g("infModal/rodo/infANTT/valePed/categCombVeic"):
            return 731, ""
        for d in disps:
            if not _cnpj_ok(child_text(d, "CNPJForn")):
                return 732, ""
            payer = child_text(d, "CNPJPg") or child_text(d, "CPFPg")
            if payer and not _doc_ok(payer):
                return 734, ""

    if road:
        # Vehicle composition and plates.
        if tracao is not None and child_text(tracao, "tpRod") == "03" and rodo.find(N + "veicReboque") is None:
            return 523, ""
        if "EX" not in (g("ide/UFIni"), g("ide/UFFim")):
            plates = [child_text(tracao, "placa")] if tracao is not None else []
            plates += [child_text(v, "placa") for v in _all(rodo, "veicReboque")]
            if any(not PLACA.fullmatch(p) for p in plates):
                return 646, ""

        # Actors.
        for c in ciots:
            if not _doc_ok(_doc(c)):
                return 716, ""
        for c in contratantes:
            if _doc(c) and not _doc_ok(_doc(c)):
                return 717, ""
        if prop is not None and (len(contratantes) != 1 or _doc(contratantes[0]) != emit):
            return 741, ""
        seen = set()
        for c in contratantes:
            ident = _doc(c) or child_text(c, "idEstrangeiro")
            if ident in seen:
                return 742, " [Contratante: %s]" % ident
            seen.add(ident)

    # Listed documents: keys older than six months.
    for tag, key_tag, code in (("infCTe", "chCTe", 518), ("infNFe", "chNFe", 519), ("infMDFeTransp", "chMDFe", 520)):
        for doc in inf.iter(N + tag):
            key = child_text(doc, key_tag)
            if CHAVE.fullmatch(key) and _key_age(key, now) > 6:
                return code, " [%s: %s]" % (key_tag, key)

    if not r:
        return None

    # "MDF-e integrado": predominant product, full load, payment.
    n = sum(1 for tag in ("infCTe", "infNFe", "infMDFeTransp") for _ in inf.iter(N + tag))
    pred = inf.find(N + "prodPred")
    if pred is None:
        return 725, ""
    if n == 1:
        if pred.find(N + "infLotacao") is None:
            return 726, ""
        if not child_text(pred, "NCM"):
            return 301, ""
        if not pags:
            return 302, ""
    tac = tp_transp == "2" or (prop is not None and child_text(prop, "tpProp") in ("0", "1"))
    if tac and not pags:
        return 303, ""
    if tac and not ciots:
        return 304, ""

    return check_payments(pags, g("ide/dhEmi")[:10])


def check_payments(pags, dh_emi):
    """The rules of the freight payments (infPag) of a manifest or of a payment
    event; dh_emi is the manifest's issue date (yyyy-mm-dd)."""
    for pag in pags:
        doc = _doc(pag)
        if doc and not _doc_ok(doc):
            return 727, ""
        ipef = child_text(pag, "infBanc/CNPJIPEF")
        if ipef and not _cnpj_ok(ipef):
            return 728, ""
        contrato = _dec(child_text(pag, "vContrato"))
        soma = sum((_dec(child_text(c, "vComp")) for c in _all(pag, "Comp")), Decimal(0))
        if abs(soma - contrato) > TOLERANCIA:
            return 746, ""
        prazos = _all(pag, "infPrazo")
        a_prazo = child_text(pag, "indPag") == "1"
        adiant = child_text(pag, "vAdiant")
        if a_prazo and not prazos:
            return 724, ""
        if not a_prazo and prazos:
            return 729, ""
        if not a_prazo and adiant:
            return 739, ""
        anterior = ""
        for i, p in enumerate(prazos, start=1):
            numero = child_text(p, "nParcela")
            if numero != "%03d" % i:
                return 735, " [nParcela:%s]" % numero
            venc = child_text(p, "dVenc")
            if venc < dh_emi:
                return 736, " [nParcela:%s]" % numero
            if anterior and venc < anterior:
                return 737, " [nParcela: %s]" % numero
            anterior = venc
        if a_prazo:
            parcelas = sum((_dec(child_text(p, "vParcela")) for p in prazos), Decimal(0))
            if abs(parcelas + _dec(adiant) - contrato) > TOLERANCIA:
                return 738, ""
    return None
