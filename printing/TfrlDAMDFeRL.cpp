#include "printing/TfrlDAMDFeRL.h"

#include <QFileInfo>

#include "mdfe/model/TMDFe.h"
#include "printing/FormatacaoDAMDFe.h"
#include "printing/TRelatorio.h"

using namespace Qt::Literals::StringLiterals;

TfrlDAMDFeRL::TfrlDAMDFeRL(const TMDFe &MDFe, const TOpcoesDAMDFe &opcoes, const QDateTime &agora)
    : FMDFe(MDFe), FOpcoes(opcoes), FProtocolo(TKarvoMDFeDAMDFeClass::ProtocoloMDFe()), FAgora(agora)
{
}

TfrlDAMDFeRL::~TfrlDAMDFeRL() = default;

QString TfrlDAMDFeRL::Chave() const
{
  return FormatacaoDAMDFe::ChaveDoId(FMDFe.infMDFe.Id);
}

bool TfrlDAMDFeRL::EmContingencia() const
{
  // Issued in contingency and not yet approved: once approved the normal
  // protocol line is printed.
  return FMDFe.Ide.tpEmis == TpcnTipoEmissao::teContingencia && FMDFe.procMDFe.nProt.isEmpty();
}

QString TfrlDAMDFeRL::LinhaProtocolo() const
{
  // A manifest issued in contingency has no protocol yet: the document says
  // by when the tax administration must authorise it, counted from its issue
  // (not from this printing).
  if (EmContingencia())
    return u"Impressão em contingência. Obrigatória a autorização em 168 horas após esta Emissão ("_s +
           FormatacaoDAMDFe::DataHoraMinutos(FMDFe.Ide.dhEmi) + u")"_s;
  if (!FProtocolo.isEmpty())
    return FProtocolo;
  return FMDFe.procMDFe.nProt + u"   "_s + FormatacaoDAMDFe::DataHora(FMDFe.procMDFe.dhRecbto);
}

QString TfrlDAMDFeRL::TextoStatus() const
{
  if (FMDFe.Ide.tpAmb == TpcnTipoAmbiente::taHomologacao)
    return u"AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL"_s;
  const int cStat = FMDFe.procMDFe.cStat;
  if (cStat < 1)
    return FMDFe.Ide.tpEmis == TpcnTipoEmissao::teContingencia ? u"EMISSÃO EM CONTINGÊNCIA"_s
                                                               : u"MDF-E NÃO ENVIADO PARA SEFAZ"_s;
  QString texto;
  if (cStat == 101 || FOpcoes.MDFeCancelada)
    texto = u"MDF-e CANCELADO"_s;
  if (cStat == 100 && FOpcoes.MDFeEncerrado)
    texto = u"MDF-e ENCERRADO"_s;
  if (cStat == 110)
    texto = u"MDF-e DENEGADO"_s;
  return texto;
}

QImage TfrlDAMDFeRL::Logo() const
{
  if (FOpcoes.Logo.isEmpty())
    return {};
  const QFileInfo arquivo(FOpcoes.Logo);
  if (arquivo.isFile())
    return QImage(arquivo.absoluteFilePath());
  // Not a file: the setting holds the image bytes themselves.
  return QImage::fromData(FOpcoes.Logo.toLatin1());
}
