#include "cli/DocumentosCli.h"

#include <cstdio>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>

#include "cli/EmpresaCli.h"
#include "cli/TComandoCli.h"
#include "data/EKarvoDataException.h"
#include "fiscal/TCertificadosConf.h"
#include "fiscal/TConfiguracoesMDFe.h"
#include "fiscal/TKarvoMDFe.h"
#include "mdfe/io/TMDFeR.h"
#include "mdfe/model/TMDFe.h"
#include "mdfe/xml/EKarvoDFeException.h"
#include "mdfe/xml/TLeitor.h"
#include "security/TDFeSSL.h"
#include "workflows/TdtmMDFE.h"

using namespace Qt::Literals::StringLiterals;

namespace DocumentosCli {

QByteArray LerArquivo(const QString& aCaminho)
{
    QFile arquivo(aCaminho);
    if (!QFileInfo(aCaminho).isFile())
        throw EKarvoDataException(u"Arquivo não encontrado: %1"_s.arg(aCaminho));
    if (!arquivo.open(QIODevice::ReadOnly))
        throw EKarvoDataException(
            u"Não foi possível ler o arquivo %1: %2"_s.arg(aCaminho, arquivo.errorString()));
    return arquivo.readAll();
}

void GravarArquivo(const QString& aCaminho, const QByteArray& aDados)
{
    QSaveFile arquivo(aCaminho);
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(aDados) != aDados.size() || !arquivo.commit())
        throw EKarvoDataException(
            u"Não foi possível gravar o arquivo %1: %2"_s.arg(aCaminho, arquivo.errorString()));
}

QString ElementoRaiz(const QByteArray& aXml, const QString& aCaminho)
{
    QXmlStreamReader leitor(aXml);
    while (!leitor.atEnd()) {
        if (leitor.readNext() == QXmlStreamReader::StartElement)
            return leitor.name().toString();
    }
    throw EKarvoOperacaoRecusada(u"O arquivo %1 não é um XML válido: %2"_s.arg(
        aCaminho, leitor.hasError() ? leitor.errorString() : u"nenhum elemento"_s));
}

std::unique_ptr<TMDFe> LerManifesto(const QByteArray& aXml, const QString& aCaminho)
{
    const QString raiz = ElementoRaiz(aXml, aCaminho);
    if (raiz != u"MDFe"_s && raiz != u"mdfeProc"_s)
        throw EKarvoOperacaoRecusada(
            u"O arquivo %1 não é um MDF-e (documento %2); informe um MDFe ou mdfeProc."_s.arg(aCaminho,
                                                                                              raiz));
    auto modelo = std::make_unique<TMDFe>();
    TMDFeR leitor(*modelo);
    leitor.Leitor().setArquivo(QString::fromUtf8(aXml));
    try {
        leitor.LerXml();
    } catch (const EKarvoDFeException& e) {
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
    TEmpresaCli::AdicionarOpcoes(aParser);
}

// The certificate of the company's configuration row, as the application
// prepares it for the manifest component.
static void CertificadoDaEmpresa(TDFeSSL& aSSL, const QCommandLineParser& aParser,
                                 const TContextoCli& aContexto)
{
    TEmpresaCli empresa(aContexto, aParser);
    TdtmMDFE dtm(&empresa.Dtm(), &empresa.Emitente(), &empresa.Protecao(), aContexto.PastaAplicacao());
    dtm.Configurar();
    const TCertificadosConf& c = dtm.KarvoMDFe().Configuracoes().Certificados();
    if (c.ArquivoPFX().isEmpty() && c.NumeroSerie().isEmpty())
        throw EKarvoDataException(
            u"A empresa %1 não tem certificado configurado; informe --pfx ou --certificado."_s.arg(
                empresa.Emitente().ID()));
    if (!c.ArquivoPFX().isEmpty())
        aSSL.SetArquivoPFX(c.ArquivoPFX());
    else
        aSSL.SetNumeroSerie(c.NumeroSerie());
    aSSL.SetSenha(c.Senha());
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
    if (!pfx && !serie) {
        if (aParser.isSet(u"empresa"_s)) {
            CertificadoDaEmpresa(aSSL, aParser, aContexto);
            aSSL.CarregarCertificado();
            return;
        }
        if (aCertificadoObrigatorio)
            throw EKarvoDataException(u"Informe o certificado: --pfx ARQUIVO ou --certificado SERIE, com "
                                      u"--senha-arquivo ARQUIVO, ou a empresa (--empresa ID)."_s);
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
    aSSL.CarregarCertificado();
}

void Saida(const QString& aArquivo, const QByteArray& aDados)
{
    if (!aArquivo.isEmpty()) {
        GravarArquivo(aArquivo, aDados);
        return;
    }
    std::fwrite(aDados.constData(), 1, static_cast<std::size_t>(aDados.size()), stdout);
    if (!aDados.endsWith('\n'))
        std::fputs("\n", stdout);
}

int ErroUso(const QCommandLineParser& aParser, const QString& aMensagem)
{
    std::fprintf(stderr, "%s\n\n%s", aMensagem.toUtf8().constData(), aParser.helpText().toUtf8().constData());
    return 2;
}

} // namespace DocumentosCli
