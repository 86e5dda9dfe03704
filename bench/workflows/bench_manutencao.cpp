// The manifest management window over a company with 50 000 manifests in the
// embedded database, each with its signed and processed XML stored: the time
// until the window shows its first rows, the cost of moving through the list
// and the memory of the process.
//
// The database is made once (it takes a while) in the folder
// KARVO_BENCH_PASTA, default <temp>/karvo-bench-manutencao, and reused by the
// next runs; delete the folder to make it again.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "companies/TEmitenteClass.h"
#include "data/RecordSet.h"
#include "data/TCriadorBanco.h"
#include "data/TParametrosBanco.h"
#include "data/TProtecaoDados.h"
#include "data/TconfigINI.h"
#include "data/TdtmDefault.h"
#include "workflows/TGlobaisMDFE.h"
#include "workflows/TdtmMDFE.h"
#include "workflows/janelas/TfrmMDFEmanutencao.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int Manifestos = 50000;

// Stored XML of about the size of a real road manifest with a few documents.
QString XmlDeExemplo(int aNumero, int aTamanho)
{
    QString xml =
        u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><mdfeProc versao=\"3.00\"><MDFe><infMDFe Id=\"MDFe%1\">"_s
            .arg(aNumero, 44, 10, QChar(u'3'));
    while (xml.size() < aTamanho)
        xml += u"<infCTe><chCTe>31191211222333000181570010000000011000000010</chCTe></infCTe>"_s;
    return xml + u"</infMDFe></MDFe></mdfeProc>"_s;
}

long MemoriaMaximaMB()
{
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    return uso.ru_maxrss / 1024; // kilobytes on Linux
}

struct TAmbiente
{
    TAmbiente()
    {
        const QString pasta =
            qEnvironmentVariable("KARVO_BENCH_PASTA", QDir::temp().filePath(u"karvo-bench-manutencao"_s));
        QDir().mkpath(pasta);
        Protecao = std::make_unique<TProtecaoDados>(pasta + u"/chave.bin"_s);
        QFile ini(pasta + u"/config.ini"_s);
        ini.open(QIODevice::WriteOnly);
        ini.write("[BANCO]\r\nSERVER=LOCAL\r\n");
        ini.close();
        TParametrosBanco p;
        p.Banco = pasta + u"/bd.fdb"_s;
        const bool novo = !QFile::exists(p.Banco);
        if (novo)
            TCriadorBanco::Criar(p, false);
        Config = std::make_unique<TconfigINI>(pasta + u"/config.ini"_s);
        Dtm = std::make_unique<TdtmDefault>(Config.get(), Protecao.get(), pasta, u"bench"_s);
        if (novo)
            Preencher();
        Emitente.SetConexao(Dtm.get());
        Emitente.IniciarEmitente(1);
        MDFE = std::make_unique<TdtmMDFE>(Dtm.get(), &Emitente, Protecao.get(), pasta);
    }

    void Preencher()
    {
        QSqlDatabase banco = Dtm->Banco();
        QSqlQuery q(banco);
        q.exec(
            u"INSERT INTO EMPRESA (ID_EMPRESA, RAZAOSOCIAL, NOMEFANTASIA, CNPJ, IE_ESTADUAL, ENDERECO, "
            u"NUMERO, "
            u"BAIRRO, CEP, ID_CIDADES_IBGE, ID_CIDADES_UF, MDFE_ID_SERIE, CTEOS_ID_SERIE, TELEFONE, EMAIL) "
            u"VALUES (1, 'TRANSPORTES BENCH LTDA', 'BENCH', '11222333000181', '062.307.904/0081', 'RUA A', "
            u"'100', 'CENTRO', '30130-010', 3106200, 'MG', 1, 0, '(31) 3333-4444', 'bench@example.com')"_s);
        const char situacoes[] = {'F', 'F', 'F', 'E', 'C', 'F', 'F', 'A', 'F', 'D'};
        const QDateTime inicio(QDate(2019, 1, 1), QTime(8, 0));
        // In batches of 5000, one transaction each.
        for (int lote = 0; lote < Manifestos / 5000; ++lote) {
            banco.transaction();
            QSqlQuery ins(banco);
            ins.prepare(u"INSERT INTO MDFE (ID_EMPRESA, ID_MDFE, ID_SERIE, DATAHORA_EMISSAO, ID_SITUACAO, "
                        u"XML_CHAVE, XML_PROTOCOLO, XML_STRING, XML_STRING_PROTOCOLO, VEICULO_PLACA) "
                        u"VALUES (1, ?, 1, ?, ?, ?, ?, ?, ?, 'ABC1D23')"_s);
            for (int i = lote * 5000 + 1; i <= (lote + 1) * 5000; ++i) {
                const QString s = QString(QChar::fromLatin1(situacoes[i % 10]));
                ins.bindValue(0, i);
                ins.bindValue(1, inicio.addSecs(qint64(i) * 2400));
                ins.bindValue(2, s);
                ins.bindValue(3, u"3119121122233300018158001%1"_s.arg(i, 19, 10, QChar(u'0')));
                ins.bindValue(4, s == u"A"_s ? QVariant()
                                             : QVariant(u"931190000%1"_s.arg(i, 6, 10, QChar(u'0'))));
                ins.bindValue(5, XmlDeExemplo(i, 6000));
                ins.bindValue(6, s == u"A"_s ? QVariant() : QVariant(XmlDeExemplo(i, 8000)));
                if (!ins.exec())
                    qFatal("%s", qPrintable(ins.lastError().text()));
            }
            ins.finish();
            banco.commit();
        }
    }

    std::unique_ptr<TProtecaoDados> Protecao;
    std::unique_ptr<TconfigINI> Config;
    std::unique_ptr<TdtmDefault> Dtm;
    TEmitenteClass Emitente;
    std::unique_ptr<TdtmMDFE> MDFE;
};

TAmbiente& Ambiente()
{
    static TAmbiente ambiente;
    return ambiente;
}

// Embeds the window as the main window does and waits until its grid has
// painted its first rows.
TfrmMDFEmanutencao* Abrir(QWidget& aPainel)
{
    auto* janela = TfrmDefaultConsulta::Manutencao<TfrmMDFEmanutencao>(&aPainel);
    QApplication::processEvents();
    janela->dbGrid->viewport()->repaint();
    return janela;
}

// From the click on "MDF-e Manutenção" to the first rows on screen.
void BM_PrimeirasLinhas(benchmark::State& state)
{
    TAmbiente& a = Ambiente();
    QWidget painel;
    painel.resize(1100, 600);
    painel.show();
    int linhas = 0;
    for (auto _ : state) {
        TfrmMDFEmanutencao* janela = Abrir(painel);
        linhas = janela->qryDefault()->RecordCount();
        state.PauseTiming();
        TfrmDefaultConsulta::DestruirAtual();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["linhas"] = linhas;
    state.counters["pico_MB"] = double(MemoriaMaximaMB());
    (void)a;
}

// The list's statement alone, and the same statement reading the stored XML
// as a list that carried it would.
void BM_ConsultaLista(benchmark::State& state)
{
    TAmbiente& a = Ambiente();
    const bool comXml = state.range(0) != 0;
    RecordSet lista(u"lista"_s, a.Dtm.get());
    lista.SetSQL(u"SELECT ID_MDFE, ID_SERIE, ID_SITUACAO, DATAHORA_EMISSAO, XML_CHAVE"_s +
                 (comXml ? u", XML_STRING, XML_STRING_PROTOCOLO, XML_CANC_PROTOCOLO"_s : QString()) +
                 u" FROM MDFE WHERE ID_EMPRESA = :ID_EMPRESA ORDER BY DATAHORA_EMISSAO DESC"_s);
    lista.SetParametro(u"ID_EMPRESA"_s, 1);
    for (auto _ : state) {
        lista.Fechar();
        lista.Abrir();
        benchmark::DoNotOptimize(lista.RecordCount());
    }
    state.counters["linhas"] = lista.RecordCount();
    state.counters["pico_MB"] = double(MemoriaMaximaMB());
    state.SetLabel(comXml ? "com XML" : "sem XML");
}

// Moving through the open list: one row down with the keyboard, a page down,
// and the jump to the last row with the navigator.
void BM_Navegacao(benchmark::State& state)
{
    Ambiente();
    QWidget painel;
    painel.resize(1100, 600);
    painel.show();
    TfrmMDFEmanutencao* janela = Abrir(painel);
    QTableView* grade = janela->dbGrid;
    grade->setFocus();
    const int tecla = int(state.range(0));
    for (auto _ : state) {
        if (tecla == 0)
            janela->btnUltimo->click();
        else
            QTest::keyClick(grade, Qt::Key(tecla));
        grade->viewport()->repaint();
        state.PauseTiming();
        if (tecla == 0 || janela->qryDefault()->RecNo() >= janela->qryDefault()->RecordCount() - 30)
            janela->btnPrimeiro->click();
        state.ResumeTiming();
    }
    state.SetLabel(tecla == 0 ? "ultimo" : tecla == Qt::Key_Down ? "seta abaixo" : "pagina abaixo");
    state.counters["pico_MB"] = double(MemoriaMaximaMB());
    TfrmDefaultConsulta::DestruirAtual();
}

} // namespace

// In this order: the peak memory of the window is read before a list that
// carries the XML raises it.
BENCHMARK(BM_PrimeirasLinhas)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Navegacao)->Arg(Qt::Key_Down)->Arg(Qt::Key_PageDown)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConsultaLista)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The window finds the module where the desktop's start-up puts it.
    Globais::dtmMDFE = Ambiente().MDFE.get();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
