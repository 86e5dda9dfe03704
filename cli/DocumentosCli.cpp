/*
 * Implements the helpers shared by the document commands: file input and output, root-element
 * detection, manifest loading, certificate options and security setup, running over several
 * inputs, choosing output paths and reporting usage errors. ConfigurarSeguranca picks the
 * certificate source from the parsed options and always ends by loading through
 * CarregarCertificado. That helper retries with the legacy OpenSSL providers after a first
 * failure. CadaArquivo maps the two exception kinds thrown throughout these helpers to exit codes
 * when several inputs run.
 */
#include "cli/DocumentosCli.h"

#include <algorithm>
#include <cstdio>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamReader>

#include "cli/TComandoCli.h"
#include "data/EKarvoDataException.h"
#include "data/TPastaAplicacao.h"
#include "data/TTraducaoQt.h"
#include "mdfe/io/TMDFeR.h"
#include "mdfe/model/TMDFe.h"
#include "mdfe/xml/ArquivoCompleto.h"
#include "mdfe/xml/EKarvoDFeException.h"
#include "mdfe/xml/TLeitor.h"
#include "security/TDFeSSL.h"

using namespace Qt::Literals::StringLiterals;

namespace DocumentosCli {

QByteArray LerArquivo(const QString& aCaminho)
{
    QFile arquivo(aCaminho);
    // Checked before opening, so a missing path or a directory gives "not found" rather than a
    // generic open error.
    if (!QFileInfo(aCaminho).isFile())
        throw EKarvoDataException(u"Arquivo não encontrado: %1"_s.arg(aCaminho));
    if (!arquivo.open(QIODevice::ReadOnly))
        throw EKarvoDataException(
            u"Não foi possível ler o arquivo %1: %2"_s.arg(aCaminho, arquivo.errorString()));
    return arquivo.readAll();
}

void GravarArquivo(const QString& aCaminho, const QByteArray& aDados)
{
    // Failure comes back as a non-empty message rather than an exception; an empty string means
    // the file was written.
    const QString erro = GravarArquivoCompleto(aCaminho, aDados);
    if (!erro.isEmpty())
        throw EKarvoDataException(erro);
}

QString ElementoRaiz(const QByteArray& aXml, const QString& aCaminho)
{
    QXmlStreamReader leitor(aXml);
    // Only the first start element matters, so a document that is broken after its root's opening
    // tag still yields a name here; name() is the local name, so "<x:MDFe>" gives "MDFe".
    while (!leitor.atEnd()) {
        if (leitor.readNext() == QXmlStreamReader::StartElement)
            return leitor.name().toString();
    }
    // When the reader reaches the end without an error but saw no element, the message says
    // "nenhum elemento".
    throw EKarvoOperacaoRecusada(u"O arquivo %1 não é um XML válido: %2"_s.arg(
        aCaminho, leitor.hasError() ? leitor.errorString() : u"nenhum elemento"_s));
}

std::unique_ptr<TMDFe> LerManifesto(const QByteArray& aXml, const QString& aCaminho)
{
    const QString raiz = ElementoRaiz(aXml, aCaminho);
    // An event document is refused here, named by its root, before any model is built.
    if (raiz != u"MDFe"_s && raiz != u"mdfeProc"_s)
        throw EKarvoOperacaoRecusada(
            u"O arquivo %1 não é um MDF-e (documento %2); informe um MDFe ou mdfeProc."_s.arg(aCaminho,
                                                                                              raiz));
    auto modelo = std::make_unique<TMDFe>();
    TMDFeR leitor(*modelo);
    try {
        leitor.LerDocumento(aXml);
    } catch (const EKarvoDFeException& e) {
        // Converting the reader's exception makes an unreadable manifest a refusal rather than an
        // environment failure.
        throw EKarvoOperacaoRecusada(u"Não foi possível ler o MDF-e %1: %2"_s.arg(aCaminho, e.Message()));
    }
    return modelo;
}

void AdicionarOpcoesCertificado(QCommandLineParser& aParser)
{
    aParser.addOption({u"pfx"_s, u"Certificado A1 em arquivo PKCS#12."_s, u"ARQUIVO"_s});
    aParser.addOption(
        {u"certificado"_s, u"Número de série do certificado no armazém da aplicação."_s, u"SERIE"_s});
    aParser.addOption(
        {u"senha-arquivo"_s, u"Arquivo com a senha do PKCS#12 ou o PIN do certificado."_s, u"ARQUIVO"_s});
    // Adding --empresa here means a command using these options must not also call
    // AdicionarOpcaoEmpresa, since QCommandLineParser rejects an option name that is already
    // added.
    AdicionarOpcaoEmpresa(aParser);
}

void AdicionarOpcaoEmpresa(QCommandLineParser& aParser)
{
    aParser.addOption({u"empresa"_s, u"Empresa (ID_EMPRESA) para a qual o comando trabalha."_s, u"ID"_s});
}

// Loads the certificate with OpenSSL's default provider; only a file it
// cannot open (an old PKCS#12 in RC2-40, or a wrong password) costs the
// loading of the legacy provider and a second try.
static void CarregarCertificado(TDFeSSL& aSSL)
{
    try {
        aSSL.CarregarCertificado();
    } catch (const EKarvoDFeException&) {
        // If the legacy providers cannot be loaded, the first exception is rethrown unchanged; a
        // failure on the second try propagates as it is.
        if (!CarregarProvedoresOpenSSL())
            throw;
        aSSL.CarregarCertificado();
    }
}

void ConfigurarSeguranca(TDFeSSL& aSSL, const QCommandLineParser& aParser, const TContextoCli& aContexto,
                         bool aCertificadoObrigatorio)
{
    aSSL.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    aSSL.SetSSLXmlSignLib(TSSLXmlSignLib::xsXmlSec);
    aSSL.SetPathCertificados(QDir(aContexto.PastaAplicacao()).filePath(u"CERTIFICADOS"_s));
    const bool pfx = aParser.isSet(u"pfx"_s);
    const bool serie = aParser.isSet(u"certificado"_s);
    if (pfx && serie)
        throw EKarvoDataException(u"Informe --pfx ou --certificado, não os dois."_s);
    // The company's certificate is used only when neither --pfx nor --certificado is set.
    if (!pfx && !serie) {
        if (aParser.isSet(u"empresa"_s)) {
            // The weak function's address is null in builds without the full part, and this test
            // keeps the call from going through it.
            if (CertificadoDaEmpresa == nullptr)
                throw EKarvoDataException(
                    u"O certificado da empresa é lido pela parte completa do programa."_s);
            CertificadoDaEmpresa(aSSL, aParser, aContexto);
            CarregarCertificado(aSSL);
            return;
        }
        if (aCertificadoObrigatorio)
            throw EKarvoDataException(u"Informe o certificado: --pfx ARQUIVO ou --certificado SERIE, com "
                                      u"--senha-arquivo ARQUIVO, ou a empresa (--empresa ID)."_s);
        // The facade is left with its libraries and store path set but no certificate loaded.
        return;
    }
    if (aParser.isSet(u"senha-arquivo"_s)) {
        QByteArray senha = LerArquivo(aParser.value(u"senha-arquivo"_s));
        // The file holds the password on its first line; the line break is not part of it.
        const qsizetype fim = senha.indexOf('\n');
        if (fim >= 0)
            senha.truncate(fim);
        if (senha.endsWith('\r'))
            senha.chop(1);
        aSSL.SetSenha(senha);
        // Zeroes this local buffer once handed over, so the password does not linger in it.
        senha.fill('\0');
    }
    if (pfx) {
        const QString arquivo = aParser.value(u"pfx"_s);
        if (!QFileInfo(arquivo).isFile())
            throw EKarvoDataException(u"Arquivo não encontrado: %1"_s.arg(arquivo));
        aSSL.SetArquivoPFX(arquivo);
    } else {
        aSSL.SetNumeroSerie(aParser.value(u"certificado"_s));
    }
    CarregarCertificado(aSSL);
}

void AdicionarOpcaoSchemas(QCommandLineParser& aParser)
{
    aParser.addOption(
        {u"schemas"_s, u"Pasta dos schemas (padrão: SCHEMAS/MDFE/3.0 da pasta da aplicação)."_s, u"DIR"_s});
}

int CadaArquivo(const TContextoCli& aContexto, const QStringList& aEntradas,
                const std::function<void(const QString& aEntrada)>& aProcessar)
{
    if (aEntradas.size() == 1) {
        aProcessar(aEntradas.first());
        return 0;
    }
    int codigo = 0;
    // A message that already contains the input's path is kept as is; otherwise "a.xml: " is put
    // in front.
    const auto falha = [&](const QString& aEntrada, QString aMensagem, int aCodigo) {
        if (!aMensagem.contains(aEntrada))
            aMensagem = aEntrada + u": "_s + aMensagem;
        // Written to stderr in both modes; with --json, the error object follows on stdout so that
        // each input still yields one JSON line there.
        std::fprintf(stderr, "%s\n", aMensagem.toLocal8Bit().constData());
        if (aContexto.Json()) {
            const QJsonObject o{{u"ok"_s, false}, {u"arquivo"_s, aEntrada}, {u"mensagem"_s, aMensagem}};
            std::printf("%s\n", QJsonDocument(o).toJson(QJsonDocument::Compact).constData());
        }
        // The worst outcome wins: refused (1), valid (0), then missing (2) ends with 2; refusals
        // alone end with 1.
        codigo = std::max(codigo, aCodigo);
    };
    for (const QString& entrada : aEntradas) {
        try {
            aProcessar(entrada);
        } catch (const EKarvoOperacaoRecusada& e) {
            falha(entrada, e.Mensagem(), 1);
        } catch (const EKarvoDataException& e) {
            falha(entrada, e.Mensagem(), 2);
        } catch (const std::exception& e) {
            falha(entrada, QString::fromUtf8(e.what()), 2);
        }
    }
    return codigo;
}

QString ArquivoDeSaida(const QCommandLineParser& aParser, const QStringList& aEntradas,
                       const QString& aEntrada, const QString& aExtensao)
{
    const QString o = aParser.value(u"o"_s);
    // With one input, -o is a file name or empty for standard output; an existing folder, even for
    // one input, falls through to naming inside it.
    if (aEntradas.size() == 1 && (o.isEmpty() || !QFileInfo(o).isDir()))
        return o;
    if (o.isEmpty() || !QFileInfo(o).isDir())
        throw EKarvoDataException(
            u"Com vários arquivos, -o deve ser uma pasta existente (informado: \"%1\")."_s.arg(o));
    // completeBaseName drops only the last suffix: "a.proc.xml" with ".pdf" becomes "a.proc.pdf"
    // in the folder.
    const QString saida = QDir(o).filePath(QFileInfo(aEntrada).completeBaseName() + aExtensao);
    // Absolute paths are compared, so input "dir/a.xml" with -o "dir" and extension ".xml" is
    // refused.
    if (QFileInfo(saida).absoluteFilePath() == QFileInfo(aEntrada).absoluteFilePath())
        throw EKarvoDataException(
            u"O arquivo %1 seria gravado sobre ele mesmo; informe outra pasta em -o."_s.arg(aEntrada));
    return saida;
}

void Saida(const QString& aArquivo, const QByteArray& aDados)
{
    if (!aArquivo.isEmpty()) {
        GravarArquivo(aArquivo, aDados);
        return;
    }
    // Raw bytes go out without text conversion; a newline is added only when missing, so the shell
    // prompt starts on its own line.
    std::fwrite(aDados.constData(), 1, static_cast<std::size_t>(aDados.size()), stdout);
    if (!aDados.endsWith('\n'))
        std::fputs("\n", stdout);
}

int ErroUso(const QCommandLineParser& aParser, const QString& aMensagem)
{
    InstalarTraducaoQt();
    std::fprintf(stderr, "%s\n\n%s", aMensagem.toUtf8().constData(), aParser.helpText().toUtf8().constData());
    return 2;
}

} // namespace DocumentosCli
