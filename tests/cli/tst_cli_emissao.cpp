// karvo-mdfe status, enviar, exportar, encerrar and cancelar against the local
// tax-administration simulator, on an embedded database and an installed
// application folder (schemas, the company certificate in the store, the
// services address file), run as a user would run them.
#include <memory>
#include <vector>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "../data/BancoTeste.h"
#include "../workflows/MDFeTeste.h"
#include "../workflows/Simulador.h"
#include "ExemplosReadme.h"
#include "InstalacaoCli.h"
#include "companies/TEmitenteClass.h"
#include "workflows/TdtmMDFE.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace simulador;
using programa::TResultado;

namespace {

class CliEmissao : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (Motor() == TMotor::Servidor && !ServidorDisponivel())
            GTEST_SKIP() << "KARVO_TEST_FB_* not set: no Firebird server for this run";
        Sim();
        Controle(u"/reset"_s);
        FInstalacao = std::make_unique<TInstalacaoCli>(Motor());
        FBanco = &FInstalacao->Banco();
        InserirEmpresa(*FBanco, 1, 1);
        FInstalacao->ConfigurarCertificado(1, FInstalacao->Series().first());
        {
            TEmitenteClass emitente;
            emitente.SetConexao(&FBanco->Dtm());
            emitente.IniciarEmitente(1);
            ASSERT_EQ(emitente.ID(), 1);
            TdtmMDFE dtm(&FBanco->Dtm(), &emitente, &FBanco->Protecao(), FBanco->Pasta());
            FNumero = ComporManifesto(dtm);
        }
        // The embedded database is used by one program at a time.
        FBanco->Dtm().Desconectar();
    }

    // The database engine of the stations: one embedded file by default.
    virtual TMotor Motor() const { return TMotor::Embarcado; }

    // Starts the program without waiting for it.
    std::unique_ptr<QProcess> Iniciar(const QStringList& aArgumentos)
    {
        return programa::Iniciar(QStringList{u"--home"_s, FBanco->Pasta(), u"--empresa"_s, u"1"_s, u"--ca"_s,
                                             Sim().Pki + u"/ca.pem"_s} +
                                     aArgumentos,
                                 FInstalacao->Execucao());
    }

    TResultado Rodar(const QStringList& aArgumentos, bool aEmpresa = true, bool aCA = true)
    {
        QStringList argumentos{u"--home"_s, FBanco->Pasta()};
        if (aCA)
            argumentos << u"--ca"_s << Sim().Pki + u"/ca.pem"_s;
        if (aEmpresa)
            argumentos << u"--empresa"_s << u"1"_s;
        return programa::Rodar(argumentos + aArgumentos, FInstalacao->Execucao());
    }

    QString Situacao()
    {
        QString s;
        {
            QSqlQuery q(FBanco->Dtm().Banco());
            q.prepare(u"SELECT ID_SITUACAO FROM MDFE WHERE ID_EMPRESA = 1 AND ID_MDFE = ?"_s);
            q.addBindValue(FNumero);
            EXPECT_TRUE(q.exec() && q.next());
            s = q.value(0).toString().trimmed();
        }
        // The program run next needs the embedded database for itself.
        FBanco->Dtm().Banco().commit();
        FBanco->Dtm().Desconectar();
        return s;
    }

    std::unique_ptr<TInstalacaoCli> FInstalacao;
    TBancoTeste* FBanco = nullptr;
    int FNumero = 0;
};

TEST_F(CliEmissao, StatusOfTheService)
{
    const TResultado r = Rodar({u"status"_s, u"--json"_s});
    ASSERT_EQ(r.Codigo, 0) << r.Erro.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(r.Saida).object();
    EXPECT_EQ(o[u"cStat"_s].toInt(), 107) << r.Saida.constData();
}

// A certificate that is not in the store, or whose stored password is wrong,
// is reported as such before any service is called.
TEST_F(CliEmissao, CertificateProblemsAreSaidAsSuch)
{
    FBanco->Exec(
        u"UPDATE CERTIFICADO_CONFIG SET CERTIFICADO_NUMERO = '0123456789ABCDEF' WHERE ID_EMPRESA = 1"_s);
    FBanco->Dtm().Banco().commit();
    FBanco->Dtm().Desconectar();
    const TResultado ausente = Rodar({u"status"_s});
    EXPECT_EQ(ausente.Codigo, 2) << ausente.Erro.toStdString();
    EXPECT_TRUE(ausente.Erro.contains(u"Certificado digital da empresa 1"_s)) << ausente.Erro.toStdString();
    EXPECT_FALSE(ausente.Erro.contains(u"Inoperante"_s)) << ausente.Erro.toStdString();

    QDir(FBanco->Pasta() + u"/CERTIFICADOS"_s).removeRecursively();
    const TResultado semArmazem = Rodar({u"enviar"_s, QString::number(FNumero), u"1"_s});
    EXPECT_EQ(semArmazem.Codigo, 2) << semArmazem.Erro.toStdString();
    EXPECT_TRUE(semArmazem.Erro.contains(u"Certificado digital da empresa 1"_s))
        << semArmazem.Erro.toStdString();
    EXPECT_EQ(Situacao(), u"A"_s);
}

TEST_F(CliEmissao, EnviarExportarEncerrar)
{
    const QString numero = QString::number(FNumero);
    const TResultado enviado = Rodar({u"enviar"_s, numero, u"1"_s});
    ASSERT_EQ(enviado.Codigo, 0) << enviado.Erro.toStdString();
    EXPECT_TRUE(enviado.Saida.contains("MDF-e autorizado")) << enviado.Saida.constData();
    EXPECT_FALSE(enviado.Erro.trimmed().isEmpty()); // the progress lines
    // The wait-window texts carry the environment and the step apart (a bare
    // CR between them): each is a line of its own, none overwrites another.
    EXPECT_FALSE(enviado.Erro.contains(u'\r')) << enviado.Erro.toStdString();
    EXPECT_TRUE(enviado.Erro.split(u'\n').contains(u"Ambiente de Homologação"_s))
        << enviado.Erro.toStdString();
    EXPECT_EQ(Situacao(), u"E"_s);

    // Sending it again is refused: it is no longer open.
    EXPECT_EQ(Rodar({u"enviar"_s, numero, u"1"_s}).Codigo, 1);

    QTemporaryDir destino;
    const TResultado exportado = Rodar({u"exportar"_s, numero, u"1"_s, u"-o"_s, destino.path(), u"--json"_s});
    ASSERT_EQ(exportado.Codigo, 0) << exportado.Erro.toStdString();
    const QJsonObject arquivos = QJsonDocument::fromJson(exportado.Saida).object();
    QFile xml(arquivos[u"xml"_s].toString());
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly)) << exportado.Saida.constData();
    EXPECT_TRUE(xml.readAll().contains("<protMDFe"));
    QFile pdf(arquivos[u"pdf"_s].toString());
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");

    const TResultado encerrado = Rodar({u"encerrar"_s, numero, u"1"_s});
    ASSERT_EQ(encerrado.Codigo, 0) << encerrado.Erro.toStdString();
    EXPECT_EQ(Situacao(), u"F"_s);

    // A closed manifest cannot be cancelled.
    const TResultado cancelado =
        Rodar({u"cancelar"_s, numero, u"1"_s, u"--justificativa"_s, u"Justificativa do cancelamento"_s});
    EXPECT_EQ(cancelado.Codigo, 1) << cancelado.Erro.toStdString();
    EXPECT_EQ(Situacao(), u"F"_s);
}

// With the authorizer out of reach the manifest is issued in contingency
// (state P, key with issue form 2, the signed QR code kept as printed); once
// it is reachable again, enviar transmits it with the same key and it is
// approved.
TEST_F(CliEmissao, ContingenciaSemComunicacaoEDepoisTransmitida)
{
    const QString numero = QString::number(FNumero);
    Controle(u"/fault?kind=drop&process=0&count=0"_s);
    const TResultado falhou = Rodar({u"enviar"_s, numero, u"1"_s});
    EXPECT_EQ(falhou.Codigo, 1) << falhou.Saida.constData();
    EXPECT_TRUE(
        falhou.Erro.contains(u"Sem resposta da SEFAZ. Se a comunicação não puder ser restabelecida, use o "
                             u"botão Emitir em Contingência."_s))
        << falhou.Erro.toStdString();
    EXPECT_EQ(Situacao(), u"A"_s);

    const TResultado contingencia = Rodar({u"enviar"_s, u"--contingencia"_s, numero, u"1"_s, u"--json"_s});
    ASSERT_EQ(contingencia.Codigo, 0) << contingencia.Erro.toStdString() << contingencia.Saida.constData();
    const QJsonObject emitido = QJsonDocument::fromJson(contingencia.Saida).object();
    EXPECT_EQ(emitido[u"ID_SITUACAO"_s].toString(), u"P"_s);
    const QString chave = emitido[u"XML_CHAVE"_s].toString();
    ASSERT_EQ(chave.size(), 44) << contingencia.Saida.constData();
    EXPECT_EQ(chave.at(34), u'2');
    EXPECT_TRUE(emitido[u"mensagem"_s].toString().contains(u"(168 horas)"_s))
        << contingencia.Saida.constData();
    EXPECT_EQ(Situacao(), u"P"_s);
    {
        QSqlQuery q(FBanco->Dtm().Banco());
        q.prepare(
            u"SELECT XML_STRING, ID_FORMA_EMISSAO, XML_CHAVE_ANTERIOR FROM MDFE WHERE ID_EMPRESA = 1 AND "
            u"ID_MDFE = ?"_s);
        q.addBindValue(FNumero);
        ASSERT_TRUE(q.exec() && q.next());
        const QString xml = q.value(0).toString();
        EXPECT_TRUE(xml.contains(u"<tpEmis>2</tpEmis>"_s));
        EXPECT_TRUE(xml.contains(u"&amp;tpAmb=2&amp;sign="_s)) << xml.toStdString();
        EXPECT_TRUE(xml.contains(u"<Signature"_s));
        EXPECT_EQ(q.value(1).toInt(), 1);
        // The normal sending that got no answer is remembered.
        EXPECT_EQ(q.value(2).toString().trimmed().size(), 44);
        EXPECT_NE(q.value(2).toString().trimmed(), chave);
    }
    FBanco->Dtm().Banco().commit();
    FBanco->Dtm().Desconectar();
    // Still no communication: it stays pending, nothing lost.
    EXPECT_EQ(Rodar({u"enviar"_s, numero, u"1"_s}).Codigo, 1);
    EXPECT_EQ(Situacao(), u"P"_s);
    // A pending manifest is not issued in contingency again.
    EXPECT_EQ(Rodar({u"enviar"_s, u"--contingencia"_s, numero, u"1"_s}).Codigo, 1);
    // Nor cancelled or closed before it is approved.
    EXPECT_EQ(Rodar({u"cancelar"_s, numero, u"1"_s, u"--justificativa"_s, u"Carga desistida pelo cliente"_s})
                  .Codigo,
              1);
    EXPECT_EQ(Rodar({u"encerrar"_s, numero, u"1"_s}).Codigo, 1);
    EXPECT_EQ(Situacao(), u"P"_s);

    Controle(u"/faults/clear"_s);
    // Consulted before its transmission: not there yet, still pending.
    const TResultado consultado = Rodar({u"consultar"_s, numero, u"1"_s, u"--json"_s});
    ASSERT_EQ(consultado.Codigo, 0) << consultado.Erro.toStdString() << consultado.Saida.constData();
    const QJsonObject naoTransmitido = QJsonDocument::fromJson(consultado.Saida).object();
    EXPECT_EQ(naoTransmitido[u"mensagem"_s].toString(),
              u"O MDF-e emitido em contingência ainda não foi transmitido à SEFAZ."_s);
    EXPECT_EQ(naoTransmitido[u"ID_SITUACAO"_s].toString(), u"P"_s);
    EXPECT_EQ(naoTransmitido[u"cStat"_s].toInt(), 217);

    const TResultado transmitido = Rodar({u"enviar"_s, numero, u"1"_s, u"--json"_s});
    ASSERT_EQ(transmitido.Codigo, 0) << transmitido.Erro.toStdString() << transmitido.Saida.constData();
    const QJsonObject aprovado = QJsonDocument::fromJson(transmitido.Saida).object();
    EXPECT_EQ(aprovado[u"ID_SITUACAO"_s].toString(), u"E"_s);
    EXPECT_EQ(aprovado[u"XML_CHAVE"_s].toString(), chave);
    EXPECT_EQ(Situacao(), u"E"_s);
    // The authorizer holds it under that key.
    EXPECT_EQ(Rodar({u"enviar"_s, numero, u"1"_s}).Codigo, 1);
}

// A pending manifest whose transmission reached the authorizer but whose
// answer, and the consultation after it, were lost: it stays pending, and
// the next enviar (a duplicate for the authorizer) settles it as approved.
TEST_F(CliEmissao, ContingenciaTransmitidaDuasVezes)
{
    const QString numero = QString::number(FNumero);
    Controle(u"/fault?kind=drop&process=0&count=0"_s);
    ASSERT_EQ(Rodar({u"enviar"_s, u"--contingencia"_s, numero, u"1"_s}).Codigo, 0);
    Controle(u"/faults/clear"_s);
    Controle(u"/fault?kind=drop&service=MDFeRecepcaoSinc&process=1"_s);
    Controle(u"/fault?kind=drop&service=MDFeConsulta&process=0"_s);
    const TResultado perdido = Rodar({u"enviar"_s, numero, u"1"_s});
    EXPECT_EQ(perdido.Codigo, 1) << perdido.Saida.constData();
    EXPECT_EQ(Situacao(), u"P"_s);

    const TResultado duplicado = Rodar({u"enviar"_s, numero, u"1"_s});
    ASSERT_EQ(duplicado.Codigo, 0) << duplicado.Erro.toStdString() << duplicado.Saida.constData();
    EXPECT_EQ(Situacao(), u"E"_s);
}

// enviar --pendentes transmits the manifests issued in contingency too.
TEST_F(CliEmissao, ContingenciaTransmitidaComAsPendentes)
{
    const QString numero = QString::number(FNumero);
    Controle(u"/fault?kind=drop&process=0&count=0"_s);
    ASSERT_EQ(Rodar({u"enviar"_s, u"--contingencia"_s, numero, u"1"_s}).Codigo, 0);
    EXPECT_EQ(Situacao(), u"P"_s);
    // Out of reach: refused, still pending.
    EXPECT_EQ(Rodar({u"enviar"_s, u"--pendentes"_s}).Codigo, 1);
    EXPECT_EQ(Situacao(), u"P"_s);
    Controle(u"/faults/clear"_s);
    const TResultado enviados = Rodar({u"enviar"_s, u"--pendentes"_s, u"--json"_s});
    ASSERT_EQ(enviados.Codigo, 0) << enviados.Erro.toStdString() << enviados.Saida.constData();
    const QJsonArray resultados = QJsonDocument::fromJson(enviados.Saida).object()[u"resultados"_s].toArray();
    ASSERT_EQ(resultados.size(), 1) << enviados.Saida.constData();
    EXPECT_EQ(resultados.at(0).toObject()[u"ID_MDFE"_s].toInt(), FNumero);
    EXPECT_EQ(resultados.at(0).toObject()[u"ID_SITUACAO"_s].toString(), u"E"_s);
    EXPECT_EQ(Situacao(), u"E"_s);
}

// A normal sending approved whose answer and consultation were lost, then a
// contingency emission: its transmission is answered 539 with the first key,
// and the row takes the approved normal manifest (issue form 0).
TEST_F(CliEmissao, ContingenciaDepoisDeEnvioNormalAprovado)
{
    const QString numero = QString::number(FNumero);
    Controle(u"/fault?kind=drop&service=MDFeRecepcaoSinc&process=1"_s);
    Controle(u"/fault?kind=drop&service=MDFeConsulta&process=0"_s);
    EXPECT_EQ(Rodar({u"enviar"_s, numero, u"1"_s}).Codigo, 1);
    // The consultation before the contingency emission finds nothing either.
    Controle(u"/fault?kind=drop&service=MDFeConsulta&process=0"_s);
    ASSERT_EQ(Rodar({u"enviar"_s, u"--contingencia"_s, numero, u"1"_s}).Codigo, 0);
    EXPECT_EQ(Situacao(), u"P"_s);

    const TResultado transmitido = Rodar({u"enviar"_s, numero, u"1"_s, u"--json"_s});
    ASSERT_EQ(transmitido.Codigo, 0) << transmitido.Erro.toStdString() << transmitido.Saida.constData();
    const QString chave = QJsonDocument::fromJson(transmitido.Saida).object()[u"XML_CHAVE"_s].toString();
    EXPECT_EQ(chave.size(), 44);
    EXPECT_EQ(chave.mid(34, 1), u"1"_s);
    EXPECT_TRUE(transmitido.Erro.contains(u"A SEFAZ já havia autorizado a transmissão normal"_s))
        << transmitido.Erro.toStdString();
    {
        QSqlQuery q(FBanco->Dtm().Banco());
        q.prepare(
            u"SELECT ID_SITUACAO, ID_FORMA_EMISSAO, XML_STRING FROM MDFE WHERE ID_EMPRESA = 1 AND ID_MDFE = ?"_s);
        q.addBindValue(FNumero);
        ASSERT_TRUE(q.exec() && q.next());
        EXPECT_EQ(q.value(0).toString().trimmed(), u"E"_s);
        EXPECT_EQ(q.value(1).toInt(), 0);
        EXPECT_TRUE(q.value(2).toString().contains(u"<tpEmis>1</tpEmis>"_s));
    }
    FBanco->Dtm().Banco().commit();
    FBanco->Dtm().Desconectar();
}

// The normal sending was registered but neither its answer nor the
// consultation came back; asked for contingency once the authorizer answers,
// the consultation finds it approved: nothing is issued, the row is approved
// and the command says so (as a refusal of the contingency).
TEST_F(CliEmissao, ContingenciaDesnecessariaAposEnvioAprovado)
{
    const QString numero = QString::number(FNumero);
    Controle(u"/fault?kind=drop&service=MDFeRecepcaoSinc&process=1"_s);
    Controle(u"/fault?kind=drop&service=MDFeConsulta&process=0"_s);
    EXPECT_EQ(Rodar({u"enviar"_s, numero, u"1"_s}).Codigo, 1);
    EXPECT_EQ(Situacao(), u"A"_s);
    const TResultado r = Rodar({u"enviar"_s, u"--contingencia"_s, numero, u"1"_s});
    EXPECT_EQ(r.Codigo, 1);
    EXPECT_TRUE(r.Erro.contains(u"O MDF-e já havia sido autorizado pela SEFAZ na transmissão normal."_s))
        << r.Erro.toStdString();
    EXPECT_EQ(Situacao(), u"E"_s);
}

// The company lines of the README run as written there (plus the test's
// --home and, for the web-service commands, --ca), in the README's order:
// NUMERO is the manifest its enviar line sends and its cancelar line
// cancels; encerrar closes a second manifest (sent then, as the authorizer
// refuses a second open manifest for the same vehicle), which exportar
// exports.
TEST_F(CliEmissao, ReadmeCompanyCommandLinesRun)
{
    int segundo = 0;
    {
        TEmitenteClass emitente;
        emitente.SetConexao(&FBanco->Dtm());
        emitente.IniciarEmitente(1);
        TdtmMDFE dtm(&FBanco->Dtm(), &emitente, &FBanco->Protecao(), FBanco->Pasta());
        segundo = ComporManifesto(dtm);
    }
    FBanco->Dtm().Banco().commit();
    FBanco->Dtm().Desconectar();
    ASSERT_GT(segundo, FNumero);

    QTemporaryDir saida;
    QStringList rodados;
    bool segundoEnviado = false;
    for (const readme::TLinha& linha : readme::LinhasDeComando()) {
        if (!readme::ComandosDeEmpresa().contains(linha.Nome()))
            continue;
        SCOPED_TRACE(linha.Texto.toStdString());
        const bool doSegundo = linha.Comando() == u"encerrar"_s || linha.Comando() == u"exportar"_s;
        if (doSegundo && !segundoEnviado) {
            const TResultado enviado = Rodar({u"enviar"_s, QString::number(segundo), u"1"_s});
            ASSERT_EQ(enviado.Codigo, 0) << enviado.Erro.toStdString();
            segundoEnviado = true;
        }
        QStringList argumentos;
        for (const QString& a : linha.Argumentos)
            argumentos << (a == u"NUMERO"_s  ? QString::number(doSegundo ? segundo : FNumero)
                           : a == u"SERIE"_s ? u"1"_s
                           : a == u"DIR"_s   ? saida.path()
                                             : a);
        const TResultado r = Rodar(argumentos, false, linha.Comando() != u"listar"_s);
        EXPECT_EQ(r.Codigo, 0) << r.Erro.toStdString();
        // Issued off-line, the next line (enviar) transmits it.
        if (linha.Nome() == u"enviar --contingencia"_s) {
            EXPECT_EQ(Situacao(), u"P"_s);
        }
        rodados << linha.Nome();
    }
    for (const QString& comando : readme::ComandosDeEmpresa())
        EXPECT_TRUE(rodados.contains(comando)) << comando.toStdString();
    EXPECT_EQ(Situacao(), u"C"_s);
}

TEST_F(CliEmissao, EnviarCancelar)
{
    const QString numero = QString::number(FNumero);
    ASSERT_EQ(Rodar({u"enviar"_s, numero, u"1"_s}).Codigo, 0);
    const TResultado semJustificativa = Rodar({u"cancelar"_s, numero, u"1"_s});
    EXPECT_EQ(semJustificativa.Codigo, 2);
    const TResultado cancelado =
        Rodar({u"cancelar"_s, numero, u"1"_s, u"--justificativa"_s, u"Justificativa do cancelamento"_s});
    ASSERT_EQ(cancelado.Codigo, 0) << cancelado.Erro.toStdString();
    EXPECT_EQ(Situacao(), u"C"_s);
}

TEST_F(CliEmissao, ConsultarRepairsTheStoredState)
{
    const QString numero = QString::number(FNumero);
    const TResultado semXml = Rodar({u"consultar"_s, numero, u"1"_s});
    EXPECT_EQ(semXml.Codigo, 1);
    EXPECT_TRUE(semXml.Erro.contains(u"XML da Manifesto Eletrônico não foi encontrado."_s))
        << semXml.Erro.toStdString();
    EXPECT_EQ(Situacao(), u"A"_s);

    ASSERT_EQ(Rodar({u"enviar"_s, numero, u"1"_s}).Codigo, 0);
    ASSERT_EQ(Rodar({u"encerrar"_s, numero, u"1"_s}).Codigo, 0);
    // The closing's write is lost: the row is back to approved, without its event row.
    FBanco->Exec(u"UPDATE MDFE SET ID_SITUACAO = 'E' WHERE ID_MDFE = ?"_s, {FNumero});
    FBanco->Exec(u"DELETE FROM MDFE_EVENTO WHERE ID_MDFE = ?"_s, {FNumero});
    FBanco->Dtm().Banco().commit();
    FBanco->Dtm().Desconectar();

    const TResultado consultado = Rodar({u"consultar"_s, numero, u"1"_s, u"--json"_s});
    ASSERT_EQ(consultado.Codigo, 0) << consultado.Erro.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(consultado.Saida).object();
    EXPECT_EQ(o[u"ID_SITUACAO"_s].toString(), u"F"_s) << consultado.Saida.constData();
    EXPECT_EQ(o[u"cStat"_s].toInt(), 132);
    EXPECT_EQ(o[u"XML_CHAVE"_s].toString().size(), 44);
    EXPECT_EQ(
        FBanco->Contar(u"SELECT COUNT(*) FROM MDFE_EVENTO WHERE ID_MDFE = ? AND TIPO = 'ENC'"_s, {FNumero}),
        1);
    EXPECT_EQ(Situacao(), u"F"_s);

    // Unknown to the service: the failure is a refusal and the row stays.
    Controle(u"/reset"_s);
    const TResultado desconhecido = Rodar({u"consultar"_s, numero, u"1"_s});
    EXPECT_EQ(desconhecido.Codigo, 1) << desconhecido.Erro.toStdString();
    EXPECT_TRUE(desconhecido.Erro.contains(u"Falha na consulta do MDF-e."_s))
        << desconhecido.Erro.toStdString();
    EXPECT_EQ(Situacao(), u"F"_s);
}

// Refusals and failures of an event exit 1, as those of a manifest do, with
// the reason on standard error, never an empty one.
TEST_F(CliEmissao, EventRefusalsExitLikeManifestRefusals)
{
    const QString numero = QString::number(FNumero);
    ASSERT_EQ(Rodar({u"enviar"_s, numero, u"1"_s}).Codigo, 0);

    // An unreadable reply.
    Controle(u"/fault?service=MDFeRecepcaoEvento&kind=malformed"_s);
    const TResultado ilegivel = Rodar({u"encerrar"_s, numero, u"1"_s});
    EXPECT_EQ(ilegivel.Codigo, 1) << ilegivel.Erro.toStdString();
    EXPECT_TRUE(
        ilegivel.Erro.contains(u"Ocorreu o seguinte erro ao encerrar o MDF-e:\r\nA SEFAZ não devolveu"_s))
        << ilegivel.Erro.toStdString();
    EXPECT_TRUE(ilegivel.Erro.contains(u"O evento pode ter sido registrado"_s))
        << ilegivel.Erro.toStdString();
    EXPECT_EQ(Situacao(), u"E"_s);

    // Past the cancellation window: refused by the tax administration.
    Controle(u"/clock?advance=86460"_s);
    const TResultado recusado =
        Rodar({u"cancelar"_s, numero, u"1"_s, u"--justificativa"_s, u"Justificativa do cancelamento"_s});
    EXPECT_EQ(recusado.Codigo, 1) << recusado.Erro.toStdString();
    EXPECT_TRUE(recusado.Erro.contains(u"Rejeição: MDF-e autorizado há mais de 24 horas"_s))
        << recusado.Erro.toStdString();
    EXPECT_EQ(Situacao(), u"E"_s);
}

// The reply of the sending and the follow-up consultation are lost while the
// manifest is registered: enviar says it may be approved, and consultar
// stores the approval from the signed XML kept in the row.
TEST_F(CliEmissao, ConsultarSettlesALostApproval)
{
    const QString numero = QString::number(FNumero);
    Controle(u"/fault?service=MDFeRecepcaoSinc&kind=drop"_s);
    Controle(u"/fault?service=MDFeConsulta&kind=drop"_s);
    const TResultado enviado = Rodar({u"enviar"_s, numero, u"1"_s});
    EXPECT_EQ(enviado.Codigo, 1) << enviado.Erro.toStdString();
    EXPECT_TRUE(enviado.Erro.contains(u"pode ter sido autorizado"_s)) << enviado.Erro.toStdString();
    EXPECT_EQ(Situacao(), u"A"_s);

    const TResultado consultado = Rodar({u"consultar"_s, numero, u"1"_s, u"--json"_s});
    ASSERT_EQ(consultado.Codigo, 0) << consultado.Erro.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(consultado.Saida).object();
    EXPECT_EQ(o[u"ID_SITUACAO"_s].toString(), u"E"_s) << consultado.Saida.constData();
    EXPECT_EQ(o[u"cStat"_s].toInt(), 100);
    EXPECT_EQ(Situacao(), u"E"_s);
}

// Stations sharing a Firebird server.
class CliEmissaoServidor : public CliEmissao
{
protected:
    TMotor Motor() const override { return TMotor::Servidor; }
};

// Five stations send the same manifest at once: one approval is stored; every
// other station ends with it or with a clear message, never with the
// database's own text.
TEST_F(CliEmissaoServidor, StationsSendingTheSameManifestAtOnce)
{
    const QString numero = QString::number(FNumero);
    std::vector<std::unique_ptr<QProcess>> estacoes;
    for (int i = 0; i < 5; ++i)
        estacoes.push_back(Iniciar({u"enviar"_s, numero, u"1"_s}));
    int autorizados = 0;
    for (auto& p : estacoes) {
        ASSERT_TRUE(p->waitForFinished(180000));
        ASSERT_EQ(p->exitStatus(), QProcess::NormalExit);
        const QString erro = QString::fromUtf8(p->readAllStandardError());
        EXPECT_FALSE(erro.contains(u"deadlock"_s, Qt::CaseInsensitive)) << erro.toStdString();
        EXPECT_FALSE(erro.contains(u"concurrent"_s, Qt::CaseInsensitive)) << erro.toStdString();
        EXPECT_FALSE(erro.contains(u"lock conflict"_s, Qt::CaseInsensitive)) << erro.toStdString();
        if (p->exitCode() == 0) {
            ++autorizados;
            continue;
        }
        EXPECT_EQ(p->exitCode(), 1) << erro.toStdString();
        EXPECT_TRUE(erro.contains(u"O MDF-e está sendo enviado por outra estação."_s) ||
                    erro.contains(u"não está aberto"_s))
            << erro.toStdString();
    }
    EXPECT_GE(autorizados, 1);
    EXPECT_EQ(Situacao(), u"E"_s);
}

} // namespace
