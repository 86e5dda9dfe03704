/*
 * Implements the base DAMDFE printing component. Its four print operations only raise
 * EKarvoDFeException naming the operation. The rest keeps a guarded two-way link to the manifest
 * component, builds the PDF folder and picks the manifests and events a print covers. SetKarvoMDFe
 * and the destructor register or unregister this object as the component's DAMDFE. Derived
 * printers call Selecionar or SelecionarEventos before building each report, and the protocol
 * override is one process-wide string.
 */
#include "printing/TKarvoMDFeDAMDFeClass.h"

#include <QCoreApplication>
#include <QDir>

#include "fiscal/TConfiguracoesMDFe.h"
#include "fiscal/TEventoMDFe.h"
#include "printing/FormatacaoDAMDFe.h"
#include "mdfe/model/TMDFe.h"
#include "mdfe/xml/EKarvoDFeException.h"

using namespace Qt::Literals::StringLiterals;

namespace
{

// Appends '/' only when missing, so "C:/pdf" becomes "C:/pdf/" and "C:/pdf/" is returned
// unchanged; an empty path stays empty rather than becoming "/".
QString ComSeparador(const QString &path)
{
  if (path.isEmpty() || path.endsWith(QLatin1Char('/')))
    return path;
  return path + QLatin1Char('/');
}

// The application folder: KARVO_HOME when set, else the executable's folder.
QString PastaAplicacao()
{
  const QString home = qEnvironmentVariable("KARVO_HOME");
  if (!home.isEmpty())
    return home;
  return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
}

// A function-local static, created on first use and shared by every instance for the whole
// process, so a protocol set for one print applies to every later one until replaced.
QString &ProtocoloGlobal()
{
  static QString protocolo;
  return protocolo;
}

} // namespace

TKarvoMDFeDAMDFeClass::TKarvoMDFeDAMDFeClass() = default;

TKarvoMDFeDAMDFeClass::~TKarvoMDFeDAMDFeClass()
{
  // Unregisters only if the component still names this object; a printing component registered
  // there since is left alone. QPointer is null once the component is destroyed, so no call is
  // made on it then.
  if (FKarvoMDFe && FKarvoMDFe->DAMDFE() == this)
    FKarvoMDFe->SetDAMDFE(nullptr);
}

void TKarvoMDFeDAMDFeClass::ImprimirDAMDFe(const TMDFe *)
{
  throw EKarvoDFeException(u"Imprimir"_s);
}

void TKarvoMDFeDAMDFeClass::ImprimirDAMDFePDF(const TMDFe *)
{
  throw EKarvoDFeException(u"ImprimirPDF"_s);
}

void TKarvoMDFeDAMDFeClass::ImprimirEVENTO(const TMDFe *)
{
  throw EKarvoDFeException(u"ImprimirEVENTO"_s);
}

void TKarvoMDFeDAMDFeClass::ImprimirEVENTOPDF(const TMDFe *)
{
  throw EKarvoDFeException(u"ImprimirEVENTOPDF"_s);
}

TKarvoMDFe *TKarvoMDFeDAMDFeClass::KarvoMDFe() const
{
  return FKarvoMDFe.data();
}

void TKarvoMDFeDAMDFeClass::SetKarvoMDFe(QObject *componente)
{
  if (componente == FKarvoMDFe.data())
    return;
  TKarvoMDFe *novo = nullptr;
  if (componente) {
    // qobject_cast gives null for any QObject that is not a TKarvoMDFe; the throw comes before the
    // old link is touched, so a rejected call keeps the current link.
    novo = qobject_cast<TKarvoMDFe *>(componente);
    if (!novo)
      throw EKarvoDFeException(u"DAMDFe deve ser do tipo TKarvoMDFe"_s);
  }
  if (FKarvoMDFe && FKarvoMDFe->DAMDFE() == this)
    FKarvoMDFe->SetDAMDFE(nullptr);
  FKarvoMDFe = novo;
  if (novo)
    novo->SetDAMDFE(this);
}

QString TKarvoMDFeDAMDFeClass::GetPathPDF() const
{
  QString path = FPathPDF.trimmed();
  if (path.isEmpty())
    path = QDir(PastaAplicacao()).filePath(u"pdf"_s);
  TKarvoMDFe *c = FKarvoMDFe.data();
  // The folder rules apply only with the option set, a linked component and at least one manifest,
  // and they always read the first manifest, so every manifest of one batch shares that folder.
  if (UsarSeparadorPathPDF && c && c->Manifestos().Count() > 0) {
    const TMDFe &primeiro = c->Manifestos().Items(0).MDFe();
    TArquivosConfMDFe &arquivos = c->Configuracoes().Arquivos();
    const QDateTime data = arquivos.EmissaoPathMDFe() ? primeiro.Ide.dhEmi : QDateTime::currentDateTime();
    path = arquivos.GetPath(path, u"MDFe"_s, primeiro.emit.CNPJCPF, data, c->GetNomeModeloDFe());
  }
  return ComSeparador(path);
}

void TKarvoMDFeDAMDFeClass::SetPathPDF(const QString &path)
{
  FPathPDF = ComSeparador(path.trimmed());
}

QString TKarvoMDFeDAMDFeClass::ProtocoloMDFe()
{
  return ProtocoloGlobal();
}

void TKarvoMDFeDAMDFeClass::SetProtocoloMDFe(const QString &protocolo)
{
  ProtocoloGlobal() = protocolo;
}

std::vector<const TMDFe *> TKarvoMDFeDAMDFeClass::Selecionar(const TMDFe *MDFe) const
{
  if (MDFe)
    return {MDFe};
  std::vector<const TMDFe *> lista;
  if (TKarvoMDFe *c = FKarvoMDFe.data()) {
    for (int i = 0; i < c->Manifestos().Count(); ++i)
      lista.push_back(&c->Manifestos().Items(i).MDFe());
  }
  return lista;
}

std::vector<std::pair<const TInfEventoCollectionItem *, const TMDFe *>>
TKarvoMDFeDAMDFeClass::SelecionarEventos(const TMDFe *MDFe) const
{
  std::vector<std::pair<const TInfEventoCollectionItem *, const TMDFe *>> lista;
  TKarvoMDFe *c = FKarvoMDFe.data();
  if (!c)
    return lista;
  for (const TInfEventoCollectionItem &evento : c->EventoMDFe().Evento) {
    const QString chave = evento.InfEvento.chMDFe.trimmed();
    const TMDFe *manifesto = nullptr;
    // The given manifest is checked first and wins over a list entry with the same key; otherwise
    // the first match in list order is kept, and no match leaves nullptr. Every event yields one
    // pair, even when MDFe is given.
    if (MDFe && FormatacaoDAMDFe::ChaveDoId(MDFe->infMDFe.Id) == chave)
      manifesto = MDFe;
    for (int i = 0; !manifesto && i < c->Manifestos().Count(); ++i) {
      const TMDFe &m = c->Manifestos().Items(i).MDFe();
      if (FormatacaoDAMDFe::ChaveDoId(m.infMDFe.Id) == chave)
        manifesto = &m;
    }
    lista.emplace_back(&evento, manifesto);
  }
  return lista;
}
