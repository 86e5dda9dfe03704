#pragma once

#include <QByteArray>

// A password or PIN that is never kept in memory in the clear: each new value
// is XOR-ed with a key taken from the time of day ("hhmmsszzz"), cyclically,
// a byte equal to its key character being left as it is so that no zero byte
// arises. Reading applies the same operation with the same key.
class TSenhaEmbaralhada
{
public:
    QByteArray Valor() const;
    // Setting the value already held changes nothing; returns whether it changed.
    bool SetValor(const QByteArray& AValor);

private:
    QByteArray FEmbaralhada;
    QByteArray FChave;
};
