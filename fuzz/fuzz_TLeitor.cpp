// libFuzzer target: the reader, the text helpers and the generator over
// arbitrary text, with the reader's groups checked against the plain search.

#include <cstdio>
#include <cstdlib>

#include "tests/mdfe/xml/ExercicioLeitor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    const std::string erro = ExercitarLeitor(dados, tamanho);
    if (!erro.empty()) {
        std::fprintf(stderr, "%s\n", erro.c_str());
        std::abort();
    }
    return 0;
}
