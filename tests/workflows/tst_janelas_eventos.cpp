// The event windows driven offscreen against the local simulator, on a real
// embedded database with an approved manifest with carregamento posterior:
// driver and DF-e inclusion, confirmation of the service and closing by the
// vehicle's owner. KARVO_SCREENSHOT_DIR receives a picture of each window.
#include <memory>

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "MDFeTeste.h"
#include "Simulador.h"
#include "companies/TEmitenteClass.h"
#include "fiscal/TConfiguracoesMDFe.h"
#include "fiscal/TKarvoMDFe.h"
#include "fiscal/TWebServicesConf.h"
#include "mdfe/model/TMDFe.h"
#include "security/TDFeSSL.h"
#include "tests/data/BancoTeste.h"
#include "ui/TErroGeral.h"
#include "workflows/IInteracaoMDFe.h"
#include "workflows/TdtmMDFE.h"
#include "workflows/janelas/TfrmMDFEeventos.h"

using namespace Qt::Literals::StringLiterals;
using simulador::Sim;

namespace {

class TInteracaoTeste : public IInteracaoMDFe
{
public:
    void Mensagem(const QString& aTitulo, const QString& aTexto, TTipoMensagem) override
    {
        Mensagens << aTitulo + u": "_s + aTexto;
    }
    bool Perguntar(const QString& aTitulo, const QString& aTexto) override
    {
        Perguntas << aTitulo + u": "_s + aTexto;
        return true;
    }
    void MostrarEspera(const QString&) override {}
    void FecharEspera() override {}

    QStringList Mensagens;
    QStringList Perguntas;
};

void Foto(QWidget& aJanela, const QString& aNome)
{
    if (const QString pasta = qEnvironmentVariable("KARVO_SCREENSHOT_DIR"); !pasta.isEmpty())
        aJanela.grab().save(pasta + u"/"_s + aNome + u".png"_s);
}

} // namespace

class TstJanelasEventos : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void inclusaoDFe();
    void inclusaoCondutor();
    void confirmacaoServico();
    void encerramentoTerceiro();
    void eventosTerceiros();
    void pagamentoOperacao();
    void alteracaoPagamento();

private:
    int Eventos(const QString& aTipo)
    {
        return FBanco->Contar(u"SELECT COUNT(*) FROM MDFE_EVENTO WHERE ID_MDFE = ? AND TIPO = ?"_s,
                              {FID, aTipo});
    }
    QByteArray Processado()
    {
        QSqlQuery q(FBanco->Dtm().Banco());
        q.prepare(u"SELECT XML_STRING_PROTOCOLO FROM MDFE WHERE ID_EMPRESA = 1 AND ID_MDFE = ?"_s);
        q.addBindValue(FID);
        if (!q.exec() || !q.next())
            return {};
        return q.value(0).toString().toUtf8();
    }

    std::unique_ptr<TBancoTeste> FBanco;
    QTemporaryDir FPasta;
    TEmitenteClass FEmitente;
    TInteracaoTeste FInteracao;
    std::unique_ptr<TdtmMDFE> FDtm;
    QStringList FErros;
    int FID = 0;
};

void TstJanelasEventos::initTestCase()
{
    Sim();
    simulador::Controle(u"/reset"_s);
    TErroGeral::DefinirApresentador([this](const QString& aMensagem) { FErros << aMensagem; });
    FBanco = std::make_unique<TBancoTeste>(TMotor::Embarcado);
    InserirEmpresa(*FBanco, 1, 1);
    FEmitente.SetConexao(&FBanco->Dtm());
    FEmitente.IniciarEmitente(1);
    const QString serie = simulador::PrepararPastaEmissao(FPasta.path()).first();
    FBanco->Exec(
        u"INSERT INTO CERTIFICADO_CONFIG (ID_EMPRESA, ID_MODELO, ID_CERTIFICADOCONFIG, CERTIFICADO_NUMERO, "
        u"CERTIFICADO_SENHA, WS_UF_DESTINO, ID_TIPO_AMBIENTE) VALUES (1, 58, 1, ?, ?, 'MG', 1)"_s,
        {serie, FBanco->Protecao().Proteger(QString::fromUtf8(Sim().Senha))});
    FDtm = std::make_unique<TdtmMDFE>(&FBanco->Dtm(), &FEmitente, &FBanco->Protecao(), FPasta.path());
    FDtm->SetInteracao(&FInteracao);
    FDtm->KarvoMDFe().SSL().SetArquivoCA(Sim().Pki + u"/ca.pem"_s);
    FDtm->KarvoMDFe().Configuracoes().Arquivos().SetIniServicos(simulador::ArquivoServicos(FPasta.path()));
    FID = ComporManifesto(*FDtm);
    FDtm->Configurar();
    FDtm->KarvoMDFe().Manifestos().Clear();
    FDtm->GerarMDFE(FID, 1);
    // Carregamento posterior in the document sent (the composed manifest
    // would need other changes for the rules of the row).
    FDtm->KarvoMDFe().Manifestos().Items(0).MDFe().Ide.indCarregaPosterior = TIndicador::tiSim;
    FDtm->Enviar();
    FBanco->Exec(u"UPDATE MDFE SET IND_CARREGA_POSTERIOR = 'S' WHERE ID_MDFE = ?"_s, {FID});
    QVERIFY2(!Processado().isEmpty(), qPrintable(FInteracao.Mensagens.join(u'\n')));
}

void TstJanelasEventos::cleanupTestCase()
{
    FDtm.reset();
    FBanco.reset();
    TErroGeral::DefinirApresentador({});
}

void TstJanelasEventos::inclusaoDFe()
{
    FErros.clear();
    TfrmMDFEinclusaoDFe janela(FDtm.get(), Processado());
    QCOMPARE(janela.windowTitle(), u"Inclusão de DF-e no MDF-e"_s);
    QCOMPARE(janela.edtUF->text(), u"MG"_s);
    QVERIFY(janela.edtUF->isReadOnly());
    // The manifest's first loading and unloading municipalities are proposed.
    QCOMPARE(janela.cbxMunicipioCarrega->currentData().toInt(), 3106200);
    QCOMPARE(janela.cbxMunicipioDescarga->currentData().toInt(), 4106902);
    janela.show();

    janela.edtChave->setText(ChaveDocumento(u"57"_s, 5)); // a CT-e
    janela.btnIncluir->click();
    QCOMPARE(FInteracao.Mensagens.last(), u"Inclusão de DF-e no MDF-e: Chave de acesso de NF-e inválida."_s);
    QCOMPARE(janela.grdDFE->rowCount(), 0);
    const QString nfe1 = ChaveDocumento(u"55"_s, 501);
    const QString nfe2 = ChaveDocumento(u"55"_s, 502);
    janela.edtChave->clear(); // a refused key stays in the box
    QTest::keyClicks(janela.edtChave, nfe1);
    janela.btnIncluir->click();
    QCOMPARE(janela.grdDFE->rowCount(), 1);
    QVERIFY(janela.edtChave->text().isEmpty());
    janela.edtChave->setText(nfe1);
    janela.btnIncluir->click();
    QCOMPARE(FInteracao.Mensagens.last(), u"Inclusão de DF-e no MDF-e: NF-e já informada nesta inclusão."_s);
    janela.cbxMunicipioDescarga->setCurrentIndex(janela.cbxMunicipioDescarga->findData(4113700));
    janela.edtChave->setText(nfe2);
    janela.btnIncluir->click();
    QCOMPARE(janela.grdDFE->rowCount(), 2);
    QCOMPARE(janela.grdDFE->item(1, 1)->text(), u"PR"_s);
    Foto(janela, u"inclusao-dfe"_s);

    janela.btnConfirmar->click();
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
    QCOMPARE(janela.result(), int(QDialog::Accepted));
    QCOMPARE(FInteracao.Perguntas.last(),
             u"Inclusão de DF-e no MDF-e: Deseja realmente incluir as NF-e no MDF-e ?"_s);
    QCOMPARE(FInteracao.Mensagens.last(), u"Inclusão de DF-e no MDF-e: Inclusão de DF-e efetuada!"_s);
    QCOMPARE(Eventos(u"INCDFE"_s), 1);
    QCOMPARE(FBanco->Contar(u"SELECT COUNT(*) FROM MDFE_EVENTO_DFE WHERE ID_MDFE = ?"_s, {FID}), 2);

    // Including one of them again is refused by "Incluir".
    TfrmMDFEinclusaoDFe outra(FDtm.get(), Processado());
    outra.show();
    outra.edtChave->setText(nfe2);
    outra.btnIncluir->click();
    QCOMPARE(FInteracao.Mensagens.last(),
             u"Inclusão de DF-e no MDF-e: A NF-e já foi incluída neste MDF-e por outro evento."_s);
    // Confirming with no NF-e is refused, the window stays open.
    outra.btnConfirmar->click();
    QCOMPARE(FErros.size(), 1);
    QVERIFY2(FErros.first().contains(u"Favor informar ao menos uma NF-e."_s), qPrintable(FErros.first()));
    QVERIFY(outra.isVisible());
}

void TstJanelasEventos::inclusaoCondutor()
{
    FErros.clear();
    TfrmMDFEinclusaoCondutor janela(FDtm.get(), Processado());
    QCOMPARE(janela.windowTitle(), u"Inclusão de Condutor no MDF-e"_s);
    janela.show();
    QTest::keyClicks(janela.edtNome, u"JOSE DA SILVA"_s);
    QTest::keyClicks(janela.edtCPF, u"529.982.247-25"_s);
    Foto(janela, u"inclusao-condutor"_s);
    janela.btnConfirmar->click();
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
    QCOMPARE(janela.result(), int(QDialog::Accepted));
    QCOMPARE(Eventos(u"INCCOND"_s), 1);
}

void TstJanelasEventos::confirmacaoServico()
{
    FErros.clear();
    TfrmMDFEconfirmacaoServico janela(FDtm.get());
    QCOMPARE(janela.windowTitle(), u"Confirmação do Serviço de Transporte"_s);
    janela.show();
    QTest::keyClicks(janela.edtChave, u"3519abc"_s);
    QCOMPARE(janela.edtChave->text(), u"3519ABC"_s); // upper case, letters and digits
    QTest::keyClicks(janela.edtProtocolo, u"12a3"_s);
    QCOMPARE(janela.edtProtocolo->text(), u"123"_s); // digits only
    Foto(janela, u"confirmacao-servico"_s);
    janela.btnConfirmar->click();
    QCOMPARE(FErros.size(), 1);
    QVERIFY2(FErros.first().contains(u"Chave de acesso do MDF-e inválida."_s), qPrintable(FErros.first()));
    QVERIFY(janela.isVisible());
    QCOMPARE(FBanco->Contar(u"SELECT COUNT(*) FROM MDFE_EVENTO_TERCEIRO"_s), 0);
}

void TstJanelasEventos::encerramentoTerceiro()
{
    FErros.clear();
    TfrmMDFEencerramentoTerceiro janela(FDtm.get());
    QCOMPARE(janela.windowTitle(), u"Encerramento do MDF-e pelo Proprietário do Veículo"_s);
    QCOMPARE(janela.edtData->date(), QDate::currentDate());
    QCOMPARE(janela.cbxUF->currentData().toString(), u"MG"_s); // the company's state
    QVERIFY(janela.cbxMunicipio->count() > 100);
    janela.cbxUF->setCurrentIndex(janela.cbxUF->findData(u"EX"_s));
    QVERIFY(!janela.cbxMunicipio->isEnabled());
    QCOMPARE(janela.cbxMunicipio->currentText(), u"EXTERIOR"_s);
    janela.show();
    // The company's own manifest is closed with its own button.
    QSqlQuery q(FBanco->Dtm().Banco());
    q.prepare(u"SELECT XML_CHAVE, XML_PROTOCOLO FROM MDFE WHERE ID_MDFE = ?"_s);
    q.addBindValue(FID);
    QVERIFY(q.exec() && q.next());
    const QString chave = q.value(0).toString().trimmed();
    const QString protocolo = q.value(1).toString().trimmed();
    janela.edtChave->setText(chave);
    janela.edtProtocolo->setText(protocolo);
    Foto(janela, u"encerramento-terceiro"_s);
    janela.btnConfirmar->click();
    QCOMPARE(FErros.size(), 1);
    QVERIFY2(FErros.first().contains(
                 u"Este MDF-e foi emitido pela própria empresa: use o botão Encerrar MDF-e."_s),
             qPrintable(FErros.first()));
    QVERIFY(janela.isVisible());
}

void TstJanelasEventos::eventosTerceiros()
{
    FErros.clear();
    // Two stored events of the company on another company's manifest.
    const QString chave = u"31261211444777000161580010000000071000000070"_s;
    for (int i = 1; i <= 2; ++i)
        FBanco->Exec(
            u"INSERT INTO MDFE_EVENTO_TERCEIRO (ID_EMPRESA, ID_EVENTO_TERCEIRO, CHAVE, PROTOCOLO_MDFE, "
            u"TIPO, SEQUENCIA, DTHR_EVENTO, NUMERO_PROTOCOLO, STATUS, MOTIVO, XML) VALUES (1, ?, ?, "
            u"'931260000000007', ?, 1, CURRENT_TIMESTAMP, ?, 135, "
            u"'Evento registrado e vinculado a MDF-e', ?)"_s,
            QVariantList{i, chave, QString(i == 1 ? u"CONFSERV"_s : u"ENCTERC"_s),
                         QString(u"93126000000010"_s + QString::number(i)),
                         u"<procEventoMDFe>%1</procEventoMDFe>"_s.arg(i)});
    TfrmMDFEeventosTerceiros janela(FDtm.get());
    QCOMPARE(janela.windowTitle(), u"Eventos em MDF-e de Terceiros"_s);
    QCOMPARE(janela.grdEventos->rowCount(), 2);
    // Newest first.
    QCOMPARE(janela.grdEventos->item(0, 1)->text(), u"Encerramento"_s);
    QCOMPARE(janela.grdEventos->item(1, 1)->text(), u"Confirmação do Serviço"_s);
    QCOMPARE(janela.grdEventos->item(0, 2)->text(), chave);
    QCOMPARE(janela.grdEventos->item(0, 5)->text(), u"135 - Evento registrado e vinculado a MDF-e"_s);
    janela.show();
    Foto(janela, u"eventos-terceiros"_s);
    QVERIFY(janela.btnExportarXML->isEnabled());
    QTemporaryDir destino;
    QString proposto;
    QString titulo;
    janela.EscolherArquivo = [&](const QString& aTitulo, const QString& aProposto) {
        titulo = aTitulo;
        proposto = aProposto;
        return destino.filePath(aProposto);
    };
    janela.btnExportarXML->click();
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
    QCOMPARE(titulo, u"Selecione o Evento"_s);
    QCOMPARE(proposto, chave + u"-encterc-procEventoMDFe.xml"_s);
    QFile f(destino.filePath(proposto));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("<procEventoMDFe>2</procEventoMDFe>"));
    janela.btnFechar->click();
    QVERIFY(!janela.isVisible());
    FBanco->Exec(u"DELETE FROM MDFE_EVENTO_TERCEIRO"_s);
}

void TstJanelasEventos::pagamentoOperacao()
{
    FErros.clear();
    TfrmMDFEpagamentoOperacao janela(FDtm.get(), Processado());
    QCOMPARE(janela.windowTitle(), u"Pagamento da Operação de Transporte"_s);
    QCOMPARE(janela.edtQtdViagens->value(), 1);
    QCOMPARE(janela.edtNroViagem->value(), 1);
    QCOMPARE(janela.edtQtdViagens->maximum(), 99999);
    // The manifest carries no payment: the list starts empty.
    QCOMPARE(janela.grdPagamentos->rowCount(), 0);
    QVERIFY(!janela.btnExcluir->isEnabled());
    janela.show();
    janela.btnConfirmar->click();
    QCOMPARE(FErros.size(), 1);
    QVERIFY2(FErros.last().contains(u"Favor informar ao menos um pagamento."_s), qPrintable(FErros.last()));

    // Two payments; "Excluir" removes the selected one.
    for (const QString& nome : {u"PRIMEIRO PAGADOR"_s, u"SEGUNDO PAGADOR"_s}) {
        TinfPagCollectionItem& p = janela.Pagamentos.Add();
        p.xNome = nome;
        p.CNPJCPF = u"52998224725"_s;
        p.vContrato = 1500.5;
        p.indPag = TIndPagMDFe::ipVista;
        auto& comp = p.Comp.Add();
        comp.tpComp = TTipoCompMDFe::tcpFrete;
        comp.vComp = 1500.5;
        p.infBanc.PIX = u"fiscal@pagador.com.br"_s;
    }
    janela.MostrarPagamentos();
    QCOMPARE(janela.grdPagamentos->rowCount(), 2);
    QCOMPARE(janela.grdPagamentos->item(1, 2)->text(), u"1.500,50"_s);
    QCOMPARE(janela.grdPagamentos->item(1, 3)->text(), u"À vista"_s);
    janela.grdPagamentos->setCurrentCell(0, 0);
    janela.btnExcluir->click();
    QCOMPARE(janela.Pagamentos.Count(), 1);
    QCOMPARE(janela.grdPagamentos->item(0, 0)->text(), u"SEGUNDO PAGADOR"_s);

    janela.edtQtdViagens->setValue(2);
    janela.edtNroViagem->setValue(3);
    janela.btnConfirmar->click();
    QVERIFY2(
        FErros.last().contains(u"O número da viagem não pode ser maior que a quantidade total de viagens."_s),
        qPrintable(FErros.last()));
    // The manifest's vehicle owner is not a TAC Agregado (723): nothing sent nor stored.
    janela.edtNroViagem->setValue(2);
    janela.btnConfirmar->click();
    QCOMPARE(FErros.size(), 3);
    QVERIFY2(
        FErros.last().contains(
            u"O pagamento da operação só pode ser informado para veículo de proprietário TAC Agregado."_s),
        qPrintable(FErros.last()));
    QVERIFY(janela.isVisible());
    QCOMPARE(Eventos(u"PAGTO"_s), 0);
    Foto(janela, u"pagamento-operacao"_s);
}

void TstJanelasEventos::alteracaoPagamento()
{
    FErros.clear();
    {
        // No payment in the manifest and no payment event: nothing proposed.
        TfrmMDFEalteracaoPagamento janela(FDtm.get(), Processado());
        QCOMPARE(janela.windowTitle(), u"Alteração do Pagamento do Serviço de Transporte"_s);
        janela.show();
        QVERIFY(!janela.grpViagens->isVisible());
        QCOMPARE(janela.grdPagamentos->rowCount(), 0);
        janela.btnConfirmar->click();
        QCOMPARE(FErros.size(), 1);
        QVERIFY2(FErros.last().contains(u"Favor informar o pagamento alterado."_s),
                 qPrintable(FErros.last()));

        TinfPagCollectionItem& p = janela.Pagamentos.Add();
        p.xNome = u"NOVO PAGADOR"_s;
        p.CNPJCPF = u"52998224725"_s;
        p.vContrato = 800;
        p.indPag = TIndPagMDFe::ipVista;
        auto& comp = p.Comp.Add();
        comp.tpComp = TTipoCompMDFe::tcpFrete;
        comp.vComp = 800;
        p.infBanc.PIX = u"fiscal@pagador.com.br"_s;
        janela.MostrarPagamentos();
        Foto(janela, u"alteracao-pagamento"_s);
        janela.btnConfirmar->click();
        QVERIFY2(FErros.size() == 1, qPrintable(FErros.join(u'\n')));
        QCOMPARE(janela.result(), int(QDialog::Accepted));
        QCOMPARE(FInteracao.Perguntas.last(),
                 u"Alteração do Pagamento do Serviço de Transporte: Deseja realmente "
                 u"alterar o pagamento do serviço de transporte ?"_s);
        QCOMPARE(FInteracao.Mensagens.last(),
                 u"Alteração do Pagamento do Serviço de Transporte: Alteração do pagamento registrada!"_s);
        QCOMPARE(Eventos(u"ALTPAGTO"_s), 1);
    }
    // The next change proposes the payment of the stored event.
    TfrmMDFEalteracaoPagamento proxima(FDtm.get(), Processado());
    QCOMPARE(proxima.grdPagamentos->rowCount(), 1);
    QCOMPARE(proxima.grdPagamentos->item(0, 0)->text(), u"NOVO PAGADOR"_s);
    QCOMPARE(proxima.grdPagamentos->item(0, 2)->text(), u"800,00"_s);
}

QTEST_MAIN(TstJanelasEventos)
#include "tst_janelas_eventos.moc"
