#pragma once

#include <QString>

class TDFeSSL;

// What the configuration needs from the document component that owns it:
// the security facade its settings are forwarded to, and the model name used
// for folders. The document component (TKarvoDFe) implements it.
class IDonoConfiguracoes
{
public:
    virtual ~IDonoConfiguracoes() = default;
    virtual TDFeSSL& SSL() = 0;
    // "MDFe" for the manifest component.
    virtual QString GetNomeModeloDFe() const = 0;
};
