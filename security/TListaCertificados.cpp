/*
 * Each item lives on the heap, so references survive later appends.
 */
#include "security/TListaCertificados.h"

TDadosCertificado& TListaCertificados::New()
{
    FItems.push_back(std::make_unique<TDadosCertificado>());
    return *FItems.back();
}
