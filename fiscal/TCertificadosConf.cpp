/*
 * Holds the certificate settings and mirrors each change to the owner's security facade. Every
 * setter compares with the stored value first and forwards only a real change. Without an owner,
 * values are only kept.
 */
#include "fiscal/TCertificadosConf.h"

#include "fiscal/IDonoConfiguracoes.h"
#include "fiscal/TConfiguracoes.h"
#include "security/TDFeSSL.h"

TCertificadosConf::TCertificadosConf(TConfiguracoes& AOwner) : FpConfiguracoes(AOwner) {}

TCertificadosConf::~TCertificadosConf() = default;

// Goes through the setters, so the owner's facade learns the copied values. VerificarValidade has
// no facade counterpart and is copied directly.
void TCertificadosConf::Assign(const TCertificadosConf& AOrigem)
{
    SetNumeroSerie(AOrigem.FNumeroSerie);
    SetSenha(AOrigem.Senha());
    SetArquivoPFX(AOrigem.FArquivoPFX);
    SetDadosPFX(AOrigem.FDadosPFX);
    FVerificarValidade = AOrigem.FVerificarValidade;
}

// Normalising before the comparison makes "ab 12 " and "AB12" the same serial, so the second value
// forwards nothing.
void TCertificadosConf::SetNumeroSerie(const QString& AValue)
{
    QString v = AValue;
    v.remove(QLatin1Char(' '));
    v = v.toUpper().trimmed();
    if (v == FNumeroSerie)
        return;
    FNumeroSerie = v;
    if (IDonoConfiguracoes* dono = FpConfiguracoes.Owner())
        dono->SSL().SetNumeroSerie(v);
}

// Forwards only when SetValor reports that the stored value changed.
void TCertificadosConf::SetSenha(const QByteArray& AValue)
{
    if (!FSenha.SetValor(AValue))
        return;
    if (IDonoConfiguracoes* dono = FpConfiguracoes.Owner())
        dono->SSL().SetSenha(AValue);
}

void TCertificadosConf::SetArquivoPFX(const QString& AValue)
{
    if (AValue == FArquivoPFX)
        return;
    FArquivoPFX = AValue;
    if (IDonoConfiguracoes* dono = FpConfiguracoes.Owner())
        dono->SSL().SetArquivoPFX(AValue);
}

void TCertificadosConf::SetDadosPFX(const QByteArray& AValue)
{
    if (AValue == FDadosPFX)
        return;
    FDadosPFX = AValue;
    if (IDonoConfiguracoes* dono = FpConfiguracoes.Owner())
        dono->SSL().SetDadosPFX(AValue);
}
