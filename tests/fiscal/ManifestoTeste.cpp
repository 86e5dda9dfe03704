/*
 * Builds road manifests for the fiscal tests. ChaveNFe makes 44-digit document keys of the current
 * month ending in a modulo-11 check digit. Preencher fills every group a minimal manifest needs,
 * with one unloading municipality and ANFe NF-e keys. TornarTransportadora must run after
 * Preencher, since it rewrites that first unloading to one CT-e and adds the ANTT data, with
 * AComGrupos also filling payment and predominant-product groups.
 */
#include "ManifestoTeste.h"

#include <QDateTime>

#include "mdfe/model/TMDFe.h"
#include "mdfe/xml/ChaveAcesso.h"

using namespace Qt::Literals::StringLiterals;

namespace ManifestoTeste {

// The key is 2 + 4 + 19 + 9 + 1 + 8 = 43 digits plus the check digit, 44 in all. For example,
// ANumero 7 is padded to "000000007". A number of more than nine digits is not cut, so the key
// grows past 44.
QString ChaveNFe(int ANumero)
{
    // Of the current month: the authorizer refuses keys more than six months old.
    const QString base = u"35"_s + QDate::currentDate().toString(u"yyMM"_s) + u"1122233300018155001"_s +
                         QString::number(ANumero).rightJustified(9, u'0') + u"1"_s + u"00000001"_s;
    return base + QString::number(DigitoModulo11(base));
}

void Preencher(TMDFe& m, int AnMDF, const QString& APlaca, int ANFe)
{
    m.infMDFe.versao = 3.00;
    m.Ide.cUF = 35;
    m.Ide.tpAmb = TpcnTipoAmbiente::taHomologacao;
    m.Ide.tpEmit = TTpEmitenteMDFe::teTranspCargaPropria;
    m.Ide.modelo = u"58"_s;
    m.Ide.serie = 1;
    m.Ide.nMDF = AnMDF;
    m.Ide.cMDF = 0;
    m.Ide.modal = TModalMDFe::moRodoviario;
    m.Ide.dhEmi = QDateTime::currentDateTime().addSecs(-60);
    m.Ide.tpEmis = TpcnTipoEmissao::teNormal;
    m.Ide.verProc = u"KARVO-TESTE"_s;
    m.Ide.UFIni = u"SP"_s;
    m.Ide.UFFim = u"RJ"_s;
    auto& carrega = m.Ide.infMunCarrega.Add();
    carrega.cMunCarrega = 3550308;
    carrega.xMunCarrega = u"SAO PAULO"_s;

    m.emit.CNPJCPF = QString::fromUtf16(CNPJEmitente);
    m.emit.IE = u"111111111111"_s;
    m.emit.xNome = u"EMPRESA TESTE TRANSPORTES LTDA"_s;
    m.emit.enderEmit.xLgr = u"RUA DOS TESTES"_s;
    m.emit.enderEmit.nro = u"100"_s;
    m.emit.enderEmit.xBairro = u"CENTRO"_s;
    m.emit.enderEmit.cMun = 3550308;
    m.emit.enderEmit.xMun = u"SAO PAULO"_s;
    m.emit.enderEmit.CEP = 1001000;
    m.emit.enderEmit.UF = u"SP"_s;

    TveicTracao& v = m.rodo.veicTracao;
    v.cInt = u"1"_s;
    v.placa = APlaca;
    v.tara = 15000;
    auto& condutor = v.condutor.Add();
    condutor.xNome = u"CONDUTOR DE TESTE"_s;
    condutor.CPF = u"12345678909"_s;
    v.tpRod = TpcteTipoRodado::trToco;
    v.tpCar = TpcteTipoCarroceria::tcFechada;
    v.UF = u"SP"_s;

    auto& descarga = m.infDoc.infMunDescarga.Add();
    descarga.cMunDescarga = 3304557;
    descarga.xMunDescarga = u"RIO DE JANEIRO"_s;
    // One key per number 1..ANFe in the single unloading municipality.
    for (int i = 1; i <= ANFe; ++i)
        descarga.infNFe.Add().chNFe = ChaveNFe(i);

    // Totals follow ANFe. With ANFe = 3: qNFe 3, vCarga 3000.00, qCarga 30.0.
    m.tot.qNFe = ANFe;
    m.tot.vCarga = 1000.00 * ANFe;
    m.tot.cUnid = TUnidMed::uKG;
    m.tot.qCarga = 10.0 * ANFe;
}

void TornarTransportadora(TMDFe& m, bool AComGrupos)
{
    m.Ide.tpEmit = TTpEmitenteMDFe::teTransportadora;
    // Items(0) is the unloading municipality Preencher added; its NF-e are removed so only the
    // CT-e remains.
    auto& descarga = m.infDoc.infMunDescarga.Items(0);
    descarga.infNFe.Clear();
    // 2 + 4 + 37 = 43 digits, then the check digit makes 44.
    QString chave =
        u"35"_s + QDate::currentDate().toString(u"yyMM"_s) + u"1122233300018157001000000001100000001"_s;
    descarga.infCTe.Add().chCTe = chave + QString::number(DigitoModulo11(chave));
    // Totals switch from NF-e to the single CT-e.
    m.tot.qNFe = 0;
    m.tot.qCTe = 1;
    // What a road manifest carried before the groups of the ANTT.
    TinfANTT& antt = m.rodo.infANTT;
    antt.RNTRC = u"12345678"_s;
    auto& ciot = antt.infCIOT.Add();
    ciot.CIOT = u"123456789012"_s;
    ciot.CNPJCPF = u"11444777000161"_s;
    auto& contratante = antt.infContratante.Add();
    contratante.CNPJCPF = u"11444777000161"_s;
    // Without the groups, the contracting party keeps only its CNPJ.
    if (!AComGrupos)
        return;

    contratante.xNome = u"CLIENTE DO FRETE LTDA"_s;
    auto& pag = antt.infPag.Add();
    pag.xNome = u"CLIENTE DO FRETE LTDA"_s;
    pag.CNPJCPF = u"11444777000161"_s;
    auto& frete = pag.Comp.Add();
    frete.tpComp = TTipoCompMDFe::tcpFrete;
    frete.vComp = 900.0;
    // The amounts agree: the freight component is 900, and the advance of 300 plus two instalments
    // of 300 also make 900.
    pag.vContrato = 900.0;
    pag.indPag = TIndPagMDFe::ipPrazo;
    pag.vAdiant = 300.0;
    for (int i = 1; i <= 2; ++i) {
        auto& parcela = pag.infPrazo.Add();
        parcela.nParcela = i;
        // The instalments fall due 30 and 60 days from today.
        parcela.dVenc = QDate::currentDate().addDays(30 * i);
        parcela.vParcela = 300.0;
    }
    pag.infBanc.PIX = u"financeiro@cliente.com.br"_s;

    m.prodPred.tpCarga = TTipoCargaMDFe::tcgCargaGeral;
    m.prodPred.xProd = u"MOVEIS DE ESCRITORIO"_s;
    m.prodPred.NCM = u"94033000"_s;
    m.prodPred.infLotacao.infLocalCarrega.CEP = u"01001000"_s;
    m.prodPred.infLotacao.infLocalDescarrega.latitude = -22.906847;
    m.prodPred.infLotacao.infLocalDescarrega.longitude = -43.172897;
}

} // namespace ManifestoTeste
