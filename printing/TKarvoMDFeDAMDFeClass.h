#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include <QPointer>
#include <QString>

#include "fiscal/TKarvoMDFe.h"

class QObject;
struct TInfEventoCollectionItem;

enum class TTipoDAMDFe : std::uint8_t { tiRetrato, tiPaisagem };
enum class TTamanhoPapel : std::uint8_t { tpA4, tpA5 };

// The settings of a DAMDFE print, copied into each report.
struct TOpcoesDAMDFe
{
  QString Logo;    // file name of the logo image, or the image data itself
  QString Sistema; // issuing software, printed in the footer
  QString Usuario; // user name, printed in the footer
  bool UsarSeparadorPathPDF = false;
  QString Impressora; // empty: the default printer
  bool ImprimirHoraSaida = false;  // not used by the DAMDFE
  QString ImprimirHoraSaida_Hora;  // not used by the DAMDFE
  bool MostrarPreview = true;
  bool MostrarStatus = true;
  TTipoDAMDFe TipoDAMDFe = TTipoDAMDFe::tiRetrato;  // the DAMDFE is always portrait
  TTamanhoPapel TamanhoPapel = TTamanhoPapel::tpA4; // and always A4
  int NumCopias = 1;
  QString Fax; // not printed
  QString Site;
  QString Email;
  double MargemSuperior = 0.8; // centimetres
  double MargemInferior = 0.8;
  double MargemEsquerda = 0.6;
  double MargemDireita = 0.51;
  bool ExpandirLogoMarca = false;
  bool MDFeCancelada = false;
  bool MDFeEncerrado = false;
};

// Base of every DAMDFE printing component: the settings, the link to the
// manifest component and the PDF folder. Its print operations only raise
// EKarvoDFeException with the operation's name ("Imprimir", "ImprimirPDF"):
// derived components print. The manifest component calls it as its IDAMDFe.
class TKarvoMDFeDAMDFeClass : public TOpcoesDAMDFe, public IDAMDFe
{
public:
  TKarvoMDFeDAMDFeClass();
  ~TKarvoMDFeDAMDFeClass() override;
  TKarvoMDFeDAMDFeClass(const TKarvoMDFeDAMDFeClass &) = delete;
  TKarvoMDFeDAMDFeClass &operator=(const TKarvoMDFeDAMDFeClass &) = delete;

  // Prints the given manifest, or, when none is given, every manifest of the
  // linked component's list in order.
  void ImprimirDAMDFe(const TMDFe *MDFe = nullptr) override;
  // Exports as ImprimirDAMDFe prints, one PDF file per manifest.
  void ImprimirDAMDFePDF(const TMDFe *MDFe = nullptr) override;

  // Prints every event of the linked component's event list, each with the
  // first manifest of its list whose key is the event's (or none); the
  // given manifest, when it has that key, takes precedence.
  virtual void ImprimirEVENTO(const TMDFe *MDFe = nullptr);
  // Exports as ImprimirEVENTO prints, one PDF file per event.
  virtual void ImprimirEVENTOPDF(const TMDFe *MDFe = nullptr);

  // The manifest component. Linking registers this printing component in it
  // (and unregisters it from the previous one); anything that is not a
  // manifest component raises "DAMDFe deve ser do tipo TKarvoMDFe". The link
  // clears itself when the component is destroyed.
  TKarvoMDFe *KarvoMDFe() const;
  void SetKarvoMDFe(QObject *componente);

  // Folder of the PDF files, always with a trailing separator: the setting,
  // or "pdf" in the application folder when empty, extended by the
  // component's folder rules when UsarSeparadorPathPDF is set.
  QString GetPathPDF() const;
  QString PathPDF() const { return GetPathPDF(); }
  void SetPathPDF(const QString &path);

  // The protocol text printed instead of the stored protocol; process-wide,
  // it stays in effect until changed.
  static QString ProtocoloMDFe();
  static void SetProtocoloMDFe(const QString &protocolo);

protected:
  // The manifests a print covers: the one given, or the component's list.
  std::vector<const TMDFe *> Selecionar(const TMDFe *MDFe) const;
  // The events to print, each with its manifest (nullptr when unknown).
  std::vector<std::pair<const TInfEventoCollectionItem *, const TMDFe *>> SelecionarEventos(const TMDFe *MDFe) const;

private:
  QPointer<TKarvoMDFe> FKarvoMDFe;
  QString FPathPDF;
};
