// libFuzzer target: the `gerar` path (JSON to model to XML), with the XML
// written checked as well formed and read back by the strict reader.

#include <cstdio>
#include <cstdlib>

#include "tests/mdfe/io/ExercicioDocumentos.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    const std::string erro = ExercicioDocumentos::ExercitarGeracao(dados, tamanho);
    if (!erro.empty()) {
        std::fprintf(stderr, "%s\n", erro.c_str());
        std::abort();
    }
    return 0;
}
