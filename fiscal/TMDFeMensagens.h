#pragma once

// Request writers and reply readers of the manifest web services. Writers
// fill their generator and return true when it raised no alert; readers parse
// the text placed in Leitor().Arquivo and return false when the root is absent
// or a value does not convert (what was read until then stays).

#include <memory>

#include <QDateTime>
#include <QString>

#include "fiscal/TEventoMDFe.h"
#include "mdfe/model/TColecao.h"
#include "mdfe/model/TiposMDFe.h"

class TGerador;
class TLeitor;

// Common part of the request writers: the generator and the root's version.
class TMensagemMDFe
{
public:
    TMensagemMDFe();
    virtual ~TMensagemMDFe();
    TMensagemMDFe(const TMensagemMDFe&) = delete;
    TMensagemMDFe& operator=(const TMensagemMDFe&) = delete;

    TGerador& Gerador() { return *FGerador; }
    TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taHomologacao;
    QString Versao;
    virtual bool GerarXML() = 0;

protected:
    void AbrirRaiz(const QString& ARaiz);
    std::unique_ptr<TGerador> FGerador;
};

class TConsStatServ : public TMensagemMDFe
{
public:
    bool GerarXML() override;
};

class TConsReciMDFe : public TMensagemMDFe
{
public:
    QString nRec;
    bool GerarXML() override;
};

class TConsSitMDFe : public TMensagemMDFe
{
public:
    QString chMDFe;
    bool GerarXML() override;
};

class TConsMDFeNaoEnc : public TMensagemMDFe
{
public:
    QString CNPJCPF;
    bool GerarXML() override;
};

// Distribution request; the system never calls the distribution service.
class TDistDFeInt : public TMensagemMDFe
{
public:
    QString CNPJCPF;
    QString ultNSU;
    QString NSU;
    bool GerarXML() override;
};

// Common part of the reply readers.
class TRetornoMDFe
{
public:
    TRetornoMDFe();
    virtual ~TRetornoMDFe();
    TRetornoMDFe(const TRetornoMDFe&) = delete;
    TRetornoMDFe& operator=(const TRetornoMDFe&) = delete;

    TLeitor& Leitor() { return *FLeitor; }
    virtual bool LerXml() = 0;

protected:
    std::unique_ptr<TLeitor> FLeitor;
};

// The fields of an approval (or rejection) protocol.
struct TProtMDFeCollectionItem
{
    QString XMLprotMDFe; // the whole protMDFe element
    TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
    QString verAplic;
    QString chMDFe;
    QDateTime dhRecbto;
    QString nProt;
    QString digVal;
    int cStat = 0;
    QString xMotivo;
};

struct TInfREC
{
    QString nRec;
    QDateTime dhRecbto;
    int tMed = 0;
};

class TretEnvMDFe : public TRetornoMDFe
{
public:
    QString versao;
    TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
    int cUF = 0;
    QString verAplic;
    int cStat = 0;
    QString xMotivo;
    TInfREC infRec;
    bool LerXml() override;
};

class TRetConsReciMDFe : public TRetornoMDFe
{
public:
    QString versao;
    TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
    QString verAplic;
    QString nRec;
    int cStat = 0;
    QString xMotivo;
    int cUF = 0;
    int cMsg = 0;
    QString xMsg;
    TColecao<TProtMDFeCollectionItem> ProtMDFe;
    bool LerXml() override;
};

// Reply of the synchronous reception: the result of one manifest and, when
// a protocol came, that protocol.
class TRetMDFe : public TRetornoMDFe
{
public:
    QString versao;
    TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
    int cUF = 0;
    QString verAplic;
    int cStat = 0;
    QString xMotivo;
    TColecao<TProtMDFeCollectionItem> ProtMDFe;
    bool LerXml() override;
};

class TRetConsSitMDFe : public TRetornoMDFe
{
public:
    TRetConsSitMDFe();
    ~TRetConsSitMDFe() override;
    QString versao;
    TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
    QString verAplic;
    int cStat = 0;
    QString xMotivo;
    int cUF = 0;
    QString chMDFe;
    QString XMLprotMDFe;
    TProtMDFeCollectionItem protMDFe;
    TColecao<TRetEventoMDFeCollectionItem> procEventoMDFe;
    bool LerXml() override;
};

class TRetConsStatServ : public TRetornoMDFe
{
public:
    QString versao;
    TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
    QString verAplic;
    int cStat = 0;
    QString xMotivo;
    int cUF = 0;
    QDateTime dhRecbto;
    int tMed = 0;
    QDateTime dhRetorno;
    QString xObs;
    bool LerXml() override;
};

struct TRetInfMDFeCollectionItem
{
    QString chMDFe;
    QString nProt;
};
using TRetInfMDFeCollection = TColecao<TRetInfMDFeCollectionItem>;

class TRetConsMDFeNaoEnc : public TRetornoMDFe
{
public:
    QString versao;
    TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
    QString verAplic;
    int cStat = 0;
    QString xMotivo;
    int cUF = 0;
    TRetInfMDFeCollection InfMDFe;
    bool LerXml() override;
};
