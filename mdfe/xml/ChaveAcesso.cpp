/*
 * Builds, normalises and checks 44-character access keys. ChaveDoTexto strips a known prefix and
 * any non-alphanumerics, and every reader below starts with it. MontarChaveAcesso concatenates
 * zero-padded fields and appends the check digit from DigitoModulo11. ChaveAcessoValida recomputes
 * that digit over the first 43 characters and also checks the state code, the month and the CPF or
 * CNPJ.
 */
#include "mdfe/xml/ChaveAcesso.h"

#include <QRandomGenerator>

#include "mdfe/xml/EKarvoDFeException.h"
#include "mdfe/xml/Estados.h"
#include "mdfe/xml/TKarvoCalcDigito.h"
#include "mdfe/xml/TextoXML.h"

using namespace Qt::Literals::StringLiterals;

namespace {

bool SoDigitos(const QString& texto, qsizetype de, qsizetype quantos)
{
    // The caller must keep de + quantos within the text; FormaDeChave checks the size of 44 before
    // each call.
    for (qsizetype i = de; i < de + quantos; ++i)
        if (texto[i] < u'0' || texto[i] > u'9')
            return false;
    return true;
}

// [0-9]{6}[A-Z0-9]{12}[0-9]{26}: ChaveDoTexto already left only digits and
// capitals, so only the positions that must be digits are looked at.
bool FormaDeChave(const QString& t)
{
    return t.size() == 44 && SoDigitos(t, 0, 6) && SoDigitos(t, 18, 26);
}

} // namespace

QString ChaveDoTexto(const QString& texto)
{
    QString t = Aparar(texto);
    // Prefixes are matched case-sensitively and before non-alphanumerics are dropped. "ID" is
    // removed together with the six characters after it only when those are digits.
    if (t.startsWith(u"MDFe"_s))
        t.remove(0, 4);
    else if (t.startsWith(u"CTe"_s) || t.startsWith(u"NFe"_s))
        t.remove(0, 3);
    else if (t.startsWith(u"ID"_s) && t.size() >= 8 && SoDigitos(t, 2, 6))
        t.remove(0, 8);
    return ManterAlfanumericos(t);
}

QString MontarChaveAcesso(int codigoUF, const QDateTime& dataEmissao, const QString& cnpj, int serie,
                          int numero, int tipoEmissao, int codigo, int modelo)
{
    // A code of 0 or -1 asks for a random code from 1 to 99999998, -2 asks for a code of zero, and
    // anything below -2 is refused.
    if (codigo < -2)
        throw EKarvoDFeException(u"Código Numérico inválido, Chave não Gerada"_s);
    if (codigo == 0 || codigo == -1) {
        // The numeric code protects the key from being guessed, so it comes
        // from the operating system's cryptographic source.
        codigo = int(QRandomGenerator::system()->bounded(1u, 99999999u));
    } else if (codigo == -2) {
        codigo = 0;
    }

    const QDate data = dataEmissao.date();
    // Year and month are packed as YYMM: 10 March 2019 gives 1903, and an invalid date gives 0.
    const int anoMes = data.isValid() ? (data.year() % 100) * 100 + data.month() : 0;
    // The field widths 2+4+14+2+3+9+1+8 add up to 43 digits, and the check digit makes the 44th.
    const QString digitos = InteiroComZeros(codigoUF, 2) + InteiroComZeros(anoMes, 4) +
                            PreencherEsquerda(ManterAlfanumericos(cnpj), 14, u'0') +
                            InteiroComZeros(modelo, 2) + InteiroComZeros(serie, 3) +
                            InteiroComZeros(numero, 9) + InteiroComZeros(tipoEmissao, 1) +
                            InteiroComZeros(codigo, 8);
    return digitos + QString::number(DigitoModulo11(digitos));
}

int DigitoModulo11(const QString& digitos)
{
    TKarvoCalcDigito calc;
    calc.Documento = digitos;
    calc.CalculoPadrao();
    calc.Calcular();
    return calc.DigitoFinal();
}

int DigitoChaveAcesso(const QString& id)
{
    const QString d = ChaveDoTexto(id);
    // A key whose last character is missing or is not a digit yields 0.
    if (d.isEmpty() || d.back() < u'0' || d.back() > u'9')
        return 0;
    return d.back().unicode() - u'0';
}

int CodigoNumericoChaveAcesso(const QString& id)
{
    const QString d = ChaveDoTexto(id);
    // Model 59 keys take the code from the six characters at 37, other keys from the eight at 35.
    // An invalid key has an empty model, so it falls to the second case and parses to 0.
    const QString parte = ModeloChaveAcesso(id) == u"59" ? d.mid(37, 6) : d.mid(35, 8);
    bool ok = false;
    const int v = parte.toInt(&ok);
    return ok ? v : 0;
}

QString ModeloChaveAcesso(const QString& id)
{
    if (!ChaveAcessoValida(id))
        return QString();
    return ChaveDoTexto(id).mid(20, 2);
}

bool ChaveAcessoValida(const QString& chave)
{
    const QString d = ChaveDoTexto(chave);
    if (!FormaDeChave(d))
        return false;
    // The digit recomputed over the first 43 characters must equal the last one.
    if (DigitoModulo11(d.left(43)) != d[43].unicode() - u'0')
        return false;
    if (!CodigoUFValido(d.left(2).toInt()))
        return false;
    const int mes = d.mid(4, 2).toInt();
    if (mes < 1 || mes > 12)
        return false;
    const int serie = d.mid(22, 3).toInt();
    // Series 920 to 969 carry three zeros at positions 6 to 8 followed by a CPF; every other
    // series carries a CNPJ at positions 6 to 19.
    if (serie >= 920 && serie <= 969)
        return d.mid(6, 3) == u"000"_s && CPFValido(d.mid(9, 11));
    return CNPJValido(d.mid(6, 14));
}
