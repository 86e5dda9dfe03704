#pragma once

// Enumerations of the security facade. The order of the values is part of the
// stored settings (the TLS version is kept by its number), never reorder them.

enum class TSSLLib
{
    libNone,
    libOpenSSL,
    libCapicom,
    libCapicomSoap,
    libWinCrypt,
    libCustom
};
enum class TSSLCryptLib
{
    cryNone,
    cryOpenSSL,
    cryCapicom,
    cryWinCrypt
};
enum class TSSLHttpLib
{
    httpNone,
    httpWinINet,
    httpWinHttp,
    httpOpenSSL,
    httpIndy
};
enum class TSSLXmlSignLib
{
    xsNone,
    xsXmlSec,
    xsMsXml,
    xsMsXmlCapicom,
    xsLibXml2
};
enum class TSSLTipoCertificado
{
    tpcDesconhecido,
    tpcA1,
    tpcA3
};
enum class TSSLDgst
{
    dgstMD2,
    dgstMD4,
    dgstMD5,
    dgstRMD160,
    dgstSHA,
    dgstSHA1,
    dgstSHA256,
    dgstSHA512
};
enum class TSSLHashOutput
{
    outHexa,
    outBase64,
    outBinary
};
enum class TSSLStoreLocation
{
    slMemory,
    slLocalMachine,
    slCurrentUser,
    slActiveDirectory,
    slSmartCard
};
enum class TSSLType
{
    LT_all,
    LT_SSLv2,
    LT_SSLv3,
    LT_TLSv1,
    LT_TLSv1_1,
    LT_TLSv1_2,
    LT_SSHv2
};
