/*
 * Builds the folders where fiscal files are stored. The getters fall back to Docs, Schemas and the
 * services ini inside the application folder, but only when the field is blank and the
 * configuration has an owner. GetPath appends CNPJ, model, date and literal levels to a base
 * folder, in the order held by OrdenacaoPath, and then creates that folder on disk. The CNPJ and
 * model levels ask the owner's security facade and model name when the caller gives none. When set
 * through the setters, the day level can only be on while the month level is also on.
 */
#include "fiscal/TArquivosConf.h"

#include <QCoreApplication>
#include <QDir>

#include "fiscal/IDonoConfiguracoes.h"
#include "fiscal/TConfiguracoes.h"
#include "fiscal/TWebServicesConf.h"
#include "mdfe/xml/TextoXML.h"
#include "security/TDFeSSL.h"

using namespace Qt::Literals::StringLiterals;

namespace {
// Adds a slash only when the path is non-empty and does not already end in one. An empty name adds
// nothing, so a level with no value drops out of the path. Example: "C:/Docs" or "C:/Docs/" plus
// "MDFe" both give "C:/Docs/MDFe".
void Acrescentar(QString& APath, const QString& ANome)
{
    if (ANome.isEmpty())
        return;
    if (!APath.isEmpty() && !APath.endsWith(u'/'))
        APath += u'/';
    APath += ANome;
}
} // namespace

QString TagOrdenacaoPathParaStr(TTagOrdenacaoPath AValue)
{
    switch (AValue) {
    case TTagOrdenacaoPath::opNenhum:
        return u"(nenhum)"_s;
    case TTagOrdenacaoPath::opCNPJ:
        return u"CNPJ"_s;
    case TTagOrdenacaoPath::opModelo:
        return u"Modelo"_s;
    case TTagOrdenacaoPath::opData:
        return u"Data"_s;
    case TTagOrdenacaoPath::opLiteral:
        return u"Literal"_s;
    }
    // Reached only for a value outside the listed enumerators, which gets an empty name.
    return {};
}

TArquivosConf::TArquivosConf(TConfiguracoes& AOwner) : FpConfiguracoes(AOwner) {}

TArquivosConf::~TArquivosConf() = default;

// Copies the flags and the level order directly, without the month and day setters, so the
// source's pairing of month and day is taken as it stands.
void TArquivosConf::Assign(const TArquivosConf& AOrigem)
{
    FPathSalvar = AOrigem.FPathSalvar;
    FPathSchemas = AOrigem.FPathSchemas;
    FIniServicos = AOrigem.FIniServicos;
    FSalvar = AOrigem.FSalvar;
    FAdicionarLiteral = AOrigem.FAdicionarLiteral;
    FSepararPorCNPJ = AOrigem.FSepararPorCNPJ;
    FSepararPorModelo = AOrigem.FSepararPorModelo;
    FSepararPorAno = AOrigem.FSepararPorAno;
    FSepararPorMes = AOrigem.FSepararPorMes;
    FSepararPorDia = AOrigem.FSepararPorDia;
    FOrdenacaoPath = AOrigem.FOrdenacaoPath;
}

// A non-empty KARVO_HOME wins. Otherwise the executable's folder is used, or the working directory
// when no QCoreApplication exists yet.
QString TArquivosConf::PastaAplicacao()
{
    QString base = qEnvironmentVariable("KARVO_HOME");
    if (base.isEmpty())
        base = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    return ComSeparador(base);
}

// Trims before testing, so " /x " becomes "/x/". A blank input returns empty, so callers can still
// see that the setting is unset.
QString TArquivosConf::ComSeparador(const QString& APath)
{
    const QString p = APath.trimmed();
    if (p.isEmpty() || p.endsWith(u'/'))
        return p;
    return p + u'/';
}

// A blank field with an owner gives "<application folder>Docs/". A blank field without an owner
// returns an empty string.
QString TArquivosConf::PathSalvar() const
{
    if (FPathSalvar.trimmed().isEmpty() && FpConfiguracoes.Owner())
        return ComSeparador(PastaAplicacao() + u"Docs"_s);
    return ComSeparador(FPathSalvar);
}

QString TArquivosConf::PathSchemas() const
{
    if (FPathSchemas.trimmed().isEmpty() && FpConfiguracoes.Owner())
        return ComSeparador(PastaAplicacao() + u"Schemas"_s);
    return ComSeparador(FPathSchemas);
}

// Unlike the folder getters, this adds no trailing separator. The default file name comes from the
// services resource name; the manifest configuration sets "KarvoMDFeServicos", giving
// "KarvoMDFeServicos.ini".
QString TArquivosConf::IniServicos() const
{
    if (FIniServicos.trimmed().isEmpty() && FpConfiguracoes.Owner())
        return PastaAplicacao() + FpConfiguracoes.WebServices().ResourceName() + u".ini"_s;
    return FIniServicos.trimmed();
}

void TArquivosConf::SetSepararPorMes(bool AValue)
{
    FSepararPorMes = AValue;
    if (!AValue)
        FSepararPorDia = false;
}

void TArquivosConf::SetSepararPorDia(bool AValue)
{
    FSepararPorDia = AValue;
    if (AValue)
        FSepararPorMes = true;
}

QString TArquivosConf::GetPath(const QString& APath, const QString& ALiteral, const QString& CNPJ,
                               const QDateTime& Data, const QString& ModeloDescr)
{
    // When APath is blank and there is no owner, PathSalvar is empty too, so the levels form a
    // relative path under the working directory.
    QString path = APath.trimmed().isEmpty() ? PathSalvar() : APath.trimmed();

    // Fills the order only once. Example: CNPJ and month flags on give [CNPJ, Data]. Flags changed
    // later no longer alter the order unless the caller empties OrdenacaoPath().
    if (FOrdenacaoPath.empty()) {
        if (FSepararPorCNPJ)
            FOrdenacaoPath.push_back({TTagOrdenacaoPath::opCNPJ});
        if (FSepararPorModelo)
            FOrdenacaoPath.push_back({TTagOrdenacaoPath::opModelo});
        if (FSepararPorAno || FSepararPorMes || FSepararPorDia)
            FOrdenacaoPath.push_back({TTagOrdenacaoPath::opData});
        if (FAdicionarLiteral)
            FOrdenacaoPath.push_back({TTagOrdenacaoPath::opLiteral});
    }

    IDonoConfiguracoes* dono = FpConfiguracoes.Owner();
    for (const TOrdenacaoPathItem& nivel : FOrdenacaoPath) {
        switch (nivel.Item) {
        case TTagOrdenacaoPath::opCNPJ: {
            // The folder of a CNPJ with letters is named in capitals.
            QString digitos = ManterAlfanumericos(CNPJ);
            // When the given CNPJ yields nothing, the certificate's CNPJ is tried. If that is
            // empty too, or no certificate is configured, the CNPJ level is left out.
            if (digitos.isEmpty() && dono) {
                TDFeSSL& ssl = dono->SSL();
                // Only a configured certificate is loaded for its CNPJ.
                if (!ssl.DadosPFX().isEmpty() || !ssl.ArquivoPFX().isEmpty() || !ssl.NumeroSerie().isEmpty())
                    digitos = ManterAlfanumericos(ssl.CertCNPJ());
            }
            Acrescentar(path, digitos);
            break;
        }
        case TTagOrdenacaoPath::opModelo:
            // A non-empty ModeloDescr wins. An empty one takes the owner's model name, and without
            // an owner the level is dropped.
            Acrescentar(path, ModeloDescr.isEmpty() && dono ? dono->GetNomeModeloDFe() : ModeloDescr);
            break;
        case TTagOrdenacaoPath::opData: {
            // Example: year, month and day on gives three levels, yyyy/MM/dd. Month and day
            // without year gives yyyyMM/dd. The day is written only inside the month branch.
            const QDate d = Data.isValid() ? Data.date() : QDate::currentDate();
            if (FSepararPorAno)
                Acrescentar(path, d.toString(u"yyyy"_s));
            if (FSepararPorMes) {
                Acrescentar(path, FSepararPorAno ? d.toString(u"MM"_s) : d.toString(u"yyyyMM"_s));
                if (FSepararPorDia)
                    Acrescentar(path, d.toString(u"dd"_s));
            }
            break;
        }
        case TTagOrdenacaoPath::opLiteral: {
            // Trailing slashes are stripped before the suffix test, so a base such as ".../MDFe/"
            // does not become ".../MDFe/MDFe". The test is a plain text suffix match.
            QString semBarra = path;
            while (semBarra.endsWith(u'/'))
                semBarra.chop(1);
            if (!ALiteral.isEmpty() && !semBarra.endsWith(ALiteral))
                Acrescentar(path, ALiteral);
            break;
        }
        case TTagOrdenacaoPath::opNenhum:
            break;
        }
    }

    // The path is returned whether or not mkpath succeeded. The size check keeps a lone "/" root
    // intact.
    QDir().mkpath(path);
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}
