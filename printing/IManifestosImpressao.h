#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

class TKarvoMDFeDAMDFeClass;
struct TMDFe;

// What a printing component reads from the manifest component it is linked
// to: the manifests of its list, and the folder rules of its configuration.
// The manifest component (a QObject) implements it and keeps the back
// reference that TKarvoMDFeDAMDFeClass sets through DefinirDAMDFe.
class IManifestosImpressao
{
public:
  virtual ~IManifestosImpressao() = default;

  virtual int QuantidadeManifestos() const = 0;
  // Manifest i of the list (0-based, i < QuantidadeManifestos()).
  virtual const TMDFe &ManifestoImpressao(int i) const = 0;

  // The configured folder rules applied to base for files of the kind
  // literal ("MDFe"), the emitter's CNPJ and a date; the folder is created.
  virtual QString PathPorRegras(const QString &base, const QString &literal, const QString &cnpj,
                                const QDateTime &data) const = 0;
  // True when the configuration names folders by the emission date rather
  // than by the current date.
  virtual bool PathPorDataEmissao() const = 0;

  // The component's reference to its printing component: set when a printing
  // component links to it, cleared (nullptr) when that one goes away.
  virtual void DefinirDAMDFe(TKarvoMDFeDAMDFeClass *damdfe) = 0;
};

#define IManifestosImpressao_iid "karvo.mdfe.IManifestosImpressao"
Q_DECLARE_INTERFACE(IManifestosImpressao, IManifestosImpressao_iid)
