// Two stations on one database: the manifest number drawn at saving when
// another station stores the same number at the same moment, and a manifest
// taken by one station (editing, sending...) refused to the other with a
// clear message. Each station has its own connection; on the test Firebird
// server (KARVO_TEST_FB_*) and on the embedded engine.
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include "MDFeTeste.h"
#include "companies/TEmitenteClass.h"
#include "data/RecordSet.h"
#include "data/TconfigINI.h"
#include "tests/data/BancoTeste.h"
#include "workflows/TReservaMDFe.h"
#include "workflows/TdtmMDFE.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// One station: its own connection to the suite's database, its current
// company and its manifest data module.
struct TEstacao
{
    explicit TEstacao(TBancoTeste& aBanco)
        : Config(aBanco.Pasta() + u"/config.ini"_s),
          Dtm(&Config, &aBanco.Protecao(), aBanco.Pasta(),
              u"estacao-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        Dtm.ApresentarErro = [this](const QString&, const QString& aTexto) { Erros << aTexto; };
        Emitente.SetConexao(&Dtm);
        Emitente.IniciarEmitente(1);
        MDFE = std::make_unique<TdtmMDFE>(&Dtm, &Emitente, &aBanco.Protecao(), aBanco.Pasta());
    }
    ~TEstacao()
    {
        MDFE.reset();
        Dtm.Desconectar();
    }

    // A new manifest with one driver in the editing cache, not saved.
    void Compor(const QString& aMotorista)
    {
        RecordSet* m = MDFE->tabMDFE();
        m->Fechar();
        m->SetParametro(u"ID_MDFE"_s, -1);
        m->Abrir();
        m->Inserir();
        m->Gravar();
        RecordSet* c = MDFE->tabMDFE_CONDUTORES();
        c->Inserir();
        c->SetValor(u"NOME"_s, aMotorista);
        c->SetValor(u"ID_CPF"_s, u"52998224725"_s);
        c->Gravar();
    }

    TconfigINI Config;
    TdtmDefault Dtm;
    TEmitenteClass Emitente;
    std::unique_ptr<TdtmMDFE> MDFE;
    QStringList Erros;
};

} // namespace

class TEstacoes : public TTesteMotor
{
protected:
    void SetUp() override
    {
        TTesteMotor::SetUp();
        if (IsSkipped())
            return;
        B->Exec(u"DELETE FROM MDFE_RESERVA"_s);
        B->Exec(u"DELETE FROM MDFE"_s);
        InserirEmpresa(*B, 1, 1);
        A = std::make_unique<TEstacao>(*B);
        ASSERT_EQ(A->Emitente.ID(), 1);
    }

    void TearDown() override { A.reset(); }

    std::unique_ptr<TEstacao> A;
};

TEST_P(TEstacoes, SavingWhileAnotherStationStoresTheSameNumberTakesTheNextOne)
{
    B->Exec(u"INSERT INTO MDFE (ID_EMPRESA, ID_MDFE, ID_SERIE, DATAHORA_EMISSAO, ID_SITUACAO) "
            u"VALUES (1, 7, 1, CURRENT_TIMESTAMP, 'E')"_s);
    A->Compor(u"MOTORISTA DA ESTACAO A"_s);

    // The other station is in the middle of its save: its manifest 8 is
    // written but not committed, so this station also draws 8. Its insert
    // waits for the other's commit and is then refused on the key.
    std::atomic<bool> gravado{false};
    std::atomic<bool> falhou{false};
    const TParametrosBanco p = B->Parametros();
    const QString pasta = B->Pasta();
    std::thread outra([&] {
        const QString nome = u"outra-estacao"_s;
        {
            TconfigINI config(pasta + u"/config.ini"_s);
            TdtmDefault dtm(&config, &B->Protecao(), pasta, nome);
            QSqlDatabase banco = dtm.Banco();
            QSqlQuery q(banco);
            if (!banco.transaction() ||
                !q.exec(u"INSERT INTO MDFE (ID_EMPRESA, ID_MDFE, ID_SERIE, DATAHORA_EMISSAO, ID_SITUACAO) "
                        u"SELECT 1, MAX(ID_MDFE) + 1, 1, CURRENT_TIMESTAMP, 'A' FROM MDFE "
                        u"WHERE ID_EMPRESA = 1 AND ID_SERIE = 1"_s)) {
                falhou = true;
                gravado = true;
                return;
            }
            q.finish();
            gravado = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            if (!banco.commit())
                falhou = true;
            dtm.Desconectar();
        }
    });
    while (!gravado)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    const int falhas = A->MDFE->Salvar();
    outra.join();
    ASSERT_FALSE(falhou);
    EXPECT_EQ(falhas, 0);
    EXPECT_TRUE(A->Erros.isEmpty()) << A->Erros.join(u'\n').toStdString();
    EXPECT_EQ(A->MDFE->tabMDFE()->Valor(u"ID_MDFE"_s).toInt(), 9);
    EXPECT_EQ(B->Contar(u"SELECT COUNT(*) FROM MDFE WHERE ID_EMPRESA = 1 AND ID_SERIE = 1"_s), 3);
    // The driver went with the manifest to its final number.
    EXPECT_EQ(B->Contar(u"SELECT COUNT(*) FROM MDFE_CONDUTORES WHERE ID_MDFE = 9 AND NOME = ?"_s,
                        {u"MOTORISTA DA ESTACAO A"_s}),
              1);
    EXPECT_EQ(B->Contar(u"SELECT COUNT(*) FROM MDFE_CONDUTORES"_s), 1);
}

TEST_P(TEstacoes, TwoStationsSavingTogetherGetDifferentNumbers)
{
    // Two stations in threads of their own, each saving manifests as fast as
    // it can at the same time.
    constexpr int PorEstacao = 8;
    A.reset();
    std::atomic<int> prontas{0};
    std::atomic<int> falhas{0};
    QStringList erros[2];
    const auto estacao = [&](int aIndice) {
        TEstacao e(*B);
        ++prontas;
        while (prontas < 2)
            std::this_thread::yield();
        for (int i = 0; i < PorEstacao; ++i) {
            e.Compor(u"MOTORISTA %1-%2"_s.arg(aIndice).arg(i));
            falhas += e.MDFE->Salvar();
        }
        erros[aIndice] = e.Erros;
    };
    std::thread t1(estacao, 0);
    std::thread t2(estacao, 1);
    t1.join();
    t2.join();
    EXPECT_EQ(falhas, 0) << (erros[0] + erros[1]).join(u'\n').toStdString();
    EXPECT_EQ(B->Contar(u"SELECT COUNT(DISTINCT ID_MDFE) FROM MDFE"_s), 2 * PorEstacao);
    EXPECT_EQ(B->Contar(u"SELECT MAX(ID_MDFE) FROM MDFE"_s), 2 * PorEstacao);
    EXPECT_EQ(B->Contar(u"SELECT COUNT(*) FROM MDFE_CONDUTORES"_s), 2 * PorEstacao);
}

TEST_P(TEstacoes, ManifestTakenByOneStationIsRefusedToTheOtherWithItsReason)
{
    B->Exec(u"INSERT INTO MDFE (ID_EMPRESA, ID_MDFE, ID_SERIE, DATAHORA_EMISSAO, ID_SITUACAO) "
            u"VALUES (1, 5, 1, CURRENT_TIMESTAMP, 'A')"_s);
    auto outra = std::make_unique<TEstacao>(*B);

    auto edicao = A->MDFE->Reservar(5, 1, u"alteração"_s);
    for (const QString& operacao : {u"envio"_s, u"exclusão"_s}) {
        const QString m = MensagemDaFalha([&] { outra->MDFE->Reservar(5, 1, operacao); });
        EXPECT_TRUE(m.startsWith(u"O MDF-e nº 5 está em alteração em outra estação ("_s)) << m.toStdString();
        EXPECT_TRUE(m.contains(TReservaMDFe::Estacao())) << m.toStdString();
        EXPECT_TRUE(m.contains(u"Aguarde o término da operação e tente novamente."_s)) << m.toStdString();
    }
    // The same station may take it again inside its own operation, and that
    // inner release leaves the outer mark in place.
    EXPECT_NO_THROW(A->MDFE->Reservar(5, 1, u"envio"_s));
    EXPECT_FALSE(MensagemDaFalha([&] { outra->MDFE->Reservar(5, 1, u"envio"_s); }).isEmpty());

    // Released: the other station takes it, and now the first one is told.
    edicao.reset();
    auto envio = outra->MDFE->Reservar(5, 1, u"envio"_s);
    EXPECT_TRUE(MensagemDaFalha([&] {
                    A->MDFE->Reservar(5, 1, u"alteração"_s);
                }).startsWith(u"O MDF-e nº 5 está em envio em outra estação"_s));
    // Another manifest is free meanwhile.
    B->Exec(u"INSERT INTO MDFE (ID_EMPRESA, ID_MDFE, ID_SERIE, DATAHORA_EMISSAO, ID_SITUACAO) "
            u"VALUES (1, 6, 1, CURRENT_TIMESTAMP, 'A')"_s);
    EXPECT_NO_THROW(A->MDFE->Reservar(6, 1, u"alteração"_s));

    // A station that ends without releasing (its connection gone) leaves a
    // mark that no longer holds anything.
    outra->Dtm.Desconectar();
    envio.reset(); // runs on a new attachment: the old mark stays, as after a crash
    outra.reset();
    EXPECT_EQ(B->Contar(u"SELECT COUNT(*) FROM MDFE_RESERVA WHERE ID_MDFE = 5"_s), 1);
    EXPECT_TRUE(MensagemDaFalha([&] { A->MDFE->Reservar(5, 1, u"alteração"_s); }).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Motores, TEstacoes, ::testing::Values(TMotor::Embarcado, TMotor::Servidor),
                         NomeMotor);
