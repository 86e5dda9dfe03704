#include "printing/TKarvoMDFeDAMDFeClass.h"

#include <QCoreApplication>
#include <QDir>

#include "mdfe/model/TMDFe.h"
#include "mdfe/xml/EKarvoDFeException.h"
#include "printing/IManifestosImpressao.h"

using namespace Qt::Literals::StringLiterals;

namespace
{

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

QString &ProtocoloGlobal()
{
  static QString protocolo;
  return protocolo;
}

} // namespace

TKarvoMDFeDAMDFeClass::TKarvoMDFeDAMDFeClass() = default;

TKarvoMDFeDAMDFeClass::~TKarvoMDFeDAMDFeClass()
{
  if (auto *c = Componente())
    c->DefinirDAMDFe(nullptr);
}

void TKarvoMDFeDAMDFeClass::ImprimirDAMDFe(const TMDFe *)
{
  throw EKarvoDFeException(u"Imprimir"_s);
}

void TKarvoMDFeDAMDFeClass::ImprimirDAMDFePDF(const TMDFe *)
{
  throw EKarvoDFeException(u"ImprimirPDF"_s);
}

QObject *TKarvoMDFeDAMDFeClass::KarvoMDFe() const
{
  return FKarvoMDFe.data();
}

IManifestosImpressao *TKarvoMDFeDAMDFeClass::Componente() const
{
  return FKarvoMDFe ? qobject_cast<IManifestosImpressao *>(FKarvoMDFe.data()) : nullptr;
}

void TKarvoMDFeDAMDFeClass::SetKarvoMDFe(QObject *componente)
{
  if (componente == FKarvoMDFe.data())
    return;
  IManifestosImpressao *novo = nullptr;
  if (componente) {
    novo = qobject_cast<IManifestosImpressao *>(componente);
    if (!novo)
      throw EKarvoDFeException(u"DAMDFe deve ser do tipo TKarvoMDFe"_s);
  }
  if (auto *antigo = Componente())
    antigo->DefinirDAMDFe(nullptr);
  FKarvoMDFe = componente;
  if (novo)
    novo->DefinirDAMDFe(this);
}

QString TKarvoMDFeDAMDFeClass::GetPathPDF() const
{
  QString path = FPathPDF.trimmed();
  if (path.isEmpty())
    path = QDir(PastaAplicacao()).filePath(u"pdf"_s);
  const IManifestosImpressao *c = Componente();
  if (UsarSeparadorPathPDF && c && c->QuantidadeManifestos() > 0) {
    const TMDFe &primeiro = c->ManifestoImpressao(0);
    const QDateTime data = c->PathPorDataEmissao() ? primeiro.Ide.dhEmi : QDateTime::currentDateTime();
    path = c->PathPorRegras(path, u"MDFe"_s, primeiro.emit.CNPJCPF, data);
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
  if (const IManifestosImpressao *c = Componente()) {
    for (int i = 0; i < c->QuantidadeManifestos(); ++i)
      lista.push_back(&c->ManifestoImpressao(i));
  }
  return lista;
}
