#include "mdfe/model/TMDFe.h"

using namespace Qt::Literals::StringLiterals;

QString TinfMDFe::VersaoStr() const
{
    if (!(versao > 0.0))
        return u"versao=\"1.00\""_s;
    // At least one integer digit, exactly two decimals, point as separator and
    // no thousands separator, whatever the user's locale.
    return u"versao=\""_s + QString::number(versao, 'f', 2) + u'"';
}
