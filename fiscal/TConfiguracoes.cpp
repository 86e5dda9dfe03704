/*
 * Creates a configuration's four groups through virtual factories and checks the owner. The public
 * constructor delegates to the TSemGrupos constructor and then calls CriarGrupos. Descendants
 * follow the same pattern from their own constructor, because factory calls made inside the base
 * constructor would not reach their overrides.
 */
#include "fiscal/TConfiguracoes.h"

#include <QObject>

#include "fiscal/IDonoConfiguracoes.h"
#include "fiscal/TArquivosConf.h"
#include "fiscal/TCertificadosConf.h"
#include "fiscal/TGeralConf.h"
#include "fiscal/TWebServicesConf.h"
#include "mdfe/xml/EKarvoDFeException.h"

using namespace Qt::Literals::StringLiterals;

TConfiguracoes::TConfiguracoes(QObject* AOwner) : TConfiguracoes(AOwner, TSemGrupos{})
{
    CriarGrupos();
}

TConfiguracoes::TConfiguracoes(QObject* AOwner, TSemGrupos)
{
    if (AOwner) {
        // The QObject must also implement IDonoConfiguracoes. A null owner is accepted and leaves
        // FOwner null.
        FOwner = dynamic_cast<IDonoConfiguracoes*>(AOwner);
        if (!FOwner)
            throw EKarvoDFeException(u"Owner de TConfiguracoes deve ser do tipo TKarvoDFe"_s);
    }
}

TConfiguracoes::~TConfiguracoes() = default;

void TConfiguracoes::CriarGrupos()
{
    FGeral = CreateGeralConf();
    FWebServices = CreateWebServicesConf();
    FCertificados = CreateCertificadosConf();
    FArquivos = CreateArquivosConf();
}

std::unique_ptr<TGeralConf> TConfiguracoes::CreateGeralConf()
{
    return std::make_unique<TGeralConf>(*this);
}

std::unique_ptr<TWebServicesConf> TConfiguracoes::CreateWebServicesConf()
{
    return std::make_unique<TWebServicesConf>(*this);
}

std::unique_ptr<TCertificadosConf> TConfiguracoes::CreateCertificadosConf()
{
    return std::make_unique<TCertificadosConf>(*this);
}

std::unique_ptr<TArquivosConf> TConfiguracoes::CreateArquivosConf()
{
    return std::make_unique<TArquivosConf>(*this);
}

// Both configurations must already have their groups. Each group's virtual Assign lets descendant
// groups copy their extra fields.
void TConfiguracoes::Assign(const TConfiguracoes& AOrigem)
{
    FGeral->Assign(AOrigem.Geral());
    FWebServices->Assign(AOrigem.WebServices());
    FCertificados->Assign(AOrigem.Certificados());
    FArquivos->Assign(AOrigem.Arquivos());
}
