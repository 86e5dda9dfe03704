#include "mdfe/xml/ChaveAcesso.h"

#include <QRandomGenerator>

#include "mdfe/xml/EKarvoDFeException.h"
#include "mdfe/xml/Estados.h"
#include "mdfe/xml/TKarvoCalcDigito.h"
#include "mdfe/xml/TextoXML.h"

using namespace Qt::Literals::StringLiterals;

QString MontarChaveAcesso(int codigoUF, const QDateTime& dataEmissao, const QString& cnpj, int serie,
                          int numero, int tipoEmissao, int codigo, int modelo)
{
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
    const int anoMes = data.isValid() ? (data.year() % 100) * 100 + data.month() : 0;
    const QString digitos = InteiroComZeros(codigoUF, 2) + InteiroComZeros(anoMes, 4) +
                            PreencherEsquerda(ManterDigitos(cnpj), 14, u'0') + InteiroComZeros(modelo, 2) +
                            InteiroComZeros(serie, 3) + InteiroComZeros(numero, 9) +
                            InteiroComZeros(tipoEmissao, 1) + InteiroComZeros(codigo, 8);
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
    const QString d = ManterDigitos(id);
    if (d.isEmpty())
        return 0;
    return d.back().unicode() - u'0';
}

int CodigoNumericoChaveAcesso(const QString& id)
{
    const QString d = ManterDigitos(id);
    const QString parte = ModeloChaveAcesso(id) == u"59" ? d.mid(37, 6) : d.mid(35, 8);
    bool ok = false;
    const int v = parte.toInt(&ok);
    return ok ? v : 0;
}

QString ModeloChaveAcesso(const QString& id)
{
    if (!ChaveAcessoValida(id))
        return QString();
    return ManterDigitos(id).mid(20, 2);
}

bool ChaveAcessoValida(const QString& chave)
{
    const QString d = ManterDigitos(chave);
    if (d.size() != 44)
        return false;
    if (DigitoModulo11(d.left(43)) != d[43].unicode() - u'0')
        return false;
    if (!CodigoUFValido(d.left(2).toInt()))
        return false;
    const int mes = d.mid(4, 2).toInt();
    if (mes < 1 || mes > 12)
        return false;
    const int serie = d.mid(22, 3).toInt();
    if (serie >= 920 && serie <= 969)
        return CPFValido(d.mid(9, 11));
    return CNPJValido(d.mid(6, 14));
}
