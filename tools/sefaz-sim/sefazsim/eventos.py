"""Rules of the events added to the manifest since the first layout: DF-e
inclusion (110115), payment of the transport operation (110116), the
contracting party's confirmation of the service (110117), change of the
payment (110118) and the closing by the owner of the traction vehicle
(110112 with indEncPorTerceiro), plus what they change in the cancellation
and the emitter's own closing (710, 715).

check(...) runs them against the approved manifest as the authorizer keeps
it and returns the first failure as (code, suffix), or None. The NF-e
register (675-677) and the emitter's enabling (203) are not simulated."""

from lxml import etree

from . import rodoviario
from .xmlutil import N, child_text

# Schema file of each detail (the file name and the root name differ for 110115).
SCHEMAS = {
    "110111": "evCancMDFe_v3.00.xsd",
    "110112": "evEncMDFe_v3.00.xsd",
    "110114": "evIncCondutorMDFe_v3.00.xsd",
    "110115": "evInclusaoDFeMDFe_v3.00.xsd",
    "110116": "evPagtoOperMDFe_v3.00.xsd",
    "110117": "evConfirmaServMDFe_v3.00.xsd",
    "110118": "evAlteracaoPagtoServMDFe_v3.00.xsd",
}

# Events whose author may be someone other than the emitter: checked with the manifest at hand.
OTHER_AUTHORS = {"110112", "110117"}

# Highest sequence of each type.
MAX_SEQ = {"110115": 99, "110116": 1, "110117": 99, "110118": 99}


def _doc(element):
    if element is None:
        return ""
    return child_text(element, "CNPJ") or child_text(element, "CPF")


def _inf(m):
    root = etree.fromstring(m["xml"].encode("utf-8"))
    return root if etree.QName(root).localname == "infMDFe" else root.find(".//" + N + "infMDFe")


def _cmun_uf(municipios, cmun, uf_code):
    """405/406-like problem of a municipality: 'unknown', 'state' or ''."""
    if cmun not in municipios:
        return "unknown"
    if cmun[:2] != uf_code:
        return "state"
    return ""


def included_nfes(m):
    return {k for ev in m.get("eventos", []) for k in ev.get("nfes", [])}


def blocks_emitter(m):
    """A manifest with carregamento posterior and no DF-e inclusion yet."""
    posterior = child_text(_inf(m), "ide/indCarregaPosterior") == "1"
    return posterior and not any(ev["tpEvento"] == "110115" for ev in m.get("eventos", []))


def check(tp, seq, author, detail, m, municipios, uf_codes, key_dv):
    """First failure of the event's rules as (code, suffix), or None."""
    d = lambda name: child_text(detail, name)  # noqa: E731
    inf = _inf(m)
    g = lambda path: child_text(inf, path)  # noqa: E731
    emitter = m["emit"].zfill(14)
    author = author.zfill(14) if len(author) > 11 else author
    road = m["modal"] == "1"
    rodo = inf.find(N + "infModal/" + N + "rodo")
    prop = rodo.find(N + "veicTracao/" + N + "prop") if rodo is not None else None
    owner = _doc(prop)
    owner = owner.zfill(14) if len(owner) > 11 else owner
    posterior = g("ide/indCarregaPosterior") == "1"
    incluiu = any(ev["tpEvento"] == "110115" for ev in m.get("eventos", []))
    by_uf = {v: k for k, v in uf_codes.items()}

    if tp in MAX_SEQ and not 1 <= seq <= MAX_SEQ[tp]:
        return 636, ""

    if tp == "110111":
        if posterior and incluiu:
            return 710, ""
        return None

    if tp == "110112":
        third = d("indEncPorTerceiro") == "1"
        if third and (author == emitter or author != owner):
            return 524, ""
        if not third and author != emitter:
            return (525, "") if author == owner else (632, "")
        if posterior and not incluiu and m["situacao"] == "autorizado":
            return 715, ""
        return None

    if tp not in MAX_SEQ:  # the driver inclusion keeps its own rules
        return None
    if m["situacao"] == "cancelado":
        return 218, ""
    if d("nProt") != m["nProt"]:
        return 222, ""

    if tp == "110115":
        if m["situacao"] == "encerrado":
            return 609, ""
        if not posterior:
            return 708, ""
        problem = _cmun_uf(municipios, d("cMunCarrega"), by_uf.get(m["UFIni"], ""))
        if problem:
            return (405, "") if problem == "unknown" else (456, "")
        seen = included_nfes(m)
        for doc in detail.findall(N + "infDoc"):
            problem = _cmun_uf(municipios, child_text(doc, "cMunDescarga"), by_uf.get(m["UFFim"], ""))
            if problem:
                return (406, "") if problem == "unknown" else (612, "")
            key = child_text(doc, "chNFe")
            if (not rodoviario.CHAVE.fullmatch(key) or key[20:22] != "55" or key[:2] not in uf_codes
                    or key_dv(key[:43]) != int(key[43])):
                return 709, " [Motivo: chave %s]" % key
            if key in seen:
                return 711, ""
            seen.add(key)
        return None

    if tp == "110116":
        if not road:
            return 722, ""
        if prop is None or child_text(prop, "tpProp") != "0":
            return 723, ""
        return rodoviario.check_payments(detail.findall(N + "infPag"), g("ide/dhEmi")[:10])

    if tp == "110117":
        if not road:
            return 747, ""
        antt = rodo.find(N + "infANTT") if rodo is not None else None
        parties = [_doc(c) for c in antt.findall(N + "infContratante")] if antt is not None else []
        parties = [p.zfill(14) if len(p) > 11 else p for p in parties]
        if author not in parties:
            return 748, ""
        return None

    if tp == "110118":
        if not road:
            return 749, ""
        return rodoviario.check_payments(detail.findall(N + "infPag"), g("ide/dhEmi")[:10])
    return None
