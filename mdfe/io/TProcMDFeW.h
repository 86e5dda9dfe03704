#pragma once

#include <memory>

#include <QString>

struct TProcMDFe;
class TGerador;

// Builds the processed manifest (mdfeProc) for distribution: the signed
// manifest followed by the tax administration's protocol. The two texts come
// from the protocol group itself (XML_MDFe and XML_Prot), or are gathered from
// the manifest file (PathMDFe) and either the receipt-query answer
// (PathRetConsReciMDFe), the status-query answer (PathRetConsSitMDFe) or the
// protocol fields of the group.
//
// The protocol group is not owned and must outlive the builder.
class TProcMDFeW
{
public:
    explicit TProcMDFeW(TProcMDFe& procMDFe);
    ~TProcMDFeW();
    TProcMDFeW(const TProcMDFeW&) = delete;
    TProcMDFeW& operator=(const TProcMDFeW&) = delete;

    // Writes the processed manifest, with its XML declaration, into
    // Gerador().ArquivoFormatoXML and returns true when no alert is left. A
    // missing file, key or protocol becomes an alert ("XR01", "XR04", "XR06")
    // and nothing is produced. When both texts are set they are used as given.
    bool GerarXML();

    TGerador& Gerador() { return *FGerador; }
    const TGerador& Gerador() const { return *FGerador; }

private:
    TProcMDFe& FProc;
    std::unique_ptr<TGerador> FGerador;
};
