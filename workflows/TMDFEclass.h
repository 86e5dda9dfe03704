#pragma once

#include <QString>

class IConexaoBanco;
class TEmitenteClass;

// Identifier generators of the manifests of the current company. Each one
// reads the largest stored value of its scope and returns it plus one, or 1
// when nothing is stored yet. The values of the scope are bound parameters.
// No lock is taken: two stations saving at the same moment may draw the same
// number, and the primary key then refuses the second save.
//
// Every generator throws EKarvoDataException with the database's message
// when the statement fails.
class TMDFEclass
{
public:
    // Neither object is owned; both must outlive the generators.
    TMDFEclass(IConexaoBanco* aConexao, const TEmitenteClass* aEmitente);

    // Next manifest number of the current company in its manifest series.
    int GetNEW_ID_MDFE() const;
    // Next event number of manifest vID, series vID_SERIE.
    int GetNEW_ID_MDFE_EVENTO(int vID, int vID_SERIE) const;
    // Next sequence number of the events of kind vTipo ("CANC", "ENC") of that manifest.
    int GetNEW_ID_MDFE_EVENTO_SEQUENCIA(int vID, int vID_SERIE, const QString& vTipo) const;
    // Next number of the company's events on other companies' manifests.
    int GetNEW_ID_EVENTO_TERCEIRO() const;
    // Next sequence of the company's events of kind vTipo ("CONFSERV", "ENCTERC") on manifest vChave.
    int GetNEW_ID_EVENTO_TERCEIRO_SEQUENCIA(const QString& vChave, const QString& vTipo) const;

private:
    IConexaoBanco* FConexao;
    const TEmitenteClass* FEmitente;
};
