#include "ManifestoTeste.h"

#include <QDateTime>

#include "mdfe/model/TMDFe.h"
#include "mdfe/xml/ChaveAcesso.h"

using namespace Qt::Literals::StringLiterals;

namespace ManifestoTeste {

QString ChaveNFe(int ANumero)
{
    const QString base = u"3524011122233300018155001"_s + QString::number(ANumero).rightJustified(9, u'0') +
                         u"1"_s + u"00000001"_s;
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
    for (int i = 1; i <= ANFe; ++i)
        descarga.infNFe.Add().chNFe = ChaveNFe(i);

    m.tot.qNFe = ANFe;
    m.tot.vCarga = 1000.00 * ANFe;
    m.tot.cUnid = TUnidMed::uKG;
    m.tot.qCarga = 10.0 * ANFe;
}

} // namespace ManifestoTeste
