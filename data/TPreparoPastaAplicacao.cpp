// The application folder's first-start preparation, kept apart from
// TPastaAplicacao.cpp: it creates databases, and the programs that only need
// to know the folder must not load the database libraries for it.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "data/EKarvoDataException.h"
#include "data/TCriadorBanco.h"
#include "data/TPastaAplicacao.h"
#include "data/TconfigINI.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// mkpath also succeeds when the folder already exists, so calling this on a prepared folder
// changes nothing.
void CriarPasta(const QString& aPasta)
{
    if (!QDir().mkpath(aPasta))
        throw EKarvoDataException(u"Não foi possível criar a pasta \"%1\"."_s.arg(aPasta));
}

} // namespace

// An existing config.ini is left as it is, whatever it holds.
void CriarConfigPadrao(const QString& aPasta)
{
    const QString ini = QDir(aPasta).filePath(u"config.ini"_s);
    if (!QFile::exists(ini)) {
        QFile arquivo(ini);
        if (!arquivo.open(QIODevice::WriteOnly))
            throw EKarvoDataException(
                u"Não foi possível criar o arquivo \"%1\": %2"_s.arg(ini, arquivo.errorString()));
        // The default names the embedded database (SERVER=LOCAL) with an empty SERVER_PATH, which
        // is what PrepararPastaAplicacao checks before creating bd.fdb.
        arquivo.write(
            "[CONFIG]\r\nFormPrincipalWidth=1024\r\nFormPrincipalHeigth=768\r\n"
            "FormWindowState=Maximizado\r\n\r\n[BANCO]\r\nSERVER=LOCAL\r\nPORTA=3050\r\nSERVER_PATH=\r\n");
        if (!arquivo.flush())
            throw EKarvoDataException(
                u"Não foi possível gravar o arquivo \"%1\": %2"_s.arg(ini, arquivo.errorString()));
    }
}

void PrepararPastaAplicacao(const QString& aPasta, const std::function<void(const QString&)>& aProgresso)
{
    const QDir pasta(aPasta);
    CriarPasta(aPasta);
    // mkpath builds intermediate levels, so "SCHEMAS/MDFE/3.0" also creates SCHEMAS and
    // SCHEMAS/MDFE.
    for (const QString& sub : {u"Log"_s, u"CERTIFICADOS"_s, u"DOCUMENTOS"_s, u"SCHEMAS/MDFE/3.0"_s})
        CriarPasta(pasta.filePath(sub));

    // This must come before TconfigINI reads the file further down, so that a new folder has a
    // configuration to read.
    CriarConfigPadrao(aPasta);
    const QString ini = pasta.filePath(u"config.ini"_s);

    // The official schemas come with the installed program; a schema the
    // user already has is left as it is.
    if (const QString dados = PastaDadosInstalados(); !dados.isEmpty()) {
        const QDir origem(dados + u"/schemas/MDFE/3.0"_s);
        const QDir destino(pasta.filePath(u"SCHEMAS/MDFE/3.0"_s));
        QDirIterator it(origem.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString arquivo = it.next();
            // The relative path keeps the subfolder layout: origem/a/b.xsd is copied to
            // destino/a/b.xsd.
            const QString alvo = destino.filePath(origem.relativeFilePath(arquivo));
            if (QFile::exists(alvo))
                continue;
            CriarPasta(QFileInfo(alvo).absolutePath());
            if (!QFile::copy(arquivo, alvo))
                throw EKarvoDataException(
                    u"Não foi possível copiar o schema \"%1\" para \"%2\"."_s.arg(arquivo, alvo));
            // The copy is set to owner read-write and read-only for group and others, whatever
            // mode the installed file had; the result is not checked.
            QFile::setPermissions(alvo,
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        }
    }

    const TconfigINI config(ini);
    const QString banco = pasta.filePath(u"bd.fdb"_s);
    // Only an embedded configuration with no bd.fdb creates a database; a server configuration, or
    // an existing file, skips this step.
    if (config.Conexao().Server() == u"LOCAL"_s && !QFile::exists(banco)) {
        if (aProgresso)
            aProgresso(u"Criando o banco de dados %1..."_s.arg(banco));
        TParametrosBanco destino;
        destino.Banco = banco;
        // Servidor stays empty, so the embedded engine is used; aSubstituir is false, so an
        // existing database is refused rather than replaced.
        TCriadorBanco::Criar(destino, false, aProgresso);
    }
}
