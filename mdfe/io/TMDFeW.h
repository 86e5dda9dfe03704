#pragma once

#include <functional>
#include <memory>

#include <QString>

#include "mdfe/model/TMDFe.h"
#include "mdfe/model/TiposMDFe.h"

class TGerador;

// When the writer appends the Signature element of the manifest.
enum class TpcnTagAssinatura : std::uint8_t
{
    taSempre,                 // always
    taNunca,                  // never
    taSomenteSeAssinada,      // only when the model holds all three signature values
    taSomenteParaNaoAssinada, // only when it holds none of them
};

// Address of the tax administration's QR-code consultation page, the same for
// both environments today. The services address resource overrides it.
inline constexpr char16_t URLQRCodeMDFePadrao[] = u"https://dfe-portal.svrs.rs.gov.br/mdfe/qrCode";

// Writes one manifest model as the text of an electronic cargo manifest:
// layout 3.00, or the older 1.00 for a model whose version is not 3.
//
// GerarXml() composes the access key and stores it back into the model
// (infMDFe.Id, Ide.cDV, Ide.cMDF, and the QR code in infMDFeSupl.qrCodMDFe),
// writes every group through its generator, appends the Signature element once
// the model is signed and wraps everything in mdfeProc once it carries an
// approval protocol. Bad data never stops the writer: every problem becomes a
// line of Gerador().ListaDeAlertas and the text is still complete.
//
// The model is not owned and must outlive the writer.
class TMDFeW
{
public:
    // Options of the manifest writer (distinct from the generator's own options).
    class TGeradorOpcoes
    {
    public:
        // Address numbers of one or two digits are padded to three.
        bool AjustarTagNro() const { return true; }
        // Fill a missing municipality code or name of the emitter from the
        // municipality files "MunIBGE-UF<code>.txt".
        bool NormatizarMunicipios = false;
        // Folder of the municipality files; empty means the folder "MunIBGE" of
        // the application folder.
        QString PathArquivoMunicipios;
        TpcnTagAssinatura GerarTagAssinatura() const { return TpcnTagAssinatura::taSomenteSeAssinada; }
        // State registrations are never checked by the manifest writer.
        bool ValidarInscricoes() const { return false; }
        bool ValidarListaServicos() const { return false; }
    };

    explicit TMDFeW(TMDFe& AOwner);
    ~TMDFeW();
    TMDFeW(const TMDFeW&) = delete;
    TMDFeW& operator=(const TMDFeW&) = delete;

    // Writes the whole document into Gerador().ArquivoFormatoXML (no XML
    // declaration) and returns true when no alert was raised. Throws
    // EKarvoDFeException when the key cannot be composed (numeric code below
    // -2, or a model code that is not a whole number); nothing is written then.
    bool GerarXml();

    TGerador& Gerador() { return *FGerador; }
    const TGerador& Gerador() const { return *FGerador; }
    TMDFe& MDFe() { return FMDFe; }
    TGeradorOpcoes Opcoes;
    // Layout chosen by the last run.
    TVersaoMDFe VersaoDF = TVersaoMDFe::ve100;

    // Base address of the QR code (the consultation page of the environment).
    QString URLQRCode = QString::fromUtf16(URLQRCodeMDFePadrao);

    // Signs the access key for the QR code of a manifest issued in contingency
    // (tpEmis 2): given the 44 digits, returns the Base64 RSA-SHA1 signature made
    // with the emitter's certificate. The signing step sets it; while it is not
    // set, a contingency QR code goes without its "sign" parameter.
    std::function<QString(const QString& chave)> AssinarQRCode;

    // QR-code text of a key: base address, "?chMDFe=", the key, "&tpAmb=" and the
    // environment code, plus "&sign=" and the signature when one is given.
    static QString MontarQRCode(const QString& urlBase, const QString& chave, TpcnTipoAmbiente tpAmb,
                                const QString& assinatura = {});

private:
    void GerarIde();
    void GerarEmit();
    void GerarEnderEmit();
    void GerarInfModal();
    void GerarRodo();
    void GerarInfANTT();
    void GerarProp(const Tprop& prop);
    void GerarAereo();
    void GerarAquav();
    void GerarFerrov();
    void GerarInfDoc();
    void GerarInfUnidTransp(const TColecao<TinfUnidTranspCollectionItem>& unidades);
    void GerarPeri(const TColecao<TPeriCollectionItem>& peri);
    void GerarSeg();
    void GerarProdPred();
    void GerarLocalLotacao(const TinfLocalLotacao& local, bool carrega);
    void GerarTot();
    void GerarLacres();
    void GerarAutXML();
    void GerarInfAdic();
    void GerarInfRespTec();
    void GerarInfMDFeSupl();
    void GerarProtocolo();
    void AlertaLimite(const QString& tag, int maximo, const QString& descricao = {});

    // Documents written by the last GerarInfDoc, by kind: the totals are
    // these counts, whatever the model's totals say.
    struct TQuantidades
    {
        int CTe = 0;
        int CT = 0;
        int NFe = 0;
        int NF = 0;
        int MDFe = 0;
    };
    TQuantidades FEscritos;

    TMDFe& FMDFe;
    std::unique_ptr<TGerador> FGerador;
};

// Writes one payment of a freight contract (infPag) into a generator: the
// manifest's road group (documento true) and the payment events (documento
// false, where indAltoDesemp is never written) share it. Problems become the
// generator's alerts, as everywhere in the writer.
void GerarInfPag(TGerador& gerador, const TinfPagCollectionItem& item, bool documento);
