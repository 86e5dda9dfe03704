// Manifests of the four modals, filled as carriers fill them, are valid for
// the official schemas once signed (xmlsec1 signs with a test certificate);
// the modal content is validated against its own schema. libxml2 and the
// xmllint command both judge. The signed text read back and written again
// keeps a signature that xmlsec1 verifies.

#include "Conformidade.h"
#include "ModelosTeste.h"
#include "mdfe/io/TMDFeR.h"
#include "mdfe/io/TMDFeW.h"
#include "mdfe/io/TSignatureW.h"
#include "mdfe/model/TMDFe.h"
#include "mdfe/xml/ChaveAcesso.h"
#include "mdfe/xml/TGerador.h"
#include "mdfe/xml/TLeitor.h"
#include "mdfe/xml/TTimeZoneConf.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace conformidade;

namespace {

struct CasoModal
{
    const char* nome;
    void (*preencher)(TMDFe&);
    const char* modal;
    const char* esquemaModal;
    bool contingencia;
};

class ManifestoValido : public ::testing::TestWithParam<CasoModal>
{
protected:
    void SetUp() override { TTimeZoneConf::Instancia().setModoDeteccao(TTimeZoneModoDeteccao::tzPCN); }
};

// The manifest with an empty signature template where the signature goes
// (last child of MDFe), the form xmlsec1 signs.
QByteArray ModeloParaAssinar(const QString& xml, TMDFe& m)
{
    TSignature vazia;
    vazia.URI = m.infMDFe.Id.mid(4);
    TSignatureW s(vazia);
    s.GerarXML();
    QString texto = xml;
    texto.replace(u"</MDFe>"_s, s.Gerador().ArquivoFormatoXML + u"</MDFe>"_s);
    return u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>"_s.toUtf8() + texto.toUtf8();
}

TEST_P(ManifestoValido, AssinadoPassaNosEsquemasOficiais)
{
    const CasoModal& caso = GetParam();
    TMDFe m;
    caso.preencher(m);
    TMDFeW w(m);
    if (caso.contingencia) {
        m.Ide.tpEmis = TpcnTipoEmissao::teContingencia;
        w.AssinarQRCode = [](const QString& chave) { return AssinarTextoRsaSha1(chave.toLatin1()); };
    }
    ASSERT_TRUE(w.GerarXml()) << qPrintable(w.Gerador().ListaDeAlertas.join(u'\n'));

    const QByteArray assinado = AssinarComXmlsec(ModeloParaAssinar(w.Gerador().ArquivoFormatoXML, m));
    const QString esquema = CaminhoEsquema(u"mdfe_v3.00.xsd"_s);
    EXPECT_EQ(ValidarComLibxml2(assinado, esquema), QString());
    EXPECT_EQ(ValidarComXmllint(assinado, esquema), QString());

    const QByteArray modal = ExtrairModal(assinado, QString::fromUtf8(caso.modal));
    ASSERT_FALSE(modal.isEmpty());
    const QString esquemaModal = CaminhoEsquema(QString::fromUtf8(caso.esquemaModal));
    EXPECT_EQ(ValidarComLibxml2(modal, esquemaModal), QString());
    EXPECT_EQ(ValidarComXmllint(modal, esquemaModal), QString());
    EXPECT_EQ(VerificarComXmlsec(assinado), QString());

    if (caso.contingencia) {
        const QString qr = m.infMDFeSupl.qrCodMDFe;
        const qsizetype pos = qr.indexOf(u"&sign="_s);
        ASSERT_GT(pos, 0);
        EXPECT_TRUE(VerificarTextoRsaSha1(m.infMDFe.Id.mid(4).toLatin1(), qr.mid(pos + 6)))
            << "the QR code carries the key signed with the emitter's certificate";
    }

    // Read back, the signed manifest is written again with its Signature, and
    // the signature still verifies: the signed part came out byte for byte.
    TMDFe lido;
    TMDFeR r(lido);
    r.Leitor().setArquivo(QString::fromUtf8(assinado));
    r.LerXml();
    ASSERT_FALSE(lido.signature.X509Certificate.isEmpty());
    TMDFeW w2(lido);
    w2.GerarXml();
    const QByteArray reescrito = w2.Gerador().ArquivoFormatoXML.toUtf8();
    EXPECT_TRUE(reescrito.contains("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"));
    EXPECT_EQ(ValidarComLibxml2(reescrito, esquema), QString());
    EXPECT_EQ(VerificarComXmlsec(reescrito), QString());

    // Once approved, the writer wraps it with its protocol in a processed
    // manifest that the official schema of mdfeProc accepts.
    lido.procMDFe.tpAmb = lido.Ide.tpAmb;
    lido.procMDFe.verAplic = u"SVRS202505"_s;
    lido.procMDFe.chMDFe = lido.infMDFe.Id.mid(4);
    lido.procMDFe.dhRecbto = QDateTime(QDate(2025, 5, 20), QTime(8, 31, 2));
    lido.procMDFe.nProt = u"935250000012345"_s;
    lido.procMDFe.digVal = lido.signature.DigestValue;
    lido.procMDFe.cStat = 100;
    lido.procMDFe.xMotivo = u"Autorizado o uso do MDF-e"_s;
    TMDFeW w3(lido);
    w3.GerarXml();
    const QByteArray processado = w3.Gerador().ArquivoFormatoXML.toUtf8();
    EXPECT_TRUE(processado.startsWith("<mdfeProc "));
    EXPECT_EQ(ValidarComLibxml2(processado, CaminhoEsquema(u"procMDFe_v3.00.xsd"_s)), QString());
    EXPECT_EQ(VerificarComXmlsec(processado), QString());
}

INSTANTIATE_TEST_SUITE_P(
    Modais, ManifestoValido,
    ::testing::Values(
        CasoModal{"rodoviario", modelos::PreencherRodoviario, "rodo", "mdfeModalRodoviario_v3.00.xsd", false},
        CasoModal{"rodoviarioAlfanumerico", modelos::PreencherRodoviarioAlfanumerico, "rodo",
                  "mdfeModalRodoviario_v3.00.xsd", false},
        CasoModal{"cargaPropriaAlfanumerico", modelos::PreencherRodoviarioCargaPropriaAlfanumerico, "rodo",
                  "mdfeModalRodoviario_v3.00.xsd", false},
        CasoModal{"rodoviarioCargaPropria", modelos::PreencherRodoviarioCargaPropria, "rodo",
                  "mdfeModalRodoviario_v3.00.xsd", false},
        CasoModal{"rodoviarioTAC", modelos::PreencherRodoviarioTAC, "rodo", "mdfeModalRodoviario_v3.00.xsd",
                  false},
        CasoModal{"rodoviarioContingencia", modelos::PreencherRodoviario, "rodo",
                  "mdfeModalRodoviario_v3.00.xsd", true},
        CasoModal{"aereo", modelos::PreencherAereo, "aereo", "mdfeModalAereo_v3.00.xsd", false},
        CasoModal{"aquaviario", modelos::PreencherAquaviario, "aquav", "mdfeModalAquaviario_v3.00.xsd",
                  false},
        CasoModal{"ferroviario", modelos::PreencherFerroviario, "ferrov", "mdfeModalFerroviario_v3.00.xsd",
                  false}),
    [](const auto& info) { return std::string(info.param.nome); });

// An emitter whose own CNPJ holds letters: the writer composes the key with
// them (identifier, signature reference, QR code), and the official package
// refuses only the identifier, whose pattern is still digits only.
TEST(EmitenteAlfanumerico, SoOIdentificadorEhRecusadoPeloPacoteOficial)
{
    TTimeZoneConf::Instancia().setModoDeteccao(TTimeZoneModoDeteccao::tzPCN);
    TMDFe m;
    modelos::PreencherRodoviarioAlfanumerico(m);
    m.emit.CNPJCPF = u"12.abc.345/01de-35"_s;
    TMDFeW w(m);
    ASSERT_TRUE(w.GerarXml()) << qPrintable(w.Gerador().ListaDeAlertas.join(u'\n'));
    const QString chave = m.infMDFe.Id.mid(4);
    EXPECT_EQ(chave.mid(6, 14), u"12ABC34501DE35"_s);
    EXPECT_TRUE(ChaveAcessoValida(chave));
    const QString xml = w.Gerador().ArquivoFormatoXML;
    EXPECT_TRUE(xml.contains(u"<emit><CNPJ>12ABC34501DE35</CNPJ>"_s));
    EXPECT_TRUE(xml.contains(u"?chMDFe="_s + chave + u"&amp;tpAmb=2"_s));

    const QByteArray assinado = AssinarComXmlsec(ModeloParaAssinar(xml, m));
    EXPECT_TRUE(assinado.contains(QByteArray("Reference URI=\"#MDFe" + chave.toLatin1() + "\"")));
    EXPECT_EQ(VerificarComXmlsec(assinado), QString());
    const QString erro = ValidarComLibxml2(assinado, CaminhoEsquema(u"mdfe_v3.00.xsd"_s));
    EXPECT_TRUE(erro.contains(u"'Id'"_s) && erro.contains(u"MDFe[0-9]{44}"_s)) << qPrintable(erro);
}

// The oracles themselves must reject what is wrong, or the test above proves nothing.
TEST(OraculosDeEsquema, RecusamManifestoAlterado)
{
    TTimeZoneConf::Instancia().setModoDeteccao(TTimeZoneModoDeteccao::tzPCN);
    TMDFe m;
    modelos::PreencherRodoviario(m);
    TMDFeW w(m);
    w.GerarXml();
    QByteArray assinado = AssinarComXmlsec(ModeloParaAssinar(w.Gerador().ArquivoFormatoXML, m));
    const QString esquema = CaminhoEsquema(u"mdfe_v3.00.xsd"_s);
    ASSERT_EQ(ValidarComLibxml2(assinado, esquema), QString());

    QByteArray semQR = assinado;
    semQR.replace("tpAmb=2</qrCodMDFe>", "tpAmb=3</qrCodMDFe>");
    EXPECT_NE(ValidarComLibxml2(semQR, esquema), QString());
    EXPECT_NE(ValidarComXmllint(semQR, esquema), QString());

    QByteArray alterado = assinado;
    alterado.replace("<nMDF>4321</nMDF>", "<nMDF>4322</nMDF>");
    EXPECT_EQ(ValidarComLibxml2(alterado, esquema), QString());
    EXPECT_NE(VerificarComXmlsec(alterado), QString());

    const QByteArray modal = ExtrairModal(assinado, u"rodo"_s);
    QByteArray modalRuim = modal;
    modalRuim.replace("<RNTRC>12345678</RNTRC>", "<RNTRC>1234</RNTRC>");
    EXPECT_NE(ValidarComLibxml2(modalRuim, CaminhoEsquema(u"mdfeModalRodoviario_v3.00.xsd"_s)), QString());
}

} // namespace
