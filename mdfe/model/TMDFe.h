#pragma once

// The electronic cargo manifest (MDF-e, model 58) held in memory.
//
// The manifest is a plain tree of fields rooted in TMDFe. Groups are value
// members, so they exist from construction on and die with their parent: every
// path such as rodo.veicTracao.prop.CNPJCPF is always valid. Repeated groups are
// TColecao collections that own their items and keep their order. Field names
// are the tag names of the layout (a few differ from their tag: modelo is
// written as mod, nViagem as nViag).
//
// Not informed means: the empty string, 0, 0.0, a null QDate/QDateTime; an
// enumeration starts at its first enumerator (Ide.indCanalVerde at tiNao).
// Fields marked "1.00" exist only in the older layout, "3.00" only in 3.00.
//
// Every group type is listed field by field in TCamposMDFe.h; a field added here
// must be added there too (the build checks the counts).

#include <QDate>
#include <QDateTime>
#include <QString>

#include "mdfe/model/TColecao.h"
#include "mdfe/model/TiposMDFe.h"

// Identification of the XML document.
struct TinfMDFe
{
    QString Id;          // "MDFe" + the 44-digit access key, set by the writer
    double versao = 0.0; // layout version, 1.00 or 3.00 (0 = not set)

    // Version attribute text, such as versao="3.00": the version with two
    // decimals, or versao="1.00" when the version is not greater than zero.
    QString VersaoStr() const;
};

// Municipality where the cargo is loaded.
struct TinfMunCarregaCollectionItem
{
    int cMunCarrega = 0; // 7-digit IBGE code
    QString xMunCarrega;
};
using TinfMunCarregaCollection = TColecao<TinfMunCarregaCollectionItem>;

// State crossed by the route, in route order.
struct TinfPercursoCollectionItem
{
    QString UFPer;
};
using TinfPercursoCollection = TColecao<TinfPercursoCollectionItem>;

// Identification of the manifest.
struct Tide
{
    int cUF = 0; // IBGE code of the emitter's state
    TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
    TTpEmitenteMDFe tpEmit = TTpEmitenteMDFe::teTransportadora;
    TTransportadorMDFe tpTransp = TTransportadorMDFe::ttNenhum; // 3.00
    QString modelo;                                              // document model, "58"
    int serie = 0;
    int nMDF = 0;
    int cMDF = 0; // numeric code of the access key, set by the writer
    int cDV = 0;  // check digit of the access key, set by the writer
    TModalMDFe modal = TModalMDFe::moRodoviario;
    QDateTime dhEmi;
    TpcnTipoEmissao tpEmis = TpcnTipoEmissao::teNormal;
    TpcnProcessoEmissao procEmi = TpcnProcessoEmissao::peAplicativoContribuinte;
    QString verProc;
    QString UFIni;
    QString UFFim;
    TinfMunCarregaCollection infMunCarrega;
    TinfPercursoCollection infPercurso;
    QDateTime dhIniViagem;                        // expected start of the trip
    TIndicador indCanalVerde = TIndicador::tiNao; // 3.00
    // Documents are included later, by event (written only as "1" when tiSim).
    TIndicador indCarregaPosterior = TIndicador::tiNao;
};

// Emitter's address.
struct TenderEmit
{
    QString xLgr;
    QString nro;
    QString xCpl;
    QString xBairro;
    int cMun = 0; // IBGE code
    QString xMun;
    int CEP = 0;
    QString UF;
    QString fone;
    QString email;
};

// Emitter.
struct Temit
{
    QString CNPJCPF; // CNPJ or CPF; punctuation allowed, only the digits are used
    QString IE;
    QString xNome;
    QString xFant;
    TenderEmit enderEmit;
};

// CIOT of the operation and the party it belongs to. The code may be empty
// when only the responsible party is known; the party is always required.
struct TinfCIOTCollectionItem
{
    QString CIOT;
    QString CNPJCPF;
};
using TinfCIOTCollection = TColecao<TinfCIOTCollectionItem>;

// Contract of continued services with a contracting party; present when
// NroContrato is set.
struct TinfContrato
{
    QString NroContrato;
    double vContratoGlobal = 0.0; // global value of the contract
};

// Contracting party of the transport.
struct TinfContratanteCollectionItem
{
    QString CNPJCPF;
    QString xNome;
    QString idEstrangeiro; // foreign party; when set it replaces CNPJCPF
    TinfContrato infContrato;
};
using TinfContratanteCollection = TColecao<TinfContratanteCollectionItem>;

// One toll voucher.
struct TdispCollectionItem
{
    QString CNPJForn;      // supplier's CNPJ
    QString CNPJPg;        // CNPJ or CPF of the payer
    QString nCompra;       // purchase receipt number; in 3.00 the IDVPO, digits only
    double vValePed = 0.0; // 3.00
    TTipoValePedMDFe tpValePed = TTipoValePedMDFe::tvpNenhum; // 3.00
};
using TdispCollection = TColecao<TdispCollectionItem>;

// Toll vouchers.
struct TvalePed
{
    TdispCollection disp;
    TCategCombVeicMDFe categCombVeic = TCategCombVeicMDFe::ccvNenhuma; // 3.00
};

// Component of a freight payment.
struct TCompCollectionItem
{
    TTipoCompMDFe tpComp = TTipoCompMDFe::tcpValePedagio;
    double vComp = 0.0;
    QString xComp; // description, for the type Outros
};
using TCompCollection = TColecao<TCompCollectionItem>;

// Instalment of a freight payment.
struct TinfPrazoCollectionItem
{
    int nParcela = 0; // 1 to 999
    QDate dVenc;
    double vParcela = 0.0;
};
using TinfPrazoCollection = TColecao<TinfPrazoCollectionItem>;

// Where the freight is paid: exactly one of bank and branch, electronic
// payment institution (CNPJIPEF) or PIX key.
struct TinfBanc
{
    QString codBanco;
    QString codAgencia;
    QString CNPJIPEF;
    QString PIX;
};

// One payment of the freight contract, by one responsible party. Also used by
// the payment events, where indAltoDesemp is not written.
struct TinfPagCollectionItem
{
    QString xNome;
    QString CNPJCPF;
    QString idEstrangeiro; // foreign party; when set it replaces CNPJCPF
    TCompCollection Comp;
    double vContrato = 0.0;                       // total value of the contract
    TIndicador indAltoDesemp = TIndicador::tiNao; // high-performance operation
    TIndPagMDFe indPag = TIndPagMDFe::ipVista;
    double vAdiant = 0.0;                             // advance (instalment payments only)
    TIndicador indAntecipaAdiant = TIndicador::tiNao; // the advance may be anticipated
    TinfPrazoCollection infPrazo;
    TTipoAntecipMDFe tpAntecip = TTipoAntecipMDFe::tanNenhum;
    TinfBanc infBanc;
};
using TinfPagCollection = TColecao<TinfPagCollectionItem>;

// National land-transport agency data (3.00).
struct TinfANTT
{
    QString RNTRC;
    TinfCIOTCollection infCIOT;
    TinfContratanteCollection infContratante;
    TvalePed valePed;
    TinfPagCollection infPag;
};

// Vehicle owner when it is not the emitter. IE may hold the word "ISENTO".
struct Tprop
{
    QString CNPJCPF;
    QString RNTRC;
    QString xNome;
    QString IE;
    QString UF;
    TpcteProp tpProp = TpcteProp::tpTACAgregado;
};

// Driver.
struct TcondutorCollectionItem
{
    QString xNome;
    QString CPF;
};
using TcondutorCollection = TColecao<TcondutorCollectionItem>;

// Traction vehicle.
struct TveicTracao
{
    QString cInt; // internal vehicle code
    QString placa;
    QString RENAVAM;
    int tara = 0;  // kg
    int capKG = 0; // kg
    int capM3 = 0; // m³
    Tprop prop;
    TcondutorCollection condutor;
    TpcteTipoRodado tpRod = TpcteTipoRodado::trNaoAplicavel;
    TpcteTipoCarroceria tpCar = TpcteTipoCarroceria::tcNaoAplicavel;
    QString UF; // licensing state
};

// Trailer.
struct TveicReboqueCollectionItem
{
    QString cInt;
    QString placa;
    QString RENAVAM;
    int tara = 0;
    int capKG = 0;
    int capM3 = 0;
    Tprop prop;
    TpcteTipoCarroceria tpCar = TpcteTipoCarroceria::tcNaoAplicavel;
    QString UF;
};
using TveicReboqueCollection = TColecao<TveicReboqueCollectionItem>;

// Seal number; used by the manifest's seals and the road seals.
struct TlacresCollectionItem
{
    QString nLacre;
};
using TlacresCollection = TColecao<TlacresCollectionItem>;
using TlacRodoCollection = TColecao<TlacresCollectionItem>;

// Road modal.
struct Trodo
{
    QString RNTRC; // 1.00
    QString CIOT;  // 1.00
    TinfANTT infANTT; // 3.00
    TveicTracao veicTracao;
    TveicReboqueCollection veicReboque;
    TvalePed valePed; // 1.00
    QString codAgPorto;
    TlacRodoCollection lacRodo; // 3.00
};

// Air modal.
struct Taereo
{
    int nac = 0;  // nationality mark of the aircraft
    int matr = 0; // registration mark of the aircraft
    QString nVoo;
    QString cAerEmb;
    QString cAerDes;
    QDate dVoo;
};

struct TinfTermCarregCollectionItem
{
    QString cTermCarreg;
    QString xTermCarreg;
};
using TinfTermCarregCollection = TColecao<TinfTermCarregCollectionItem>;

struct TinfTermDescarregCollectionItem
{
    QString cTermDescarreg;
    QString xTermDescarreg;
};
using TinfTermDescarregCollection = TColecao<TinfTermDescarregCollectionItem>;

// Vessel of the convoy.
struct TinfEmbCombCollectionItem
{
    QString cEmbComb;
    QString xBalsa; // 3.00
};
using TinfEmbCombCollection = TColecao<TinfEmbCombCollectionItem>;

struct TinfUnidCargaVaziaCollectionItem
{
    QString idUnidCargaVazia;
    TpcnUnidCarga tpUnidCargaVazia = TpcnUnidCarga::ucContainer;
};
using TinfUnidCargaVaziaCollection = TColecao<TinfUnidCargaVaziaCollectionItem>;

// 3.00
struct TinfUnidTranspVaziaCollectionItem
{
    QString idUnidTranspVazia;
    TpcnUnidTransp tpUnidTranspVazia = TpcnUnidTransp::utRodoTracao;
};
using TinfUnidTranspVaziaCollection = TColecao<TinfUnidTranspVaziaCollectionItem>;

// Waterway modal.
struct Taquav
{
    QString CNPJAgeNav; // navigation agency, 1.00
    QString irin;       // 3.00
    QString tpEmb;
    QString cEmbar;
    QString xEmbar;
    QString nViagem;
    QString cPrtEmb;
    QString cPrtDest;
    QString prtTrans;                                   // 3.00
    TTipoNavegacao tpNav = TTipoNavegacao::tnInterior; // 3.00
    TinfTermCarregCollection infTermCarreg;
    TinfTermDescarregCollection infTermDescarreg;
    TinfEmbCombCollection infEmbComb;
    TinfUnidCargaVaziaCollection infUnidCargaVazia;
    TinfUnidTranspVaziaCollection infUnidTranspVazia; // 3.00
};

// Wagon.
struct TvagCollectionItem
{
    double pesoBC = 0.0; // 3.00
    double pesoR = 0.0;  // 3.00
    QString tpVag;       // 3.00
    QString serie;
    int nVag = 0;
    int nSeq = 0;
    double TU = 0.0; // useful tonnage
};
using TvagCollection = TColecao<TvagCollectionItem>;

// Rail modal.
struct Tferrov
{
    QString xPref; // train prefix
    QDateTime dhTrem;
    QString xOri;
    QString xDest;
    int qVag = 0; // loaded wagons
    TvagCollection vag;
};

// Seal of a transport unit.
struct TlacUnidTranspCollectionItem
{
    QString nLacre;
};
using TlacUnidTranspCollection = TColecao<TlacUnidTranspCollectionItem>;

// Seal of a cargo unit.
struct TlacUnidCargaCollectionItem
{
    QString nLacre;
};
using TlacUnidCargaCollection = TColecao<TlacUnidCargaCollectionItem>;

// Cargo unit inside a transport unit.
struct TinfUnidCargaCollectionItem
{
    TpcnUnidCarga tpUnidCarga = TpcnUnidCarga::ucContainer;
    QString idUnidCarga;
    TlacUnidCargaCollection lacUnidCarga;
    double qtdRat = 0.0;
};
using TinfUnidCargaCollection = TColecao<TinfUnidCargaCollectionItem>;

// Transport unit of a document.
struct TinfUnidTranspCollectionItem
{
    TpcnUnidTransp tpUnidTransp = TpcnUnidTransp::utRodoTracao;
    QString idUnidTransp;
    TlacUnidTranspCollection lacUnidTransp;
    TinfUnidCargaCollection infUnidCarga;
    double qtdRat = 0.0; // apportioned quantity
};
using TinfUnidTranspCTeCollection = TColecao<TinfUnidTranspCollectionItem>;
using TinfUnidTranspCTCollection = TColecao<TinfUnidTranspCollectionItem>;
using TinfUnidTranspNFeCollection = TColecao<TinfUnidTranspCollectionItem>;
using TinfUnidTranspNFCollection = TColecao<TinfUnidTranspCollectionItem>;
using TinfUnidTranspMDFeCollection = TColecao<TinfUnidTranspCollectionItem>;

// Dangerous goods of a document.
struct TPeriCollectionItem
{
    QString nONU;
    QString xNomeAE;
    QString xClaRisco;
    QString grEmb;
    QString qTotProd;
    QString qVolTipo;
};
using TPeriCTeCollection = TColecao<TPeriCollectionItem>;
using TPeriNFeCollection = TColecao<TPeriCollectionItem>;
using TPeriMDFeCollection = TColecao<TPeriCollectionItem>;

// Partial delivery of a CT-e.
struct TinfEntregaParcial
{
    double qtdTotal = 0.0;
    double qtdParcial = 0.0;
};

// CT-e unloaded in a municipality.
struct TinfCTeCollectionItem
{
    QString chCTe; // 44-digit key
    QString SegCodBarra;
    QString indReentrega; // "1" or empty, 3.00
    TinfUnidTranspCTeCollection infUnidTransp;
    TPeriCTeCollection peri; // 3.00
    TinfEntregaParcial infEntregaParcial;
};
using TinfCTeCollection = TColecao<TinfCTeCollectionItem>;

// Paper transport document.
struct TinfCTCollectionItem
{
    QString nCT;
    int serie = 0;
    int subser = 0;
    QDate dEmi;
    double vCarga = 0.0;
    TinfUnidTranspCTCollection infUnidTransp;
};
using TinfCTCollection = TColecao<TinfCTCollectionItem>;

// NF-e unloaded in a municipality.
struct TinfNFeCollectionItem
{
    QString chNFe; // 44-digit key
    QString SegCodBarra;
    QString indReentrega;
    TinfUnidTranspNFeCollection infUnidTransp;
    TPeriNFeCollection peri;
};
using TinfNFeCollection = TColecao<TinfNFeCollectionItem>;

// Paper invoice.
struct TinfNFCollectionItem
{
    QString CNPJ;
    QString UF;
    int nNF = 0;
    int serie = 0;
    QDate dEmi;
    double vNF = 0.0;
    int PIN = 0; // free-zone registration
    TinfUnidTranspNFCollection infUnidTransp;
};
using TinfNFCollection = TColecao<TinfNFCollectionItem>;

// Manifest carried (transported) by this manifest.
struct TinfMDFeTranspCollectionItem
{
    QString chMDFe;
    QString indReentrega;
    TinfUnidTranspMDFeCollection infUnidTransp;
    TPeriMDFeCollection peri;
};
using TinfMDFeTranspCollection = TColecao<TinfMDFeTranspCollectionItem>;

// One unloading municipality with the documents unloaded there.
struct TinfMunDescargaCollectionItem
{
    int cMunDescarga = 0; // IBGE code
    QString xMunDescarga;
    TinfCTeCollection infCTe;
    TinfCTCollection infCT;
    TinfNFeCollection infNFe;
    TinfNFCollection infNF;
    TinfMDFeTranspCollection infMDFeTransp;
};
using TinfMunDescargaCollection = TColecao<TinfMunDescargaCollectionItem>;

// Documents carried.
struct TinfDoc
{
    TinfMunDescargaCollection infMunDescarga;
};

// Insurance endorsement number.
struct TAverCollectionItem
{
    QString nAver;
};
using TAverCollection = TColecao<TAverCollectionItem>;

// Cargo insurance.
struct TSegCollectionItem
{
    TRspSegMDFe respSeg = TRspSegMDFe::rsEmitente;
    QString CNPJCPF; // the responsible party
    QString xSeg;    // insurer's name
    QString CNPJ;    // insurer's CNPJ
    QString nApol;   // policy number
    TAverCollection aver;
};
using TSegCollection = TColecao<TSegCollectionItem>;

// Loading or unloading point of a full load: by CEP (which wins when set) or
// by coordinates in degrees. Informed when CEP is set or a coordinate is not zero.
struct TinfLocalLotacao
{
    QString CEP; // 8 digits
    double latitude = 0.0;
    double longitude = 0.0;
};

// Loading and unloading points of a full-load manifest; present when either
// point is informed.
struct TinfLotacao
{
    TinfLocalLotacao infLocalCarrega;
    TinfLocalLotacao infLocalDescarrega;
};

// Predominant product of the cargo; present when xProd is set.
struct TprodPred
{
    TTipoCargaMDFe tpCarga = TTipoCargaMDFe::tcgGranelSolido;
    QString xProd;
    QString cEAN; // "SEM GTIN", or 8, 12, 13 or 14 digits
    QString NCM;  // 2 or 8 digits
    TinfLotacao infLotacao;
};

// Totals.
struct Ttot
{
    int qCTe = 0;
    int qCT = 0;
    int qNFe = 0;
    int qNF = 0;
    int qMDFe = 0;
    double vCarga = 0.0; // total value of the cargo
    TUnidMed cUnid = TUnidMed::uM3;
    double qCarga = 0.0; // gross weight
};

// Party allowed to download the XML.
struct TautXMLCollectionItem
{
    QString CNPJCPF;
};
using TautXMLCollection = TColecao<TautXMLCollectionItem>;

// Additional information.
struct TinfAdic
{
    QString infAdFisco;
    QString infCpl;
};

// Technical person responsible for the issuing system; present when CNPJ is set.
struct TinfRespTec
{
    QString CNPJ;
    QString xContato;
    QString email;
    QString fone;
    int idCSRT = 0;
    QString hashCSRT;
};

// Supplementary information outside the signed part: the QR code of the
// DAMDFE, mandatory in layout 3.00.
struct TinfMDFeSupl
{
    QString qrCodMDFe;
};

// Approval protocol, and the inputs of the processed-manifest builder.
struct TProcMDFe
{
    QString PathMDFe;
    QString PathRetConsReciMDFe;
    QString PathRetConsSitMDFe;
    TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
    QString verAplic;
    QString chMDFe;
    QDateTime dhRecbto;
    QString nProt; // not empty once the manifest is approved
    QString digVal;
    int cStat = 0;
    QString xMotivo;
    QString Versao; // version text, such as "3.00"
    QString XML_MDFe;
    QString XML_Prot;
};

// Signature values (Base64 texts) and the key the signature refers to.
struct TSignature
{
    QString URI;
    QString DigestValue;
    QString SignatureValue;
    QString X509Certificate;
};

// Root of the manifest. All four modal groups always exist; only the one
// chosen by Ide.modal is written. Movable, not copyable.
struct TMDFe
{
    TinfMDFe infMDFe;
    Tide Ide;
    Temit emit;
    Trodo rodo;
    Taereo aereo;
    Taquav aquav;
    Tferrov ferrov;
    TinfDoc infDoc;
    TSegCollection seg;
    TprodPred prodPred;
    Ttot tot;
    TlacresCollection lacres;
    TautXMLCollection autXML;
    TinfAdic infAdic;
    TinfRespTec infRespTec;
    TinfMDFeSupl infMDFeSupl;
    TProcMDFe procMDFe;
    TSignature signature;
};
