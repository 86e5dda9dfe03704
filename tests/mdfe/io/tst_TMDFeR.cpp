// Reader of the manifest: documents written by other programs (checked
// against an independent XPath reading of the same files), the reader's own
// rules, its errors, and the writer -> reader -> writer round trip.

#include <functional>
#include <memory>

#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <QFile>

#include "ModelosTeste.h"
#include "mdfe/io/TMDFeR.h"
#include "mdfe/io/TMDFeW.h"
#include "mdfe/model/TMDFe.h"
#include "mdfe/xml/EKarvoDFeException.h"
#include "mdfe/xml/TGerador.h"
#include "mdfe/xml/TLeitor.h"
#include "mdfe/xml/TTimeZoneConf.h"
#include "tests/mdfe/model/ModeloDeTeste.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

QString LerDados(const QString& relativo)
{
    // The path is the build-time data directory joined with the caller's relative path, for
    // example "amostras/mdfe-assinado-rodo-cte.xml" under that directory.
    QFile f(QStringLiteral(KARVO_TEST_DATA_DIR) + u"/"_s + relativo);
    // If the file cannot be opened, an empty string is returned instead of an exception. Callers
    // either assert that the text is non-empty or go on and fail at a later expectation.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // The bytes are decoded as UTF-8, so accented names such as the loading town in the signed
    // sample reach the reader intact.
    return QString::fromUtf8(f.readAll());
}

// Reads a text into a fresh model. Throws what the reader throws.
std::unique_ptr<TMDFe> Ler(const QString& xml)
{
    // The model lives on the heap, so the returned pointer stays valid after the local reader is
    // gone. The reader is built over *m and fills it in place. The text must be set through
    // Leitor() before LerXml runs, and every test in this file keeps that order.
    auto m = std::make_unique<TMDFe>();
    TMDFeR r(*m);
    r.Leitor().setArquivo(xml);
    r.LerXml();
    return m;
}

// An independent reading of a file: libxml2 and XPath over the real tree.
class TXPath
{
public:
    // The bytes are parsed with XML_PARSE_NONET, so nothing is fetched from the network. "doc.xml"
    // only names the buffer. When parsing fails, FDoc stays null, the context is never created and
    // Valido() reports false.
    explicit TXPath(const QByteArray& xml)
    {
        FDoc =
            xmlReadMemory(xml.constData(), static_cast<int>(xml.size()), "doc.xml", nullptr, XML_PARSE_NONET);
        if (!FDoc)
            return;
        FCtx = xmlXPathNewContext(FDoc);
        // XPath 1.0 has no default namespace, so an unprefixed name would only match elements
        // outside any namespace. For that reason every expression in this file uses the m: prefix
        // for manifest elements and ds: for the XML signature.
        xmlXPathRegisterNs(FCtx, BAD_CAST "m", BAD_CAST "http://www.portalfiscal.inf.br/mdfe");
        xmlXPathRegisterNs(FCtx, BAD_CAST "ds", BAD_CAST "http://www.w3.org/2000/09/xmldsig#");
    }
    // The context is released before the document it was created over. A null check guards each
    // pointer, because a failed parse leaves both pointers null.
    ~TXPath()
    {
        if (FCtx)
            xmlXPathFreeContext(FCtx);
        if (FDoc)
            xmlFreeDoc(FDoc);
    }
    // FCtx is set only after a successful parse, so checking it alone also covers the document.
    bool Valido() const { return FCtx != nullptr; }

    // Wrapping the expression in string() makes every evaluation return a string. That string is
    // the text of the first matching node in document order, or empty when nothing matches. For
    // example, "(//m:infMDFe)[1]/m:ide/m:cUF" becomes "string((//m:infMDFe)[1]/m:ide/m:cUF)".
    QString Texto(const QString& expr) const
    {
        const QByteArray e = (u"string("_s + expr + u")"_s).toUtf8();
        xmlXPathObject* o = xmlXPathEvalExpression(BAD_CAST e.constData(), FCtx);
        QString r;
        // Any result that is not a string, or has no buffer, leaves r empty, so a bad expression
        // reads the same as an absent element.
        if (o && o->type == XPATH_STRING && o->stringval)
            r = QString::fromUtf8(reinterpret_cast<const char*>(o->stringval));
        xmlXPathFreeObject(o);
        // Trimming removes the line breaks and indentation of the indented sample, so they do not
        // count as part of a field's value.
        return r.trimmed();
    }
    int Contar(const QString& expr) const
    {
        // count() always yields a number. Here that number is truncated to int, because the counts
        // compared against it are collection sizes.
        const QByteArray e = (u"count("_s + expr + u")"_s).toUtf8();
        xmlXPathObject* o = xmlXPathEvalExpression(BAD_CAST e.constData(), FCtx);
        // -1 is returned when evaluation gives no object at all, a value that count() itself never
        // produces.
        const int n = o ? static_cast<int>(o->floatval) : -1;
        xmlXPathFreeObject(o);
        return n;
    }

private:
    // FDoc owns the parsed tree. FCtx is bound to that tree, and the destructor frees both.
    xmlDoc* FDoc = nullptr;
    xmlXPathContext* FCtx = nullptr;
};

// Compares every field the reader knows with the XPath reading of the file.
class TConferencia
{
public:
    // The checker keeps only a reference to the XPath reading, so it must not outlive it. Each
    // check streams the XPath expression into the failure message, which lets a mismatch name its
    // field.
    explicit TConferencia(const TXPath& x) : X(x) {}

    void Txt(const QString& xp, const QString& atual) { EXPECT_EQ(atual, X.Texto(xp)) << qPrintable(xp); }
    // An absent element reads as empty text and is compared with 0.0. This means the reader must
    // leave a missing numeric field at zero. For example, a unit with no qtdRat of its own must
    // hold 0.0.
    void Num(const QString& xp, double atual)
    {
        const QString t = X.Texto(xp);
        EXPECT_DOUBLE_EQ(atual, t.isEmpty() ? 0.0 : t.toDouble()) << qPrintable(xp);
    }
    // An empty result must match an invalid QDateTime. Otherwise only the first 19 characters of
    // the file are compared (date, 'T', time), so an offset such as "-03:00" after the seconds is
    // ignored. The model's value is formatted in the same pattern before the comparison.
    void DataHora(const QString& xp, const QDateTime& atual)
    {
        const QString t = X.Texto(xp);
        if (t.isEmpty())
            EXPECT_FALSE(atual.isValid()) << qPrintable(xp);
        else
            EXPECT_EQ(atual.toString(u"yyyy-MM-dd'T'HH:mm:ss"_s), t.left(19)) << qPrintable(xp);
    }
    // An absent code must leave the model at the first entry of the enumeration's code table,
    // which is the reader's starting value. A present code must equal ParaCodigo of the value that
    // was read, so the comparison is made on the file's own code text.
    template <EnumeracaoMDFe E> void Enum(const QString& xp, E atual)
    {
        const QString t = X.Texto(xp);
        if (t.isEmpty())
            EXPECT_EQ(atual, TCodigosEnum<E>::Tabela.front().Valor) << qPrintable(xp);
        else
            EXPECT_EQ(ParaCodigo(atual), t) << qPrintable(xp);
    }
    // Any count mismatch fails even when every field compared by index matches, so extra or
    // missing items are caught.
    void Contagem(const QString& xp, int atual) { EXPECT_EQ(atual, X.Contar(xp)) << qPrintable(xp); }

    const TXPath& X;
};

// XPath positions start at 1, which is why item i of the collection is compared with node i + 1.
// Cargo units inside each transport unit are only counted, not compared field by field.
void ConferirUnidades(TConferencia& c, const QString& base,
                      const TColecao<TinfUnidTranspCollectionItem>& lista)
{
    c.Contagem(base + u"/m:infUnidTransp"_s, lista.Count());
    for (int i = 0; i < lista.Count(); ++i) {
        const QString p = base + u"/m:infUnidTransp["_s + QString::number(i + 1) + u"]"_s;
        const auto& ut = lista.Items(i);
        c.Enum(p + u"/m:tpUnidTransp"_s, ut.tpUnidTransp);
        c.Txt(p + u"/m:idUnidTransp"_s, ut.idUnidTransp);
        c.Num(p + u"/m:qtdRat"_s, ut.qtdRat);
        c.Contagem(p + u"/m:infUnidCarga"_s, ut.infUnidCarga.Count());
    }
}

// ConferirTudo walks every group the reader fills and checks each field against the XPath reading
// of the same file. Absent groups are compared with empty text, zero or the first enumerator, so
// one routine serves signed, processed and unsigned samples.
void ConferirTudo(const TMDFe& m, const TXPath& x)
{
    TConferencia c(x);
    // The parentheses apply [1] to the whole document-order set, so the first infMDFe is taken
    // whether the root is MDFe or mdfeProc. Without them, [1] would test each element's position
    // among its siblings.
    const QString inf = u"(//m:infMDFe)[1]"_s;
    c.Txt(inf + u"/@Id"_s, m.infMDFe.Id);
    c.Num(inf + u"/@versao"_s, m.infMDFe.versao);

    const QString ide = inf + u"/m:ide"_s;
    c.Num(ide + u"/m:cUF"_s, m.Ide.cUF);
    c.Enum(ide + u"/m:tpAmb"_s, m.Ide.tpAmb);
    c.Enum(ide + u"/m:tpEmit"_s, m.Ide.tpEmit);
    c.Enum(ide + u"/m:tpTransp"_s, m.Ide.tpTransp);
    c.Txt(ide + u"/m:mod"_s, m.Ide.modelo);
    c.Num(ide + u"/m:serie"_s, m.Ide.serie);
    c.Num(ide + u"/m:nMDF"_s, m.Ide.nMDF);
    c.Num(ide + u"/m:cMDF"_s, m.Ide.cMDF);
    c.Num(ide + u"/m:cDV"_s, m.Ide.cDV);
    c.Enum(ide + u"/m:modal"_s, m.Ide.modal);
    c.DataHora(ide + u"/m:dhEmi"_s, m.Ide.dhEmi);
    c.Enum(ide + u"/m:tpEmis"_s, m.Ide.tpEmis);
    c.Enum(ide + u"/m:procEmi"_s, m.Ide.procEmi);
    c.Txt(ide + u"/m:verProc"_s, m.Ide.verProc);
    c.Txt(ide + u"/m:UFIni"_s, m.Ide.UFIni);
    c.Txt(ide + u"/m:UFFim"_s, m.Ide.UFFim);
    c.DataHora(ide + u"/m:dhIniViagem"_s, m.Ide.dhIniViagem);
    // Only the exact text "1" counts as Sim. Absence or any other text must read as Não, matching
    // the CanalVerde cases further down.
    EXPECT_EQ(m.Ide.indCanalVerde,
              x.Texto(ide + u"/m:indCanalVerde"_s) == u"1"_s ? TIndicador::tiSim : TIndicador::tiNao);
    c.Contagem(ide + u"/m:infMunCarrega"_s, m.Ide.infMunCarrega.Count());
    for (int i = 0; i < m.Ide.infMunCarrega.Count(); ++i) {
        const QString p = ide + u"/m:infMunCarrega["_s + QString::number(i + 1) + u"]"_s;
        c.Num(p + u"/m:cMunCarrega"_s, m.Ide.infMunCarrega.Items(i).cMunCarrega);
        c.Txt(p + u"/m:xMunCarrega"_s, m.Ide.infMunCarrega.Items(i).xMunCarrega);
    }
    // Routes are checked one UF per percurso item, by position.
    c.Contagem(ide + u"/m:infPercurso"_s, m.Ide.infPercurso.Count());
    for (int i = 0; i < m.Ide.infPercurso.Count(); ++i)
        c.Txt(ide + u"/m:infPercurso["_s + QString::number(i + 1) + u"]/m:UFPer"_s,
              m.Ide.infPercurso.Items(i).UFPer);

    const QString emit = inf + u"/m:emit"_s;
    // The model keeps one CNPJCPF field while the file holds either CNPJ or CPF. concat() of both
    // yields whichever is present, or empty when neither is.
    c.Txt(u"concat("_s + emit + u"/m:CNPJ,"_s + emit + u"/m:CPF)"_s, m.emit.CNPJCPF);
    c.Txt(emit + u"/m:IE"_s, m.emit.IE);
    c.Txt(emit + u"/m:xNome"_s, m.emit.xNome);
    c.Txt(emit + u"/m:xFant"_s, m.emit.xFant);
    const QString end = emit + u"/m:enderEmit"_s;
    const TenderEmit& e = m.emit.enderEmit;
    c.Txt(end + u"/m:xLgr"_s, e.xLgr);
    c.Txt(end + u"/m:nro"_s, e.nro);
    c.Txt(end + u"/m:xCpl"_s, e.xCpl);
    c.Txt(end + u"/m:xBairro"_s, e.xBairro);
    c.Num(end + u"/m:cMun"_s, e.cMun);
    c.Txt(end + u"/m:xMun"_s, e.xMun);
    c.Num(end + u"/m:CEP"_s, e.CEP);
    c.Txt(end + u"/m:UF"_s, e.UF);
    c.Txt(end + u"/m:fone"_s, e.fone);
    c.Txt(end + u"/m:email"_s, e.email);

    // The road-modal fields are only present in road samples, and every sample listed below is
    // road.
    const QString rodo = inf + u"/m:infModal/m:rodo"_s;
    const Trodo& r = m.rodo;
    // RNTRC is compared twice because the reader must copy infANTT's RNTRC into rodo.RNTRC as
    // well. Both model fields must equal the single value in the file.
    c.Txt(rodo + u"/m:infANTT/m:RNTRC"_s, r.infANTT.RNTRC);
    c.Txt(rodo + u"/m:infANTT/m:RNTRC"_s, r.RNTRC);
    c.Contagem(rodo + u"/m:infANTT/m:valePed/m:disp"_s, r.infANTT.valePed.disp.Count());
    for (int i = 0; i < r.infANTT.valePed.disp.Count(); ++i) {
        const QString p = rodo + u"/m:infANTT/m:valePed/m:disp["_s + QString::number(i + 1) + u"]"_s;
        const auto& d = r.infANTT.valePed.disp.Items(i);
        c.Txt(p + u"/m:CNPJForn"_s, d.CNPJForn);
        // The payer of a toll voucher may be a company or a person. Both forms land in CNPJPg, as
        // ValePedagioPagoPorPessoaFisica checks directly.
        c.Txt(u"concat("_s + p + u"/m:CNPJPg,"_s + p + u"/m:CPFPg)"_s, d.CNPJPg);
        c.Txt(p + u"/m:nCompra"_s, d.nCompra);
        c.Num(p + u"/m:vValePed"_s, d.vValePed);
    }
    // The tractor's state comes after its owner group in the file. The last UF child under
    // veicTracao is the vehicle's, and the owner's UF sits one level deeper under prop.
    const QString vt = rodo + u"/m:veicTracao"_s;
    const TveicTracao& v = r.veicTracao;
    c.Txt(vt + u"/m:cInt"_s, v.cInt);
    c.Txt(vt + u"/m:placa"_s, v.placa);
    c.Txt(vt + u"/m:RENAVAM"_s, v.RENAVAM);
    c.Num(vt + u"/m:tara"_s, v.tara);
    c.Num(vt + u"/m:capKG"_s, v.capKG);
    c.Num(vt + u"/m:capM3"_s, v.capM3);
    c.Enum(vt + u"/m:tpRod"_s, v.tpRod);
    c.Enum(vt + u"/m:tpCar"_s, v.tpCar);
    c.Txt(vt + u"/m:UF"_s, v.UF);
    c.Contagem(vt + u"/m:condutor"_s, v.condutor.Count());
    for (int i = 0; i < v.condutor.Count(); ++i) {
        const QString p = vt + u"/m:condutor["_s + QString::number(i + 1) + u"]"_s;
        c.Txt(p + u"/m:xNome"_s, v.condutor.Items(i).xNome);
        c.Txt(p + u"/m:CPF"_s, v.condutor.Items(i).CPF);
    }
    // Trailers are compared by position, just like the other repeated groups.
    c.Contagem(rodo + u"/m:veicReboque"_s, r.veicReboque.Count());
    for (int i = 0; i < r.veicReboque.Count(); ++i) {
        const QString p = rodo + u"/m:veicReboque["_s + QString::number(i + 1) + u"]"_s;
        const auto& rb = r.veicReboque.Items(i);
        c.Txt(p + u"/m:cInt"_s, rb.cInt);
        c.Txt(p + u"/m:placa"_s, rb.placa);
        c.Txt(p + u"/m:RENAVAM"_s, rb.RENAVAM);
        c.Num(p + u"/m:tara"_s, rb.tara);
        c.Num(p + u"/m:capKG"_s, rb.capKG);
        c.Num(p + u"/m:capM3"_s, rb.capM3);
        c.Enum(p + u"/m:tpCar"_s, rb.tpCar);
        c.Txt(p + u"/m:UF"_s, rb.UF);
    }
    c.Txt(rodo + u"/m:codAgPorto"_s, r.codAgPorto);

    // Each unloading town holds its own CTe and NFe lists, so the loops nest. The index of the
    // inner document uses the town's path p as its base.
    const QString doc = inf + u"/m:infDoc/m:infMunDescarga"_s;
    c.Contagem(doc, m.infDoc.infMunDescarga.Count());
    for (int i = 0; i < m.infDoc.infMunDescarga.Count(); ++i) {
        const QString p = doc + u"["_s + QString::number(i + 1) + u"]"_s;
        const auto& mun = m.infDoc.infMunDescarga.Items(i);
        c.Num(p + u"/m:cMunDescarga"_s, mun.cMunDescarga);
        c.Txt(p + u"/m:xMunDescarga"_s, mun.xMunDescarga);
        c.Contagem(p + u"/m:infCTe"_s, mun.infCTe.Count());
        for (int j = 0; j < mun.infCTe.Count(); ++j) {
            const QString q = p + u"/m:infCTe["_s + QString::number(j + 1) + u"]"_s;
            c.Txt(q + u"/m:chCTe"_s, mun.infCTe.Items(j).chCTe);
            c.Txt(q + u"/m:SegCodBarra"_s, mun.infCTe.Items(j).SegCodBarra);
            c.Txt(q + u"/m:indReentrega"_s, mun.infCTe.Items(j).indReentrega);
            ConferirUnidades(c, q, mun.infCTe.Items(j).infUnidTransp);
        }
        c.Contagem(p + u"/m:infNFe"_s, mun.infNFe.Count());
        for (int j = 0; j < mun.infNFe.Count(); ++j) {
            const QString q = p + u"/m:infNFe["_s + QString::number(j + 1) + u"]"_s;
            c.Txt(q + u"/m:chNFe"_s, mun.infNFe.Items(j).chNFe);
            c.Txt(q + u"/m:SegCodBarra"_s, mun.infNFe.Items(j).SegCodBarra);
            ConferirUnidades(c, q, mun.infNFe.Items(j).infUnidTransp);
        }
        // Manifests carried inside another manifest are only counted here.
        c.Contagem(p + u"/m:infMDFeTransp"_s, mun.infMDFeTransp.Count());
    }

    // Each insurance item has its own responsible party, insurer, policy and list of endorsement
    // numbers. The endorsements are compared by position inside their item.
    c.Contagem(inf + u"/m:seg"_s, m.seg.Count());
    for (int i = 0; i < m.seg.Count(); ++i) {
        const QString p = inf + u"/m:seg["_s + QString::number(i + 1) + u"]"_s;
        const auto& s = m.seg.Items(i);
        c.Enum(p + u"/m:infResp/m:respSeg"_s, s.respSeg);
        c.Txt(u"concat("_s + p + u"/m:infResp/m:CNPJ,"_s + p + u"/m:infResp/m:CPF)"_s, s.CNPJCPF);
        c.Txt(p + u"/m:infSeg/m:xSeg"_s, s.xSeg);
        c.Txt(p + u"/m:infSeg/m:CNPJ"_s, s.CNPJ);
        c.Txt(p + u"/m:nApol"_s, s.nApol);
        c.Contagem(p + u"/m:nAver"_s, s.aver.Count());
        for (int j = 0; j < s.aver.Count(); ++j)
            c.Txt(p + u"/m:nAver["_s + QString::number(j + 1) + u"]"_s, s.aver.Items(j).nAver);
    }

    // Totals are numeric except cUnid, which is a unit code compared through its enumeration
    // table.
    const QString tot = inf + u"/m:tot"_s;
    c.Num(tot + u"/m:qCTe"_s, m.tot.qCTe);
    c.Num(tot + u"/m:qNFe"_s, m.tot.qNFe);
    c.Num(tot + u"/m:qMDFe"_s, m.tot.qMDFe);
    c.Num(tot + u"/m:vCarga"_s, m.tot.vCarga);
    c.Enum(tot + u"/m:cUnid"_s, m.tot.cUnid);
    c.Num(tot + u"/m:qCarga"_s, m.tot.qCarga);
    // Seals and authorized readers are only counted at this level.
    c.Contagem(inf + u"/m:lacres"_s, m.lacres.Count());
    c.Contagem(inf + u"/m:autXML"_s, m.autXML.Count());
    c.Txt(inf + u"/m:infAdic/m:infAdFisco"_s, m.infAdic.infAdFisco);
    c.Txt(inf + u"/m:infAdic/m:infCpl"_s, m.infAdic.infCpl);
    const QString resp = inf + u"/m:infRespTec"_s;
    c.Txt(resp + u"/m:CNPJ"_s, m.infRespTec.CNPJ);
    c.Txt(resp + u"/m:xContato"_s, m.infRespTec.xContato);
    c.Txt(resp + u"/m:email"_s, m.infRespTec.email);
    c.Txt(resp + u"/m:fone"_s, m.infRespTec.fone);

    // The supplementary data, the signature and the protocol sit outside infMDFe. They are found
    // with // wherever the sample places them. In a sample without them, every model field must
    // stay empty.
    c.Txt(u"//m:infMDFeSupl/m:qrCodMDFe"_s, m.infMDFeSupl.qrCodMDFe);
    c.Txt(u"//ds:Signature/ds:SignedInfo/ds:Reference/@URI"_s, m.signature.URI);
    c.Txt(u"//ds:DigestValue"_s, m.signature.DigestValue);
    c.Txt(u"//ds:SignatureValue"_s, m.signature.SignatureValue);
    c.Txt(u"//ds:X509Certificate"_s, m.signature.X509Certificate);

    // In samples that are not processed, protMDFe is absent. Each protocol field must then be
    // empty, zero, an invalid date or the first enumerator.
    const QString prot = u"//m:protMDFe/m:infProt"_s;
    c.Enum(prot + u"/m:tpAmb"_s, m.procMDFe.tpAmb);
    c.Txt(prot + u"/m:verAplic"_s, m.procMDFe.verAplic);
    c.Txt(prot + u"/m:chMDFe"_s, m.procMDFe.chMDFe);
    c.DataHora(prot + u"/m:dhRecbto"_s, m.procMDFe.dhRecbto);
    c.Txt(prot + u"/m:nProt"_s, m.procMDFe.nProt);
    c.Txt(prot + u"/m:digVal"_s, m.procMDFe.digVal);
    c.Num(prot + u"/m:cStat"_s, m.procMDFe.cStat);
    c.Txt(prot + u"/m:xMotivo"_s, m.procMDFe.xMotivo);
}

// Each parameter is a file name under amostras/ in the test data directory.
class Amostras : public ::testing::TestWithParam<const char*>
{
};

TEST_P(Amostras, CadaCampoConhecidoSaiComoNoArquivo)
{
    // Both assertions stop the test before comparing, so a missing or malformed file cannot pass
    // by matching empty against empty.
    const QString xml = LerDados(u"amostras/"_s + QString::fromUtf8(GetParam()));
    ASSERT_FALSE(xml.isEmpty());
    TXPath x(xml.toUtf8());
    ASSERT_TRUE(x.Valido());
    const auto m = Ler(xml);
    ConferirTudo(*m, x);
}

// The three files differ in signature, envelope, indentation and document type (CTe or NFe).
// Together they cover each layout of the root element that the reader accepts.
INSTANTIATE_TEST_SUITE_P(Arquivos, Amostras,
                         ::testing::Values("mdfe-assinado-rodo-cte.xml", "mdfeproc-indentado-rodo-nfe.xml",
                                           "mdfe-nao-assinado-rodo-nfe.xml"));

// A few values read straight from the files, so that the comparison above
// cannot pass by reading nothing on both sides.
TEST(AmostrasValores, ValoresConhecidosDosArquivos)
{
    // These literals come from the files themselves. The double comparisons are exact because the
    // reader parses the same decimal text the literal spells.
    const auto cte = Ler(LerDados(u"amostras/mdfe-assinado-rodo-cte.xml"_s));
    EXPECT_EQ(cte->Ide.infMunCarrega.Items(0).xMunCarrega, u"Bento Gonçalves"_s);
    EXPECT_EQ(cte->infDoc.infMunDescarga.Items(0).infCTe.Count(), 40);
    EXPECT_EQ(cte->rodo.infANTT.valePed.disp.Items(0).vValePed, 400.2);
    EXPECT_EQ(cte->rodo.veicTracao.UF, u"AC"_s);
    EXPECT_EQ(cte->tot.qCarga, 27110.8864);
    EXPECT_EQ(cte->seg.Items(0).aver.Items(0).nAver, u"0554103532"_s);
    EXPECT_EQ(
        cte->infMDFeSupl.qrCodMDFe,
        u"https://dfe-portal.svrs.rs.gov.br/mdfe/qrCode?chMDFe=43240186933033000100580010000045181240181540&tpAmb=1"_s);
    // This sample is signed but carries no protocol, so nProt must stay empty.
    EXPECT_TRUE(cte->procMDFe.nProt.isEmpty());

    const auto proc = Ler(LerDados(u"amostras/mdfeproc-indentado-rodo-nfe.xml"_s));
    EXPECT_EQ(proc->Ide.infMunCarrega.Count(), 12);
    EXPECT_EQ(proc->procMDFe.nProt, u"943250017424744"_s);
    EXPECT_EQ(proc->procMDFe.cStat, 100);
    EXPECT_EQ(proc->signature.URI, u"#MDFe43250509231544000139580010000050701307347338"_s);
    EXPECT_TRUE(proc->signature.SignatureValue.startsWith(u"nKq6X1iYJaShOp6"_s));

    const auto pr = Ler(LerDados(u"amostras/mdfe-nao-assinado-rodo-nfe.xml"_s));
    EXPECT_EQ(pr->rodo.veicReboque.Count(), 2);
    EXPECT_EQ(pr->Ide.cMDF, 43755);
    EXPECT_EQ(pr->infRespTec.fone, u"04431414900"_s);
}

// The body is wrapped in a namespaced MDFe root and an infMDFe with a fixed Id. versao defaults to
// "3.00"; passing "1.00" makes the reader use the old layout.
QString Documento(const QString& corpo, const QString& versao = u"3.00"_s)
{
    return u"<MDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\"><infMDFe Id=\"MDFe35190312345678000195580010000001231000000010\" versao=\""_s +
           versao + u"\">"_s + corpo + u"</infMDFe></MDFe>"_s;
}

// Layout 1.00 keeps RNTRC, CIOT and valePed directly under rodo and calls the tractor
// veicPrincipal. The reader must map veicPrincipal into veicTracao and this valePed into
// rodo.valePed, leaving infANTT's voucher list empty.
TEST(TMDFeR, Layout100ComVeicPrincipalEValePedagioAntigo)
{
    const auto m =
        Ler(Documento(u"<ide><cUF>35</cUF><tpTransp>1</tpTransp><indCanalVerde>1</indCanalVerde></ide>"
                      u"<infModal versaoModal=\"1.00\"><rodo><RNTRC>12345678</RNTRC><CIOT>123456789012</CIOT>"
                      u"<veicPrincipal><placa>ABC1234</placa><tara>5000</tara><prop><CPF>12345678909</"
                      u"CPF><RNTRC>99999999</RNTRC><UF>PR</UF></prop>"
                      u"<condutor><xNome>Fulano</xNome><CPF>12345678909</CPF></condutor><tpRod>01</"
                      u"tpRod><tpCar>02</tpCar><UF>SC</UF></veicPrincipal>"
                      u"<valePed><disp><CNPJForn>04088208000165</CNPJForn><CNPJPg>11222333000181</"
                      u"CNPJPg><nCompra>7</nCompra></disp></valePed>"
                      u"</rodo></infModal>"_s,
                      u"1.00"_s));
    EXPECT_EQ(m->infMDFe.versao, 1.0);
    EXPECT_EQ(m->rodo.veicTracao.placa, u"ABC1234"_s);
    EXPECT_EQ(m->rodo.veicTracao.tara, 5000);
    EXPECT_EQ(m->rodo.veicTracao.UF, u"SC"_s);
    EXPECT_EQ(m->rodo.veicTracao.prop.UF, u"PR"_s);
    EXPECT_EQ(m->rodo.veicTracao.condutor.Count(), 1);
    // The owner's RNTRC inside prop comes later in the text. It must not overwrite the carrier's
    // value read earlier.
    EXPECT_EQ(m->rodo.RNTRC, u"12345678"_s) << "the owner's RNTRC is never the carrier's";
    EXPECT_EQ(m->rodo.CIOT, u"123456789012"_s);
    ASSERT_EQ(m->rodo.valePed.disp.Count(), 1);
    EXPECT_EQ(m->rodo.valePed.disp.Items(0).CNPJPg, u"11222333000181"_s);
    EXPECT_EQ(m->rodo.infANTT.valePed.disp.Count(), 0);
    EXPECT_EQ(m->Ide.tpTransp, TTransportadorMDFe::ttNenhum) << "not a field of layout 1.00";
    // indCanalVerde is present with "1", yet Não is expected, so in layout 1.00 the reader leaves
    // this field at its starting value.
    EXPECT_EQ(m->Ide.indCanalVerde, TIndicador::tiNao);
}

// A UF appears both inside prop and after it. Each must reach its own field: vehicle SC with owner
// PR, and trailers MG and BA with only the second trailer's owner RJ. As the expectations show,
// tpProp codes "2" and "1" read as tpOutros and tpTACIndependente.
TEST(TMDFeR, EstadoDoVeiculoNaoEhODoProprietario)
{
    const auto m = Ler(Documento(
        u"<infModal versaoModal=\"3.00\"><rodo><infANTT><RNTRC>11111111</RNTRC></infANTT>"
        u"<veicTracao><placa>ABC1234</placa><tara>1</tara><prop><CNPJ>11444777000161</CNPJ><RNTRC>22222222</"
        u"RNTRC><xNome>Dono</xNome><IE>ISENTO</IE><UF>PR</UF><tpProp>2</tpProp></prop>"
        u"<tpRod>01</tpRod><tpCar>02</tpCar><UF>SC</UF></veicTracao>"
        u"<veicReboque><placa>REB0001</placa><tara>1</tara><capKG>2</capKG><tpCar>03</tpCar><UF>MG</UF></"
        u"veicReboque>"
        u"<veicReboque><placa>REB0002</placa><tara>1</tara><capKG>2</capKG><prop><CPF>12345678909</"
        u"CPF><RNTRC>33333333</RNTRC><xNome>Dona</xNome><IE>123</IE><UF>RJ</UF><tpProp>1</tpProp></"
        u"prop><tpCar>04</tpCar><UF>BA</UF></veicReboque>"
        u"<lacRodo><nLacre>A1</nLacre></lacRodo><lacRodo><nLacre>A2</nLacre></lacRodo></rodo></infModal>"_s));
    const TveicTracao& v = m->rodo.veicTracao;
    EXPECT_EQ(v.UF, u"SC"_s);
    EXPECT_EQ(v.prop.UF, u"PR"_s);
    EXPECT_EQ(v.prop.CNPJCPF, u"11444777000161"_s);
    EXPECT_EQ(v.prop.IE, u"ISENTO"_s);
    EXPECT_EQ(v.prop.tpProp, TpcteProp::tpOutros);
    EXPECT_EQ(m->rodo.RNTRC, u"11111111"_s);
    EXPECT_EQ(m->rodo.infANTT.RNTRC, u"11111111"_s);
    ASSERT_EQ(m->rodo.veicReboque.Count(), 2);
    EXPECT_EQ(m->rodo.veicReboque.Items(0).UF, u"MG"_s);
    // The first trailer has no prop group, so its owner's fields stay empty and nothing leaks from
    // the tractor's owner.
    EXPECT_TRUE(m->rodo.veicReboque.Items(0).prop.xNome.isEmpty());
    EXPECT_EQ(m->rodo.veicReboque.Items(1).UF, u"BA"_s);
    EXPECT_EQ(m->rodo.veicReboque.Items(1).prop.UF, u"RJ"_s);
    EXPECT_EQ(m->rodo.veicReboque.Items(1).prop.tpProp, TpcteProp::tpTACIndependente);
    ASSERT_EQ(m->rodo.lacRodo.Count(), 2);
    EXPECT_EQ(m->rodo.lacRodo.Items(1).nLacre, u"A2"_s);
}

// With the generator's indentation on, the text read back is written again
// (without indentation) exactly as the compact text: no field is lost to the
// line breaks, the vehicle states after an owner included.
TEST(TMDFeR, TextoIndentadoEhLidoComoOCompacto)
{
    // The time zone mode is process-wide state. It is set before writing so that every text
    // written in this test formats dates the same way.
    TTimeZoneConf::Instancia().setModoDeteccao(TTimeZoneModoDeteccao::tzPCN);
    TMDFe m;
    modelos::PreencherRodoviario(m);
    TMDFeW compacto(m);
    compacto.GerarXml();
    TMDFeW indentado(m);
    // Only the second writer indents. Both writers are filled from the same model, so their texts
    // can differ only in layout.
    indentado.Gerador().Opcoes.IdentarXML = true;
    indentado.GerarXml();
    // This assertion proves that indentation took effect, with CRLF line ends after tpCar. Without
    // it, the final comparison could pass by comparing compact text with compact text.
    ASSERT_TRUE(indentado.Gerador().ArquivoFormatoXML.contains(u"</tpCar>\r\n"_s));

    const auto lido = Ler(indentado.Gerador().ArquivoFormatoXML);
    EXPECT_EQ(lido->rodo.veicTracao.UF, u"SC"_s);
    EXPECT_EQ(lido->rodo.veicReboque.Items(0).UF, u"RS"_s);
    TMDFeW w(*lido);
    w.GerarXml();
    // Writing the re-read model without indentation must reproduce the compact text exactly. Any
    // field lost or changed by reading through line breaks would show up as a difference.
    EXPECT_EQ(w.Gerador().ArquivoFormatoXML, compacto.Gerador().ArquivoFormatoXML);
}

// qtdRat appears both inside infUnidCarga and directly in infUnidTransp. The reader must give each
// value to the level it belongs to: 1.5 and 2.5 to the cargo units and 4.0 to the first transport
// unit, not the last cargo value.
TEST(TMDFeR, QuantidadeRateadaDaUnidadeEDasCargas)
{
    const auto m = Ler(Documento(
        u"<infDoc><infMunDescarga><cMunDescarga>4314902</cMunDescarga><xMunDescarga>Porto "
        u"Alegre</xMunDescarga>"
        u"<infCTe><chCTe>1</chCTe><infUnidTransp><tpUnidTransp>2</tpUnidTransp><idUnidTransp>R1</"
        u"idUnidTransp>"
        u"<lacUnidTransp><nLacre>L1</nLacre></lacUnidTransp>"
        u"<infUnidCarga><tpUnidCarga>1</tpUnidCarga><idUnidCarga>C1</idUnidCarga><lacUnidCarga><nLacre>X</"
        u"nLacre></lacUnidCarga><qtdRat>1.50</qtdRat></infUnidCarga>"
        u"<infUnidCarga><tpUnidCarga>3</tpUnidCarga><idUnidCarga>C2</idUnidCarga><qtdRat>2.50</qtdRat></"
        u"infUnidCarga>"
        u"<qtdRat>4.00</qtdRat></infUnidTransp>"
        u"<infUnidTransp><tpUnidTransp>1</tpUnidTransp><idUnidTransp>T1</idUnidTransp>"
        u"<infUnidCarga><tpUnidCarga>4</tpUnidCarga><idUnidCarga>C3</idUnidCarga><qtdRat>7.25</qtdRat></"
        u"infUnidCarga></infUnidTransp>"
        u"<infUnidTransp><tpUnidTransp>6</tpUnidTransp><idUnidTransp>V1</idUnidTransp><qtdRat>0.12345</"
        u"qtdRat></infUnidTransp>"
        u"</infCTe></infMunDescarga></infDoc>"_s));
    const auto& uts = m->infDoc.infMunDescarga.Items(0).infCTe.Items(0).infUnidTransp;
    ASSERT_EQ(uts.Count(), 3);
    EXPECT_EQ(uts.Items(0).infUnidCarga.Items(0).qtdRat, 1.5);
    EXPECT_EQ(uts.Items(0).infUnidCarga.Items(1).qtdRat, 2.5);
    EXPECT_EQ(uts.Items(0).infUnidCarga.Items(1).tpUnidCarga, TpcnUnidCarga::ucPallet);
    EXPECT_EQ(uts.Items(0).qtdRat, 4.0);
    EXPECT_EQ(uts.Items(0).lacUnidTransp.Items(0).nLacre, u"L1"_s);
    EXPECT_EQ(uts.Items(0).infUnidCarga.Items(0).lacUnidCarga.Items(0).nLacre, u"X"_s);
    // The second transport unit has no qtdRat of its own. The 7.25 inside its cargo unit must not
    // climb up a level, so the unit stays at 0.0.
    EXPECT_EQ(uts.Items(1).qtdRat, 0.0) << "the only qtdRat is the cargo unit's";
    EXPECT_EQ(uts.Items(1).infUnidCarga.Items(0).qtdRat, 7.25);
    // 0.12345 read as 0.1235 shows that the transport unit's quantity is rounded to four decimals
    // on reading.
    EXPECT_EQ(uts.Items(2).qtdRat, 0.1235) << "four decimals";
    EXPECT_EQ(uts.Items(2).tpUnidTransp, TpcnUnidTransp::utVagao);
}

// Each case pairs an ide body and a layout version with the indicator expected after reading.
struct CasoCanalVerde
{
    // nome becomes the suffix of the gtest case name, so each case needs a distinct name made of
    // letters, digits or underscores.
    const char* nome;
    QString ide;
    QString versao;
    TIndicador esperado;
};

class CanalVerde : public ::testing::TestWithParam<CasoCanalVerde>
{
};

TEST_P(CanalVerde, SoUmExatoEhSim)
{
    const auto m = Ler(Documento(GetParam().ide, GetParam().versao));
    EXPECT_EQ(m->Ide.indCanalVerde, GetParam().esperado);
}

// The four cases cover "1", "0", an absent element and non-numeric text. Only the first reads as
// Sim.
INSTANTIATE_TEST_SUITE_P(
    Casos, CanalVerde,
    ::testing::Values(CasoCanalVerde{"um", u"<ide><indCanalVerde>1</indCanalVerde></ide>"_s, u"3.00"_s,
                                     TIndicador::tiSim},
                      CasoCanalVerde{"zero", u"<ide><indCanalVerde>0</indCanalVerde></ide>"_s, u"3.00"_s,
                                     TIndicador::tiNao},
                      CasoCanalVerde{"ausente", u"<ide><cUF>35</cUF></ide>"_s, u"3.00"_s, TIndicador::tiNao},
                      CasoCanalVerde{"outro", u"<ide><indCanalVerde>S</indCanalVerde></ide>"_s, u"3.00"_s,
                                     TIndicador::tiNao}),
    [](const auto& info) { return std::string(info.param.nome); });

// The CIOT holder's CPF must land in CNPJCPF, and the CIOT number must also be copied to
// rodo.CIOT. A voucher paid by a person, through CPFPg, must fill CNPJPg.
TEST(TMDFeR, ValePedagioPagoPorPessoaFisica)
{
    const auto m = Ler(Documento(
        u"<infModal versaoModal=\"3.00\"><rodo><infANTT><RNTRC>12345678</RNTRC>"
        u"<infCIOT><CIOT>123456789012</CIOT><CPF>12345678909</CPF></infCIOT>"
        u"<valePed><disp><CNPJForn>04088208000165</CNPJForn><CPFPg>12345678909</CPFPg><nCompra>1</"
        u"nCompra><vValePed>10.50</vValePed></disp></valePed>"
        u"<infContratante><CNPJ>06990590000123</CNPJ></infContratante></infANTT></rodo></infModal>"_s));
    const TinfANTT& antt = m->rodo.infANTT;
    ASSERT_EQ(antt.valePed.disp.Count(), 1);
    EXPECT_EQ(antt.valePed.disp.Items(0).CNPJPg, u"12345678909"_s);
    EXPECT_EQ(antt.valePed.disp.Items(0).vValePed, 10.5);
    EXPECT_EQ(antt.infCIOT.Items(0).CNPJCPF, u"12345678909"_s);
    EXPECT_EQ(m->rodo.CIOT, u"123456789012"_s);
    EXPECT_EQ(antt.infContratante.Items(0).CNPJCPF, u"06990590000123"_s);
}

// Both forms must give the same URL. The first writes '&' as an entity; the second wraps the URL
// in CDATA with a line break and spaces before it, so that whitespace must not reach the field.
TEST(TMDFeR, QRCodeEscapadoOuEmCData)
{
    const QString url =
        u"https://dfe-portal.svrs.rs.gov.br/mdfe/qrCode?chMDFe=35190312345678000195580010000001231000000010&tpAmb=2"_s;
    // An empty body yields a document whose infMDFe is empty. The replacement then inserts
    // infMDFeSupl right after it closes.
    const QString base = Documento(QString());
    QString escapado = base;
    escapado.replace(
        u"</infMDFe>"_s,
        u"</infMDFe><infMDFeSupl><qrCodMDFe>https://dfe-portal.svrs.rs.gov.br/mdfe/qrCode?chMDFe=35190312345678000195580010000001231000000010&amp;tpAmb=2</qrCodMDFe></infMDFeSupl>"_s);
    EXPECT_EQ(Ler(escapado)->infMDFeSupl.qrCodMDFe, url);
    QString cdata = base;
    cdata.replace(u"</infMDFe>"_s, u"</infMDFe><infMDFeSupl><qrCodMDFe>\n  <![CDATA["_s + url +
                                       u"]]></qrCodMDFe></infMDFeSupl>"_s);
    EXPECT_EQ(Ler(cdata)->infMDFeSupl.qrCodMDFe, url);
}

// mensagem is the exact exception text expected. idLido is the Id the model must hold after the
// failure.
struct CasoErro
{
    const char* nome;
    QString xml;
    QString mensagem;
    QString idLido;
};

class ErrosDoLeitor : public ::testing::TestWithParam<CasoErro>
{
};

// FAIL() returns from the test body, so when no exception is thrown the checks after the try block
// are skipped. When an exception is thrown, the model must hold only what was read before the
// attribute check stopped the reading.
TEST_P(ErrosDoLeitor, AtributosObrigatorios)
{
    TMDFe m;
    TMDFeR r(m);
    r.Leitor().setArquivo(GetParam().xml);
    try {
        r.LerXml();
        FAIL() << "no exception";
    } catch (const EKarvoDFeException& e) {
        EXPECT_EQ(e.Message(), GetParam().mensagem);
    }
    EXPECT_EQ(m.infMDFe.Id, GetParam().idLido);
    // cUF is still 0 because the attribute checks run before ide is read.
    EXPECT_EQ(m.Ide.cUF, 0) << "nothing else is read";
}

// The cases show that the Id text is stored before it is checked. "MDFe" without digits is kept
// and still raises the Id error, and a missing or non-numeric versao fails after the Id was read.
// An empty text and a document without infMDFe both fail on Id with Id empty.
INSTANTIATE_TEST_SUITE_P(
    Casos, ErrosDoLeitor,
    ::testing::Values(
        CasoErro{"semInfMDFe", u"<MDFe><ide><cUF>35</cUF></ide></MDFe>"_s, u"Não encontrei o atributo: Id"_s,
                 QString()},
        CasoErro{"idSemDigitos",
                 u"<MDFe><infMDFe Id=\"MDFe\" versao=\"3.00\"><ide><cUF>35</cUF></ide></infMDFe></MDFe>"_s,
                 u"Não encontrei o atributo: Id"_s, u"MDFe"_s},
        CasoErro{"semVersao", u"<MDFe><infMDFe Id=\"MDFe3519\"><ide><cUF>35</cUF></ide></infMDFe></MDFe>"_s,
                 u"Não encontrei o atributo: versao"_s, u"MDFe3519"_s},
        CasoErro{"versaoNaoNumerica",
                 u"<MDFe><infMDFe Id=\"MDFe3519\" versao=\"x\"><ide><cUF>35</cUF></ide></infMDFe></MDFe>"_s,
                 u"Não encontrei o atributo: versao"_s, u"MDFe3519"_s},
        CasoErro{"textoVazio", QString(), u"Não encontrei o atributo: Id"_s, QString()}),
    [](const auto& info) { return std::string(info.param.nome); });

// An impossible calendar date in dhEmi must raise the reader's exception. cUF and nMDF, read
// before it, stay in the model, so a failed reading keeps what it had already filled.
TEST(TMDFeR, DataImpossivelInterrompeALeituraMantendoOQueFoiLido)
{
    TMDFe m;
    TMDFeR r(m);
    r.Leitor().setArquivo(
        Documento(u"<ide><cUF>35</cUF><nMDF>12</nMDF><dhEmi>2019-02-30T10:00:00-03:00</dhEmi></ide>"_s));
    EXPECT_THROW(r.LerXml(), EKarvoDFeException);
    EXPECT_EQ(m.Ide.cUF, 35);
    EXPECT_EQ(m.Ide.nMDF, 12);
}

// Cut anywhere, a manifest is read as far as it goes: the reader either
// returns or raises its own error, and never crashes.
TEST(TMDFeR, TextoTruncadoNaoDerrubaOLeitor)
{
    // Setting nProt makes the writer emit the processed envelope, so the cuts also fall inside the
    // protocol part. The time zone mode is set first for the same reason as in the indented test.
    TTimeZoneConf::Instancia().setModoDeteccao(TTimeZoneModoDeteccao::tzPCN);
    TMDFe m;
    modelos::PreencherRodoviario(m);
    m.procMDFe.nProt = u"1"_s;
    TMDFeW w(m);
    w.GerarXml();
    const QString xml = w.Gerador().ArquivoFormatoXML;
    int lidos = 0;
    // Cuts start at 0, so the first attempt reads an empty text, then advance by 37 characters. A
    // 1000-character text gives 28 attempts, cutting at 0, 37 and so on up to 999.
    for (qsizetype corte = 0; corte < xml.size(); corte += 37) {
        TMDFe destino;
        TMDFeR r(destino);
        r.Leitor().setArquivo(xml.left(corte));
        // Only the reader's own exception is caught. Any other exception escapes and fails the
        // test.
        try {
            r.LerXml();
            ++lidos;
        } catch (const EKarvoDFeException&) {
        }
    }
    // At least one cut must read without error, so the loop cannot pass merely because every
    // attempt threw.
    EXPECT_GT(lidos, 0);
}

TEST(TMDFeR, GruposAusentesDeixamValoresIniciais)
{
    // Modal code 9 has no entry in the table and reads as the first enumerator. Groups absent from
    // the body leave their defaults: empty name, no unloading towns, unit uM3 and no protocol.
    const auto m = Ler(Documento(u"<ide><cUF>35</cUF><modal>9</modal></ide>"_s));
    EXPECT_EQ(m->Ide.cUF, 35);
    EXPECT_EQ(m->Ide.modal, TModalMDFe::moRodoviario) << "unknown code reads as the first enumerator";
    EXPECT_TRUE(m->emit.xNome.isEmpty());
    EXPECT_EQ(m->infDoc.infMunDescarga.Count(), 0);
    EXPECT_EQ(m->tot.cUnid, TUnidMed::uM3);
    EXPECT_TRUE(m->procMDFe.nProt.isEmpty());
}

// Model -> XML -> model -> XML gives the same text.
class IdaEVolta : public ::testing::TestWithParam<std::pair<const char*, void (*)(TMDFe&)>>
{
protected:
    // The time zone mode persists between tests, so each case sets it before writing.
    void SetUp() override { TTimeZoneConf::Instancia().setModoDeteccao(TTimeZoneModoDeteccao::tzPCN); }
};

// Layout100 sets version 1.0 and fills the fields that layout keeps directly under rodo, so the
// writer emits the old elements for the round trip.
void Layout100(TMDFe& m)
{
    modelos::PreencherRodoviario(m);
    m.infMDFe.versao = 1.0;
    m.rodo.RNTRC = u"12345678"_s;
    m.rodo.CIOT = u"123456789012"_s;
    auto& disp = m.rodo.valePed.disp.Add();
    disp.CNPJForn = u"04088208000165"_s;
    disp.CNPJPg = u"11222333000181"_s;
    disp.nCompra = u"5"_s;
}

// Processado fills the signature and protocol fields, so the writer wraps the manifest in the
// processed envelope. dhRecbto is built without an explicit zone.
void Processado(TMDFe& m)
{
    modelos::PreencherRodoviario(m);
    m.signature.DigestValue = u"ZGln"_s;
    m.signature.SignatureValue = u"c2ln"_s;
    m.signature.X509Certificate = u"Y2VydA=="_s;
    m.procMDFe.nProt = u"935250000012345"_s;
    m.procMDFe.tpAmb = TpcnTipoAmbiente::taHomologacao;
    m.procMDFe.verAplic = u"SVRS2025"_s;
    m.procMDFe.chMDFe = u"35250511222333000181580010000043211123456780"_s;
    m.procMDFe.dhRecbto = QDateTime(QDate(2025, 5, 20), QTime(8, 31, 2));
    m.procMDFe.digVal = u"ZGln"_s;
    m.procMDFe.cStat = 100;
    m.procMDFe.xMotivo = u"Autorizado o uso do MDF-e"_s;
}

// Contingencia takes the aerial model and switches to contingency emission with the green-channel
// indicator on, so both codes go through writing and reading.
void Contingencia(TMDFe& m)
{
    modelos::PreencherAereo(m);
    m.Ide.tpEmis = TpcnTipoEmissao::teContingencia;
    m.Ide.indCanalVerde = TIndicador::tiSim;
}

// The original model is written, the text is read into a new model, and that model is written
// again. The second text must equal the first.
TEST_P(IdaEVolta, MesmoTexto)
{
    TMDFe original;
    GetParam().second(original);
    TMDFeW w1(original);
    w1.GerarXml();
    const QString primeiro = w1.Gerador().ArquivoFormatoXML;

    const auto lido = Ler(primeiro);
    TMDFeW w2(*lido);
    w2.GerarXml();
    EXPECT_EQ(w2.Gerador().ArquivoFormatoXML, primeiro);
    // Id and QR code are also compared on the models themselves, not only through the written
    // text.
    EXPECT_EQ(lido->infMDFe.Id, original.infMDFe.Id);
    EXPECT_EQ(lido->infMDFeSupl.qrCodMDFe, original.infMDFeSupl.qrCodMDFe);
}

// Each case name comes from the first member of the pair, so the names must stay unique.
INSTANTIATE_TEST_SUITE_P(
    Modelos, IdaEVolta,
    ::testing::Values(std::pair{"rodoviario", &modelos::PreencherRodoviario},
                      std::pair{"cargaPropria", &modelos::PreencherRodoviarioCargaPropria},
                      std::pair{"TAC", &modelos::PreencherRodoviarioTAC},
                      std::pair{"aereo", &modelos::PreencherAereo},
                      std::pair{"aquaviario", &modelos::PreencherAquaviario},
                      std::pair{"ferroviario", &modelos::PreencherFerroviario},
                      std::pair{"layout100", &Layout100}, std::pair{"processadoEAssinado", &Processado},
                      std::pair{"contingencia", &Contingencia}),
    [](const auto& info) { return std::string(info.param.first); });

// The ANTT groups and the predominant product read back field for field: the
// models fill them the way the writer writes them (digits only, no padding).
class GruposDaANTT : public ::testing::TestWithParam<std::pair<const char*, void (*)(TMDFe&)>>
{
protected:
    void SetUp() override { TTimeZoneConf::Instancia().setModoDeteccao(TTimeZoneModoDeteccao::tzPCN); }
};

// Diferencas returns the names of the fields that differ under the given prefix, so an empty list
// means the group came back equal. Only the CIOT number is compared in each infCIOT item.
TEST_P(GruposDaANTT, VoltamCampoACampo)
{
    using modelo_de_teste::Diferencas;
    TMDFe original;
    GetParam().second(original);
    // The indicator is set to Sim before writing and checked after reading, so it must survive a
    // round trip that the models alone would not exercise.
    original.Ide.indCarregaPosterior = TIndicador::tiSim;
    TMDFeW w(original);
    // The writer's alerts are joined into the failure message, so a rejected model explains itself
    // before anything is read.
    ASSERT_TRUE(w.GerarXml()) << qPrintable(w.Gerador().ListaDeAlertas.join(u'\n'));
    const auto lido = Ler(w.Gerador().ArquivoFormatoXML);

    const TinfANTT& a = original.rodo.infANTT;
    const TinfANTT& b = lido->rodo.infANTT;
    EXPECT_EQ(Diferencas(original.prodPred, lido->prodPred, u"prodPred"_s), QStringList());
    ASSERT_EQ(b.infPag.Count(), a.infPag.Count());
    for (int i = 0; i < a.infPag.Count(); ++i)
        EXPECT_EQ(Diferencas(a.infPag[i], b.infPag[i], u"infPag"_s), QStringList()) << i;
    ASSERT_EQ(b.infContratante.Count(), a.infContratante.Count());
    for (int i = 0; i < a.infContratante.Count(); ++i)
        EXPECT_EQ(Diferencas(a.infContratante[i], b.infContratante[i], u"infContratante"_s), QStringList())
            << i;
    EXPECT_EQ(Diferencas(a.valePed, b.valePed, u"valePed"_s), QStringList());
    ASSERT_EQ(b.infCIOT.Count(), a.infCIOT.Count());
    for (int i = 0; i < a.infCIOT.Count(); ++i)
        EXPECT_EQ(b.infCIOT[i].CIOT, a.infCIOT[i].CIOT);
    EXPECT_EQ(lido->Ide.indCarregaPosterior, TIndicador::tiSim);
}

INSTANTIATE_TEST_SUITE_P(Modelos, GruposDaANTT,
                         ::testing::Values(std::pair{"rodoviario", &modelos::PreencherRodoviario},
                                           std::pair{"TAC", &modelos::PreencherRodoviarioTAC}),
                         [](const auto& info) { return std::string(info.param.first); });

// The bank CNPJ inside infBanc comes after idEstrangeiro. It must not fill the responsible party's
// CNPJCPF, which stays empty. The root has no namespace declaration and versao comes before Id,
// and the document is still read.
TEST(TMDFeR, PagamentoNaoConfundeCNPJDaInstituicaoComODoResponsavel)
{
    TMDFe m;
    TMDFeR r(m);
    r.Leitor().setArquivo(
        u"<MDFe><infMDFe versao=\"3.00\" Id=\"MDFe35250511222333000181580010000043211123456780\">"
        u"<infModal versaoModal=\"3.00\"><rodo><infANTT><infPag><idEstrangeiro>EXT-1</idEstrangeiro>"
        u"<Comp><tpComp>99</tpComp><vComp>1.50</vComp><xComp>TAXA</xComp></Comp><vContrato>1.50</vContrato>"
        u"<indPag>0</indPag><infBanc><CNPJIPEF>04088208000165</CNPJIPEF></infBanc></infPag></infANTT>"
        u"<veicTracao><placa>ABC1D23</placa></veicTracao></rodo></infModal></infMDFe></MDFe>"_s);
    r.LerXml();
    ASSERT_EQ(m.rodo.infANTT.infPag.Count(), 1);
    const TinfPagCollectionItem& pag = m.rodo.infANTT.infPag[0];
    EXPECT_TRUE(pag.CNPJCPF.isEmpty());
    EXPECT_EQ(pag.idEstrangeiro, u"EXT-1"_s);
    EXPECT_EQ(pag.infBanc.CNPJIPEF, u"04088208000165"_s);
    ASSERT_EQ(pag.Comp.Count(), 1);
    // Component code "99" reads as tcpOutros. The absent tpAntecip and indAltoDesemp keep
    // tanNenhum and Não.
    EXPECT_EQ(pag.Comp[0].tpComp, TTipoCompMDFe::tcpOutros);
    EXPECT_EQ(pag.Comp[0].xComp, u"TAXA"_s);
    EXPECT_EQ(pag.tpAntecip, TTipoAntecipMDFe::tanNenhum);
    EXPECT_EQ(pag.indAltoDesemp, TIndicador::tiNao);
}

// Voucher type "02" reads as tvpNenhum, the same as an absent type. The absent vehicle category
// stays ccvNenhuma.
TEST(TMDFeR, TipoDeValePedagioExtintoLidoComoNaoInformado)
{
    TMDFe m;
    TMDFeR r(m);
    r.Leitor().setArquivo(
        u"<MDFe><infMDFe versao=\"3.00\" Id=\"MDFe35250511222333000181580010000043211123456780\">"
        u"<infModal versaoModal=\"3.00\"><rodo><infANTT><valePed><disp><CNPJForn>04088208000165</CNPJForn>"
        u"<vValePed>1.00</vValePed><tpValePed>02</tpValePed></disp></valePed></infANTT></rodo></infModal>"
        u"</infMDFe></MDFe>"_s);
    r.LerXml();
    ASSERT_EQ(m.rodo.infANTT.valePed.disp.Count(), 1);
    EXPECT_EQ(m.rodo.infANTT.valePed.disp[0].tpValePed, TTipoValePedMDFe::tvpNenhum);
    EXPECT_EQ(m.rodo.infANTT.valePed.categCombVeic, TCategCombVeicMDFe::ccvNenhuma);
}

TEST(TMDFeR, ManifestoProcessadoLidoVoltaAEnvelopar)
{
    TTimeZoneConf::Instancia().setModoDeteccao(TTimeZoneModoDeteccao::tzPCN);
    // The processed, indented sample is read and must come back with a protocol number, so the
    // writer has a protocol to wrap.
    const auto m = Ler(LerDados(u"amostras/mdfeproc-indentado-rodo-nfe.xml"_s));
    ASSERT_FALSE(m->procMDFe.nProt.isEmpty());
    TMDFeW w(*m);
    w.GerarXml();
    const QString xml = w.Gerador().ArquivoFormatoXML;
    // The rewritten text must open with the processed envelope at version 3.00 and keep the
    // original protocol number.
    EXPECT_TRUE(xml.startsWith(u"<mdfeProc versao=\"3.00\""_s));
    EXPECT_TRUE(xml.contains(u"<nProt>943250017424744</nProt>"_s));
    // The sample's key was edited by hand; the writer recomputes it from the fields.
    EXPECT_TRUE(xml.contains(u"<Reference URI=\"#"_s + m->infMDFe.Id + u"\">"_s));
    // The text must end by closing the protocol and then the envelope.
    EXPECT_TRUE(xml.endsWith(u"</protMDFe></mdfeProc>"_s));
}

} // namespace
