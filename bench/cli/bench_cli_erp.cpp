// karvo-mdfe as an ERP and an accountant run it, on the embedded database:
//
// - BM_Importar: `importar` of the README's trip, one process per manifest,
//   1 000 of them; its wall time and CPU per manifest (ms_cpu) and the peak
//   memory of one process (pico_MB). BM_InicioParteCompleta (`importar --help`
//   of the full part: libraries loaded, nothing attached) and
//   BM_InicioComBanco (`listar --situacao D` on a company with no denied
//   manifest: the database attached and the company made current, no work)
//   tell what the start of the process costs against the work.
// - BM_ExportarMes: `exportar --periodo` of a month with 10 000 processed
//   manifests and 2 000 events: wall time, the process's peak memory
//   (pico_MB, the kernel's account of the finished child) and the ZIP's size.
//
// The database is made once per run in a temporary folder.
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "bench/common/ProcessoFilho.h"
#include "data/TCriadorBanco.h"
#include "data/TParametrosBanco.h"
#include "data/TProtecaoDados.h"
#include "data/TconfigINI.h"
#include "data/TdtmDefault.h"
#include "tests/cli/ExemplosReadme.h"

#include <benchmark/benchmark.h>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int ManifestosDoMes = 10000;
constexpr int EventosDoMes = 2000;
const QDate MesExportado(2026, 11, 1);

// A key with the month of today and its check digit made again.
QString Redatar(const QString& aChave)
{
    const QString base = aChave.left(2) + QDate::currentDate().toString(u"yyMM"_s) + aChave.mid(6, 37);
    int soma = 0;
    int peso = 2;
    for (qsizetype i = base.size() - 1; i >= 0; --i) {
        soma += base.at(i).digitValue() * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int resto = soma % 11;
    return base + QString::number(resto < 2 ? 0 : 11 - resto);
}

// A processed manifest of about the size of a real road manifest.
QString XmlProcessado(int aNumero)
{
    QString xml =
        u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><mdfeProc xmlns=\"http://www.portalfiscal.inf.br/"
        u"mdfe\" versao=\"3.00\"><MDFe><infMDFe Id=\"MDFe%1\">"_s.arg(aNumero, 44, 10, QChar(u'3'));
    while (xml.size() < 8000)
        xml += u"<infCTe><chCTe>31191211222333000181570010000000011000000010</chCTe></infCTe>"_s;
    return xml + u"</infMDFe></MDFe></mdfeProc>"_s;
}

TProcessoFilho Rodar(const QStringList& aArgumentos)
{
    return RodarProcessoFilho(QStringLiteral(KARVO_CLI), aArgumentos);
}

struct TAmbiente
{
    QTemporaryDir Pasta;
    QString Viagem;
    QString Erro;

    TAmbiente()
    {
        qputenv("XDG_CONFIG_HOME", Pasta.filePath(u"xdg"_s).toLocal8Bit());
        QFile ini(Pasta.filePath(u"config.ini"_s));
        ini.open(QIODevice::WriteOnly);
        ini.write("[BANCO]\r\nSERVER=LOCAL\r\n");
        ini.close();
        TParametrosBanco p;
        p.Banco = Pasta.filePath(u"bd.fdb"_s);
        TCriadorBanco::Criar(p, false);
        {
            TProtecaoDados protecao(Pasta.filePath(u"chave.bin"_s));
            TconfigINI config(Pasta.filePath(u"config.ini"_s));
            TdtmDefault dtm(&config, &protecao, Pasta.path(), u"bench"_s);
            Preencher(dtm.Banco());
            dtm.Desconectar();
        }
        // The README's trip, its CT-e of this month.
        QJsonObject mdfe = QJsonDocument::fromJson(readme::ExemploJsonErp()).object();
        QByteArray json = QJsonDocument(mdfe).toJson();
        const QString chave = u"31241211222333000181570010000012341000012343"_s;
        json.replace(chave.toUtf8(), Redatar(chave).toUtf8());
        Viagem = Pasta.filePath(u"viagem.json"_s);
        QFile v(Viagem);
        if (mdfe.isEmpty() || !v.open(QIODevice::WriteOnly) || v.write(json) != json.size())
            Erro = u"README sem o exemplo ERP"_s;
    }

    void Preencher(QSqlDatabase aBanco)
    {
        QSqlQuery q(aBanco);
        q.exec(
            u"INSERT INTO EMPRESA (ID_EMPRESA, RAZAOSOCIAL, NOMEFANTASIA, CNPJ, IE_ESTADUAL, ENDERECO, "
            u"NUMERO, "
            u"BAIRRO, CEP, ID_CIDADES_IBGE, ID_CIDADES_UF, MDFE_ID_SERIE, CTEOS_ID_SERIE, TELEFONE, EMAIL) "
            u"VALUES (1, 'TRANSPORTES BENCH LTDA', 'BENCH', '11222333000181', '062.307.904/0081', 'RUA A', "
            u"'100', 'CENTRO', '30130-010', 3106200, 'MG', 1, 0, '(31) 3333-4444', 'bench@example.com')"_s);
        const QDateTime inicio(MesExportado, QTime(0, 5));
        // The month: processed manifests spread over it, in batches of 2000.
        for (int lote = 0; lote < ManifestosDoMes / 2000; ++lote) {
            aBanco.transaction();
            QSqlQuery ins(aBanco);
            ins.prepare(u"INSERT INTO MDFE (ID_EMPRESA, ID_MDFE, ID_SERIE, DATAHORA_EMISSAO, ID_SITUACAO, "
                        u"XML_CHAVE, XML_PROTOCOLO, XML_STRING_PROTOCOLO, VEICULO_PLACA) "
                        u"VALUES (1, ?, 2, ?, 'F', ?, ?, ?, 'ABC1D23')"_s);
            for (int i = lote * 2000 + 1; i <= (lote + 1) * 2000; ++i) {
                ins.bindValue(0, i);
                ins.bindValue(1, inicio.addSecs(qint64(i) * 250));
                ins.bindValue(2, u"3126111122233300018158002%1"_s.arg(i, 19, 10, QChar(u'0')));
                ins.bindValue(3, u"931260000%1"_s.arg(i, 6, 10, QChar(u'0')));
                ins.bindValue(4, XmlProcessado(i));
                if (!ins.exec())
                    qFatal("%s", qPrintable(ins.lastError().text()));
            }
            ins.finish();
            aBanco.commit();
        }
        aBanco.transaction();
        QSqlQuery ev(aBanco);
        ev.prepare(
            u"INSERT INTO MDFE_EVENTO (ID_EMPRESA, ID_MDFE, ID_SERIE, ID_MDFE_EVENTO, TIPO, DTHR_EVENTO, "
            u"STATUS, XML, SEQUENCIA) VALUES (1, ?, 2, 1, 'ENC', ?, 135, ?, 1)"_s);
        for (int i = 1; i <= EventosDoMes; ++i) {
            ev.bindValue(0, i);
            ev.bindValue(1, inicio.addSecs(qint64(i) * 250 + 3600));
            ev.bindValue(2,
                         u"<procEventoMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\">"
                         u"<eventoMDFe><infEvento Id=\"ID110112%1001\"/></eventoMDFe></procEventoMDFe>"_s.arg(
                             i, 44, 10, QChar(u'3')));
            if (!ev.exec())
                qFatal("%s", qPrintable(ev.lastError().text()));
        }
        ev.finish();
        aBanco.commit();
    }

    QStringList Base() const { return {u"--home"_s, Pasta.path(), u"--empresa"_s, u"1"_s}; }
};

TAmbiente& Ambiente()
{
    static TAmbiente a;
    return a;
}

void Medir(benchmark::State& aState, const QStringList& aArgumentos)
{
    if (!Ambiente().Erro.isEmpty()) {
        aState.SkipWithError(Ambiente().Erro.toStdString().c_str());
        return;
    }
    double cpu = 0;
    double pico = 0;
    long vezes = 0;
    for (auto _ : aState) {
        const TProcessoFilho r = Rodar(aArgumentos);
        if (!r.Ok) {
            aState.SkipWithError("the command failed");
            return;
        }
        cpu += r.CPU;
        pico = std::max(pico, r.PicoMB);
        ++vezes;
    }
    aState.counters["ms_cpu"] = cpu / double(vezes) * 1e3;
    aState.counters["pico_MB"] = pico;
}

} // namespace

// The full part started and ended: libraries loaded, no database.
void BM_InicioParteCompleta(benchmark::State& state)
{
    Medir(state, {u"importar"_s, u"--help"_s});
}
BENCHMARK(BM_InicioParteCompleta)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

// Started, the database attached, the company made current, nothing done.
void BM_InicioComBanco(benchmark::State& state)
{
    Medir(state, Ambiente().Base() + QStringList{u"listar"_s, u"--situacao"_s, u"D"_s});
}
BENCHMARK(BM_InicioComBanco)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

// One manifest a process, 1 000 of them.
void BM_Importar(benchmark::State& state)
{
    Medir(state, Ambiente().Base() + QStringList{u"importar"_s, Ambiente().Viagem});
}
BENCHMARK(BM_Importar)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1000);

// A month of 10 000 manifests and 2 000 events into one ZIP.
void BM_ExportarMes(benchmark::State& state)
{
    const QString zip = Ambiente().Pasta.filePath(u"mes.zip"_s);
    Medir(state, Ambiente().Base() + QStringList{u"exportar"_s, u"--periodo"_s,
                                                 MesExportado.toString(u"yyyy-MM"_s), u"-o"_s, zip});
    state.counters["zip_MB"] = double(QFileInfo(zip).size()) / 1048576.0;
    state.counters["documentos"] = ManifestosDoMes + EventosDoMes;
}
BENCHMARK(BM_ExportarMes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The database layer of this process wants an application object.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
