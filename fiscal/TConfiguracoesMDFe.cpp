/*
 * Manifest configuration. Its factories supply groups that add the layout version and the manifest
 * and event folders, and its constructor names the services resource. GetPathMDFe and
 * GetPathEvento pass the manifest's literals and model to TArquivosConf::GetPath.
 */
#include "fiscal/TConfiguracoesMDFe.h"

#include <QDir>

#include "fiscal/IDonoConfiguracoes.h"
#include "fiscal/TWebServicesConf.h"

using namespace Qt::Literals::StringLiterals;

void TGeralConfMDFe::Assign(const TGeralConf& AOrigem)
{
    TGeralConf::Assign(AOrigem);
    // A plain TGeralConf source copies only the base fields and leaves this object's version
    // unchanged.
    if (const auto* mdfe = dynamic_cast<const TGeralConfMDFe*>(&AOrigem))
        FVersaoDF = mdfe->FVersaoDF;
}

void TArquivosConfMDFe::Assign(const TArquivosConf& AOrigem)
{
    TArquivosConf::Assign(AOrigem);
    // A source that is not a manifest file group leaves the manifest folders and flags unchanged.
    if (const auto* mdfe = dynamic_cast<const TArquivosConfMDFe*>(&AOrigem)) {
        FPathMDFe = mdfe->FPathMDFe;
        FPathEvento = mdfe->FPathEvento;
        FEmissaoPathMDFe = mdfe->FEmissaoPathMDFe;
        FSalvarApenasMDFeProcessados = mdfe->FSalvarApenasMDFeProcessados;
        FNormatizarMunicipios = mdfe->FNormatizarMunicipios;
        FPathArquivoMunicipios = mdfe->FPathArquivoMunicipios;
    }
}

QString TArquivosConfMDFe::GetPathMDFe(const QString& CNPJ, const QDateTime& Data)
{
    // A blank PathMDFe falls back to PathSalvar inside GetPath. "MDFe" serves as both the literal
    // level and the model level.
    return GetPath(PathMDFe(), u"MDFe"_s, CNPJ, Data, u"MDFe"_s);
}

QString TArquivosConfMDFe::GetPathEvento(const QString& APastaTipoEvento, const QString& CNPJ,
                                         const QDateTime& Data)
{
    // Without an owner the model is empty, so GetPath drops the model level.
    const QString modelo = FpConfiguracoes.Owner() ? FpConfiguracoes.Owner()->GetNomeModeloDFe() : QString();
    QString path = GetPath(PathEvento(), u"Evento"_s, CNPJ, Data, modelo);
    // The event type folder goes after everything GetPath built and is created separately. It is
    // appended even when the path already ends with that name.
    if (AdicionarLiteral() && !APastaTipoEvento.isEmpty()) {
        path += u'/' + APastaTipoEvento;
        QDir().mkpath(path);
    }
    return path;
}

TConfiguracoesMDFe::TConfiguracoesMDFe(QObject* AOwner) : TConfiguracoes(AOwner, TSemGrupos{})
{
    CriarGrupos();
    // Runs after CriarGrupos so that WebServices exists. This name makes the default services file
    // "KarvoMDFeServicos.ini".
    WebServices().SetResourceName(u"KarvoMDFeServicos"_s);
}

std::unique_ptr<TGeralConf> TConfiguracoesMDFe::CreateGeralConf()
{
    return std::make_unique<TGeralConfMDFe>(*this);
}

std::unique_ptr<TArquivosConf> TConfiguracoesMDFe::CreateArquivosConf()
{
    return std::make_unique<TArquivosConfMDFe>(*this);
}
