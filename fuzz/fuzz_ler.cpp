// libFuzzer target: the `ler` path (the strict reader, the model's JSON and
// that JSON generated again), with everything written checked.

#include <cstdio>
#include <cstdlib>

#include "tests/mdfe/io/ExercicioDocumentos.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    const std::string erro = ExercicioDocumentos::ExercitarLeitura(dados, tamanho);
    if (!erro.empty()) {
        std::fprintf(stderr, "%s\n", erro.c_str());
        std::abort();
    }
    return 0;
}
