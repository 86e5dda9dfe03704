#pragma once

#include <QString>

class IConexaoBanco;

// Takes a manifest for one operation of this station (editing, deleting,
// sending, cancelling, closing), so that another station sharing the
// database does not start one of those on the same manifest meanwhile. The
// mark is a committed row of MDFE_RESERVA holding this station's database
// attachment; it is removed when the object goes. A mark whose attachment no
// longer exists (the station ended or failed without removing it) counts as
// free and is replaced. Taking a manifest this station already holds is
// allowed and leaves the first mark in place.
//
// The check of a mark's attachment reads the server's monitoring table,
// which shows a user the attachments of the same database user: every
// station of an installation connects with the user of its config.ini.
class TReservaMDFe
{
public:
    // Takes manifest vID of series vID_SERIE of company aEmpresa for
    // aOperacao, a noun phrase ("alteração", "envio", "exclusão",
    // "cancelamento", "encerramento"). Throws EKarvoDataException with the
    // message to show when another station holds it ("O MDF-e nº ... está em
    // <operação> em outra estação ...") or on a database error.
    TReservaMDFe(IConexaoBanco* aConexao, int aEmpresa, int vID, int vID_SERIE, const QString& aOperacao);
    // Removes the mark taken by this object; a failure to remove it is not
    // reported (the mark is freed anyway when the attachment ends).
    ~TReservaMDFe();

    TReservaMDFe(const TReservaMDFe&) = delete;
    TReservaMDFe& operator=(const TReservaMDFe&) = delete;

    // The station name written in the marks of this process.
    static QString Estacao();

private:
    // One attempt: true when the manifest is taken (or already this
    // station's), false when another station's insert collided with ours.
    bool Tentar(const QString& aOperacao);

    IConexaoBanco* FConexao;
    int FEmpresa;
    int FID;
    int FSerie;
    bool FPropria = false; // the mark is this object's (not an outer one's)
};
