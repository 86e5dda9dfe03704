/*
 * Maps state codes to abbreviations and back through one fixed table, and checks municipality
 * codes by their check digit. SiglaDaUF and CodigoDaUF scan the table linearly. The validity
 * functions are built on them, and the CNPJ and CPF checks only turn the messages of ConferirCNPJ
 * and ConferirCPF into booleans.
 */
#include "mdfe/xml/Estados.h"

#include <array>

#include "mdfe/xml/TKarvoValidador.h"

using namespace Qt::Literals::StringLiterals;

namespace {

struct UF
{
    int codigo;
    const char16_t* sigla;
};

// The order does not matter, as both lookups scan the whole table.
constexpr std::array<UF, 27> kUFs = {{
    {12, u"AC"}, {27, u"AL"}, {16, u"AP"}, {13, u"AM"}, {29, u"BA"}, {23, u"CE"}, {53, u"DF"},
    {32, u"ES"}, {52, u"GO"}, {21, u"MA"}, {51, u"MT"}, {50, u"MS"}, {31, u"MG"}, {15, u"PA"},
    {25, u"PB"}, {41, u"PR"}, {26, u"PE"}, {22, u"PI"}, {33, u"RJ"}, {24, u"RN"}, {43, u"RS"},
    {11, u"RO"}, {14, u"RR"}, {42, u"SC"}, {35, u"SP"}, {28, u"SE"}, {17, u"TO"},
}};

// Official municipality codes whose check digit does not follow the rule.
constexpr std::array<int, 9> kMunicipiosForaDaRegra = {2201919, 2202251, 2201988, 2611533, 3117836,
                                                       3152131, 4305871, 5203939, 5203962};

} // namespace

QString SiglaDaUF(int codigo)
{
    // 90 and 91 are not in the table, so SiglaDaUF maps them by hand and CodigoDaUF never returns
    // them.
    if (codigo == 90 || codigo == 91)
        return u"DF"_s;
    for (const UF& uf : kUFs)
        if (uf.codigo == codigo)
            return QString::fromUtf16(uf.sigla);
    return QString();
}

int CodigoDaUF(const QString& sigla)
{
    for (const UF& uf : kUFs)
        if (sigla == QStringView(uf.sigla))
            return uf.codigo;
    return 0;
}

bool CodigoUFValido(int codigo)
{
    return codigo == 90 || codigo == 91 || !SiglaDaUF(codigo).isEmpty();
}

bool SiglaUFValida(const QString& sigla)
{
    // EX is valid but has no code: CodigoDaUF gives 0 for it.
    return sigla == u"EX" || CodigoDaUF(sigla) != 0;
}

bool MunicipioValido(int codigo)
{
    if (codigo == 9999999)
        return true;
    // A code that shares its first six digits with a listed exception is valid only when it equals
    // that exception, whatever its check digit; for example, 2201919 passes and 2201910 fails.
    for (int excecao : kMunicipiosForaDaRegra)
        if (codigo / 10 == excecao / 10)
            return codigo == excecao;

    if (codigo < 1000000 || codigo > 9999999)
        return false;
    // The first two digits are the state code.
    if (!CodigoUFValido(codigo / 100000))
        return false;
    // The four digits after the state code may not all be zero.
    if ((codigo / 10) % 10000 == 0)
        return false;

    // Digits weighted 1, 2, 1, 2, 1, 2 from the left; a two-digit product
    // counts as the sum of its digits.
    static constexpr int kPesos[6] = {1, 2, 1, 2, 1, 2};
    // Worked example for 3550308: the digits 3,5,5,0,3,0 weighted 1,2,1,2,1,2 give 3, 1 (from 10),
    // 5, 0, 3 and 0, which sum to 12. The remainder is 2, the digit is 8, and it matches.
    int soma = 0;
    int resto = codigo / 10;
    for (int i = 5; i >= 0; --i) {
        const int produto = (resto % 10) * kPesos[i];
        soma += produto / 10 + produto % 10;
        resto /= 10;
    }
    const int r = soma % 10;
    const int digito = r == 0 ? 0 : 10 - r;
    return digito == codigo % 10;
}

bool CNPJValido(const QString& texto)
{
    return ConferirCNPJ(texto).isEmpty();
}

bool CPFValido(const QString& texto)
{
    return ConferirCPF(texto).isEmpty();
}
