#include "security/TProvedoresOpenSSL.h"

#include <mutex>

#include <openssl/err.h>
#include <openssl/provider.h>

bool TProvedoresOpenSSL::Carregar()
{
    static std::once_flag uma;
    static bool legado = false;
    std::call_once(uma, [] {
        // Loading one provider explicitly turns off the implicit default one,
        // so "default" is loaded as well.
        legado = OSSL_PROVIDER_load(nullptr, "legacy") != nullptr;
        OSSL_PROVIDER_load(nullptr, "default");
        ERR_clear_error();
    });
    return legado;
}
