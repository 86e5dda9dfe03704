// karvo-mdfe status, enviar, exportar, encerrar and cancelar against the local
// tax-administration simulator, on an embedded database and an installed
// application folder (schemas, the company certificate in the store, the
// services address file), run as a user would run them.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "../data/BancoTeste.h"
#include "../workflows/MDFeTeste.h"
#include "../workflows/Simulador.h"
#include "companies/TEmitenteClass.h"
#include "security/TArmazemCertificados.h"
#include "security/TDadosCertificado.h"
#include "workflows/TdtmMDFE.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace simulador;

namespace {

struct TResultado
{
    int Codigo = -1;
    QByteArray Saida;
    QString Erro;
};

class CliEmissao : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Sim();
        Controle(u"/reset"_s);
        FBanco = std::make_unique<TBancoTeste>(TMotor::Embarcado);
        const QString home = FBanco->Pasta();
        const QString schemas = QDir(home).filePath(u"SCHEMAS/MDFE/3.0"_s);
        QDir().mkpath(schemas);
        QDirIterator it(QStringLiteral(KARVO_SOURCE_DIR) + u"/schemas/MDFe/3.00"_s, {u"*.xsd"_s},
                        QDir::Files);
        while (it.hasNext()) {
            it.next();
            QFile::copy(it.filePath(), QDir(schemas).filePath(it.fileName()));
        }
        TArmazemCertificados armazem(QDir(home).filePath(u"CERTIFICADOS"_s));
        const QString serie =
            armazem.ImportarArquivoPFX(Sim().Pki + u"/empresa.p12"_s, Sim().Senha).NumeroSerie();
        const QString servicos = ArquivoServicos(home);
        QFile::copy(servicos, QDir(home).filePath(u"KarvoServicos.ini"_s));
        QFile::copy(servicos, QDir(home).filePath(u"KarvoMDFeServicos.ini"_s));

        // The stored password is protected with the key the program finds in its configuration folder.
        QDir().mkpath(FXdg.filePath(u"karvo-mdfe"_s));
        const TProtecaoDados protecao(FXdg.filePath(u"karvo-mdfe/chave-dados.bin"_s));
        InserirEmpresa(*FBanco, 1, 1);
        FBanco->Exec(u"INSERT INTO CERTIFICADO_CONFIG (ID_EMPRESA, ID_MODELO, ID_CERTIFICADOCONFIG, "
                     u"CERTIFICADO_NUMERO, CERTIFICADO_SENHA, WS_UF_DESTINO, ID_TIPO_AMBIENTE) "
                     u"VALUES (1, 58, 1, ?, ?, 'MG', 1)"_s,
                     {serie, protecao.Proteger(QString::fromUtf8(Sim().Senha))});
        {
            TEmitenteClass emitente;
            emitente.SetConexao(&FBanco->Dtm());
            emitente.IniciarEmitente(1);
            ASSERT_EQ(emitente.ID(), 1);
            TdtmMDFE dtm(&FBanco->Dtm(), &emitente, &FBanco->Protecao(), home);
            FNumero = ComporManifesto(dtm);
        }
        // The embedded database is used by one program at a time.
        FBanco->Dtm().Desconectar();
    }

    TResultado Rodar(const QStringList& aArgumentos)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"XDG_CONFIG_HOME"_s, FXdg.path());
        p.setProcessEnvironment(env);
        p.start(QString::fromUtf8(KARVO_CLI), QStringList{u"--home"_s, FBanco->Pasta(), u"--empresa"_s,
                                                          u"1"_s, u"--ca"_s, Sim().Pki + u"/ca.pem"_s} +
                                                  aArgumentos);
        EXPECT_TRUE(p.waitForStarted(10000));
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(180000));
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
                QString::fromUtf8(p.readAllStandardError())};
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

    QTemporaryDir FXdg;
    std::unique_ptr<TBancoTeste> FBanco;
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

} // namespace
