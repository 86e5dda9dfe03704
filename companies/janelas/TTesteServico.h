#pragma once

#include <QByteArray>
#include <QString>

// The settings of a configuration row as the configuration window holds them
// (passwords in clear, in memory only).
struct TParametrosTeste
{
    QString NumeroSerie;
    QByteArray Senha;
    QString UF;
    int Ambiente = 1; // 0 production, 1 homologation
    int SSLType = 0;  // the stored choice; connecting never goes below TLS 1.2
    QString ProxyHost;
    QString ProxyPorta;
    QString ProxyUsuario;
    QString ProxySenha;
    QString PastaAplicacao; // holds CERTIFICADOS/, SCHEMAS/ and, when present, KarvoMDFeServicos.ini
    QString ArquivoCA;      // an extra trusted CA (a test server); empty for none
};

struct TResultadoTeste
{
    int cStat = 0;
    QString xMotivo;
};

// The service-status query of the tax administration with the given
// settings, through a component of its own (nothing is written anywhere).
// Errors (certificate, password, connection) raise EKarvoDFeException.
TResultadoTeste TestarStatusServico(const TParametrosTeste& aParametros);
