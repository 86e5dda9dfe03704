"""Distribution of documents to the interested parties (MDFeDistribuicaoDFe):
retDistDFeInt with gzip + Base64 docZip, ultNSU / maxNSU, 137 when nothing
is new, and only the documents in which the party is interested."""

import base64
import gzip

from lxml import etree

from conftest import EMPRESA, NS, OUTRA, Manifest, assert_schema_valid, close_detail, event_xml

PATH = "/WS/MDFeDistribuicaoDFe/MDFeDistribuicaoDFe.asmx"


def dist(cnpj, ult="0", nsu=None, tp_amb="2"):
    inner = ("<consNSU><NSU>%015d</NSU></consNSU>" % int(nsu) if nsu is not None
             else "<distNSU><ultNSU>%015d</ultNSU></distNSU>" % int(ult))
    return ('<distDFeInt xmlns="%s" versao="1.00"><tpAmb>%s</tpAmb><CNPJ>%s</CNPJ>%s</distDFeInt>'
            % (NS, tp_amb, cnpj, inner))


def documents(reply):
    """(NSU, schema, root element of the uncompressed document) of each docZip."""
    found = []
    for z in reply.ret.iterfind("{%s}loteDistDFeInt/{%s}docZip" % (NS, NS)):
        xml = gzip.decompress(base64.b64decode(z.text))
        root = etree.fromstring(xml)
        # each document is valid for the official schema it names
        assert_schema_valid(root)
        found.append((int(z.get("NSU")), z.get("schema"), root))
    return found


def with_download_party(xml):
    return xml.replace("</tot>", "</tot><autXML><CNPJ>%s</CNPJ></autXML>" % OUTRA)


def test_the_interested_party_receives_the_manifest_and_its_events(sim, pki):
    named = Manifest(nMDF="1", edit=with_download_party)
    prot = sim.sinc(named.signed(pki)).text("protMDFe/infProt/nProt")
    assert prot
    other = Manifest(nMDF="2", placa="XYZ9K87")
    assert sim.sinc(other.signed(pki)).cstat == "100"
    assert sim.evento(event_xml("110112", named.key, close_detail(prot))).cstat == "135"

    # the party named in autXML: the manifest and its closing, not the other manifest
    reply = sim.call("MDFeDistribuicaoDFe", dist(OUTRA), who="outra", path=PATH)
    assert reply.cstat == "138", reply.body
    docs = documents(reply)
    assert [d[1] for d in docs] == ["procMDFe_v3.00.xsd", "procEventoMDFe_v3.00.xsd"]
    assert docs[0][2].tag == "{%s}mdfeProc" % NS
    assert docs[0][2].findtext(".//{%s}protMDFe/{%s}infProt/{%s}nProt" % (NS, NS, NS)) == prot
    assert docs[1][2].tag == "{%s}procEventoMDFe" % NS
    assert reply.text("ultNSU") == "%015d" % docs[-1][0]
    assert int(reply.text("maxNSU")) == docs[-1][0]

    # nothing new after the last NSU: 137, the same ultNSU
    again = sim.call("MDFeDistribuicaoDFe", dist(OUTRA, ult=reply.text("ultNSU")), who="outra", path=PATH)
    assert again.cstat == "137"
    assert again.xmotivo == "Nenhum documento localizado"
    assert again.text("ultNSU") == reply.text("ultNSU")
    assert again.ret.find("{%s}loteDistDFeInt" % NS) is None

    # one NSU asked for
    one = sim.call("MDFeDistribuicaoDFe", dist(OUTRA, nsu=docs[0][0]), who="outra", path=PATH)
    assert [d[0] for d in documents(one)] == [docs[0][0]]

    # the emitter receives both of its manifests
    own = sim.call("MDFeDistribuicaoDFe", dist(EMPRESA), path=PATH)
    assert [d[1] for d in documents(own)].count("procMDFe_v3.00.xsd") == 2


def test_a_party_asks_only_for_itself(sim, pki):
    reply = sim.call("MDFeDistribuicaoDFe", dist(EMPRESA), who="outra", path=PATH)
    assert reply.cstat == "213"
    assert reply.ret.tag == "{%s}retDistDFeInt" % NS


def test_nothing_for_a_party_named_nowhere(sim, pki):
    assert sim.sinc(Manifest().signed(pki)).cstat == "100"
    reply = sim.call("MDFeDistribuicaoDFe", dist(OUTRA), who="outra", path=PATH)
    assert reply.cstat == "137"
    assert reply.text("ultNSU") == "%015d" % 0
