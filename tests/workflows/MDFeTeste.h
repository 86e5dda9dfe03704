#pragma once

#include <QDate>
#include <QString>

class TBancoTeste;
class TdtmMDFE;

// Helpers shared by the workflow suites: a complete company, valid access
// keys, and a road manifest composed through the editing record sets the
// way the manifest editor does it.

// The company aID (CNPJ aCNPJ, in Belo Horizonte, MG) with manifest series
// aSerie; aUF empty leaves its state blank. Replaces any company aID.
void InserirEmpresa(TBancoTeste& aBanco, int aID, int aSerie, const QString& aUF = QStringLiteral("MG"),
                    const QString& aCNPJ = QStringLiteral("11222333000181"));

// A 44-character key of model aModelo ("57" CT-e, "55" NF-e) of the emitter
// aCNPJ (letters allowed) with a correct check digit, of the month of aData
// (this month by default).
QString ChaveDocumento(const QString& aModelo, int aNumero, const QDate& aData = QDate::currentDate(),
                       const QString& aCNPJ = QStringLiteral("11222333000181"));

// Composes and saves, through the editing family, a road manifest of the
// current company with two loading municipalities, a route state, two
// unloading municipalities (CT-e with units and seals under the first, one
// more under the second when aTipoEmitente is 0; NF-e the same way when it is
// 1), two drivers, a trailer, an insurance policy with two endorsements, a
// CIOT, a toll voucher, a contracting party and two seals. Returns the number
// drawn for it. With aAlfanumerico the listed documents are of emitters whose
// CNPJ holds letters, and so are the contracting party, the CIOT's holder,
// the insurer, the toll-voucher supplier and the authorised downloader (typed
// in lower case, some with punctuation).
int ComporManifesto(TdtmMDFE& aDtm, int aTipoEmitente = 0, bool aAlfanumerico = false);
