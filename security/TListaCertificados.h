#pragma once

#include <memory>
#include <vector>

#include "security/TDadosCertificado.h"

// Owning list of certificate data, filled by TDFeSSL::LerCertificadosStore.
class TListaCertificados
{
public:
    // Creates an item, appends it and returns it; the list keeps ownership.
    TDadosCertificado& New();
    int Count() const { return static_cast<int>(FItems.size()); }
    TDadosCertificado& Objects(int Index) { return *FItems.at(static_cast<size_t>(Index)); }
    const TDadosCertificado& Objects(int Index) const { return *FItems.at(static_cast<size_t>(Index)); }
    void Clear() { FItems.clear(); }

private:
    std::vector<std::unique_ptr<TDadosCertificado>> FItems;
};
