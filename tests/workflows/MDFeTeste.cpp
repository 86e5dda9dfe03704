/*
 * Builds the data the workflow suites work on. InserirEmpresa writes a company row straight into
 * the database. ChaveDocumento produces 44-character access keys ending in a modulo-11 check
 * digit. ComporManifesto fills the TdtmMDFE editing record sets one row at a time through Linha
 * and Documento, then saves them together with Salvar. The order of the Linha and Documento calls
 * matters: each Documento follows the unloading municipality it belongs to.
 */
#include "MDFeTeste.h"

#include <QDateTime>

#include "data/RecordSet.h"
#include "tests/data/BancoTeste.h"
#include "workflows/TdtmMDFE.h"

using namespace Qt::Literals::StringLiterals;

// The delete first makes the call repeatable for the same aID. An empty aUF is bound as NULL
// rather than as an empty string.
void InserirEmpresa(TBancoTeste& aBanco, int aID, int aSerie, const QString& aUF, const QString& aCNPJ)
{
    aBanco.Exec(u"DELETE FROM EMPRESA WHERE ID_EMPRESA = ?"_s, {aID});
    aBanco.Exec(
        u"INSERT INTO EMPRESA (ID_EMPRESA, RAZAOSOCIAL, NOMEFANTASIA, CNPJ, IE_ESTADUAL, ENDERECO, NUMERO, "
        u"COMPLEMENTO, BAIRRO, CEP, ID_CIDADES_IBGE, ID_CIDADES_UF, MDFE_ID_SERIE, CTEOS_ID_SERIE, "
        u"TELEFONE, EMAIL) VALUES (?, 'TRANSPORTES TESTE LTDA', ' TESTE ', ?, '062.307.904/0081', "
        u"' RUA DOS TESTES ', '100', 'SALA 1', 'CENTRO', '30130-010', 3106200, ?, ?, 0, "
        u"'(31) 3333-4444', 'teste@example.com')"_s,
        {aID, aCNPJ, aUF.isEmpty() ? QVariant() : QVariant(aUF), aSerie});
}

// The base is 43 characters: "31", yyMM of aData, the 14-character aCNPJ, aModelo, "001", aNumero
// padded to 9 digits, "1", and aNumero padded to 8. For example, aNumero 3 gives "000000003" and
// "00000003". The check digit makes 44.
QString ChaveDocumento(const QString& aModelo, int aNumero, const QDate& aData, const QString& aCNPJ)
{
    // A listed key older than six months is refused: the default is this month.
    const QString base = u"31"_s + aData.toString(u"yyMM"_s) + aCNPJ + aModelo + u"001"_s +
                         u"%1"_s.arg(aNumero, 9, 10, QChar(u'0')) + u"1"_s +
                         u"%1"_s.arg(aNumero, 8, 10, QChar(u'0'));
    int soma = 0;
    int peso = 2;
    // Weights run 2, 3, …, 9 from the rightmost character leftwards, then start again at 2.
    for (int i = base.size() - 1; i >= 0; --i) {
        // For example, 'A' counts as 65 − 48 = 17, so an alphanumeric CNPJ still yields a digit.
        soma += (base.at(i).unicode() - u'0') * peso; // a letter counts as its code minus 48
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int resto = soma % 11;
    // Remainders 0 and 1 give 0. Otherwise the digit is 11 − remainder, for example a sum of 250 →
    // 250 % 11 = 8 → digit 3.
    const int dv = resto < 2 ? 0 : 11 - resto;
    return base + QString::number(dv);
}

namespace {

// Adds one row to aRs with the given column values and records it at once. QVariantMap visits the
// columns in key order.
void Linha(RecordSet* aRs, const QVariantMap& aValores)
{
    aRs->Inserir();
    for (auto it = aValores.cbegin(); it != aValores.cend(); ++it)
        aRs->SetValor(it.key(), it.value());
    aRs->Gravar();
}

// aTipoEmitente 0 writes a CT-e (model 57) into the CT-e sets. Any other value writes an NF-e
// (model 55). In the alphanumeric case, odd aNumero uses one lettered CNPJ and even aNumero the
// other.
void Documento(TdtmMDFE& aDtm, int aTipoEmitente, int aNumero, bool aComUnidades, bool aAlfanumerico)
{
    const bool cte = aTipoEmitente == 0;
    RecordSet* doc = cte ? aDtm.tabMDFE_CTE() : aDtm.tabMDFE_NFE();
    // Keys of emitters with letters are typed in lower case: stored in capitals.
    const QString chave = aAlfanumerico
                              ? ChaveDocumento(cte ? u"57"_s : u"55"_s, aNumero, QDate::currentDate(),
                                               aNumero % 2 ? u"12ABC34501DE35"_s : u"VL1J4ZDW000163"_s)
                                    .toLower()
                              : ChaveDocumento(cte ? u"57"_s : u"55"_s, aNumero);
    // Without units only the key row is written, as for document 2 in ComporManifesto.
    Linha(doc, {{u"ID_CHAVE"_s, chave}});
    if (!aComUnidades)
        return;
    // Each unit or load row is followed by its seal row, so the seal goes under the row just
    // written.
    Linha(cte ? aDtm.tabMDFE_CTE_UNIDTRANS() : aDtm.tabMDFE_NFE_UNIDTRANS(),
          {{u"ID_TIPO"_s, 0}, {u"ID_IDENTIFICACAO"_s, u"ABC1D23"_s}, {u"QUANTIDADE"_s, 1}});
    Linha(cte ? aDtm.tabMDFE_CTE_UNIDTRANS_LACRE() : aDtm.tabMDFE_NFE_UNIDTRANS_LACRE(),
          {{u"ID_LACRE"_s, u" LU1 "_s}});
    Linha(cte ? aDtm.tabMDFE_CTE_CARGTRANS() : aDtm.tabMDFE_NFE_CARGTRANS(),
          {{u"ID_TIPO"_s, 0},
           {u"ID_IDENTIFICADOR"_s, cte ? QVariant(u"CONT123"_s) : QVariant(4567)},
           {u"QUANTIDADE"_s, 1}});
    Linha(cte ? aDtm.tabMDFE_CTE_CARGTRANS_LACRE() : aDtm.tabMDFE_NFE_CARGTRANS_LACRE(),
          {{u"ID_LACRE"_s, u"LC1"_s}});
}

} // namespace

int ComporManifesto(TdtmMDFE& aDtm, int aTipoEmitente, bool aAlfanumerico)
{
    // The set is closed and reopened with ID_MDFE −1 before the insert, so the new manifest does
    // not start from whatever an earlier call left open.
    RecordSet* m = aDtm.tabMDFE();
    m->Fechar();
    m->SetParametro(u"ID_MDFE"_s, -1);
    m->Abrir();
    m->Inserir();
    m->SetValor(u"ID_TIPO_EMITENTE"_s, aTipoEmitente);
    m->SetValor(u"ID_UF_FINAL"_s, u"PR"_s);
    m->SetValor(u"VEICULO_RNTRC"_s, u"12345678"_s);
    m->SetValor(u"VEICULO_CODIGO_INTERNO"_s, u"V01"_s);
    m->SetValor(u"VEICULO_PLACA"_s, u"ABC1D23"_s);
    m->SetValor(u"VEICULO_RENAVAN"_s, u"12345678901"_s);
    m->SetValor(u"VEICULO_TARA"_s, 1500.5);
    m->SetValor(u"VEICULO_CAPACIDADE_KG"_s, 20000);
    m->SetValor(u"VEICULO_CAPACIDADE_M3"_s, 60);
    m->SetValor(u"VEICULO_TIPO_RODADO"_s, 3);
    m->SetValor(u"VEICULO_TIPO_CARROCERIA"_s, 2);
    m->SetValor(u"VEICULO_UF"_s, u"MG"_s);
    m->SetValor(u"TOTF_VLR_TOT_MERCADORIA"_s, 12345.67);
    m->SetValor(u"TOTF_COD_UNIDADE"_s, 1);
    m->SetValor(u"PROD_PRED_TP_CARGA"_s, u"05"_s);
    m->SetValor(u"PROD_PRED_XPROD"_s, u"PECAS E ACESSORIOS"_s);
    m->SetValor(u"VALEPED_CATEG_COMB_VEIC"_s, u"07"_s);
    m->SetValor(u"TOTF_PES_BRUTO"_s, 5000.5);
    m->SetValor(u"INF_ADIC_CONTRIBUINTE"_s, u"  MANIFESTO DE TESTE  "_s);
    m->Gravar();

    const QDateTime agora = QDateTime::currentDateTime();
    // Entered out of order: the trip order comes from DTHR.
    Linha(aDtm.tabMDFE_LOCAL_CARREGAMENTO(),
          {{u"ID_UF"_s, u"MG"_s}, {u"ID_MUNICIPIO"_s, 3118601}, {u"DTHR"_s, agora.addSecs(60)}});
    Linha(aDtm.tabMDFE_LOCAL_CARREGAMENTO(),
          {{u"ID_UF"_s, u"MG"_s}, {u"ID_MUNICIPIO"_s, 3106200}, {u"DTHR"_s, agora}});
    Linha(aDtm.tabMDFE_UF_PERCURSO(), {{u"ID_UF"_s, u"SP"_s}, {u"DTHR"_s, agora}});

    // The first unloading municipality receives documents 1 (with units) and 2 (without). The
    // second receives document 3 (with units).
    Linha(aDtm.tabMDFE_LOCAL_DESCARREGAMENTO(),
          {{u"ID_CIDADES_UF"_s, u"PR"_s}, {u"ID_CIDADES_IBGE"_s, 4106902}});
    Documento(aDtm, aTipoEmitente, 1, true, aAlfanumerico);
    Documento(aDtm, aTipoEmitente, 2, false, aAlfanumerico);
    Linha(aDtm.tabMDFE_LOCAL_DESCARREGAMENTO(),
          {{u"ID_CIDADES_UF"_s, u"PR"_s}, {u"ID_CIDADES_IBGE"_s, 4113700}});
    Documento(aDtm, aTipoEmitente, 3, true, aAlfanumerico);

    // One CPF is punctuated and one is bare, and one name is space-padded, so normalisation of
    // both forms is exercised.
    Linha(aDtm.tabMDFE_CONDUTORES(), {{u"ID_CPF"_s, u"123.456.789-09"_s}, {u"NOME"_s, u" ANA SILVA "_s}});
    Linha(aDtm.tabMDFE_CONDUTORES(), {{u"ID_CPF"_s, u"98765432100"_s}, {u"NOME"_s, u"RUI COSTA"_s}});
    Linha(aDtm.tabMDFE_REBOQUE(), {{u"INTT"_s, u"R1"_s},
                                   {u"PLACA"_s, u"XYZ9876"_s},
                                   {u"ID_TIPO_RODADO"_s, 3},
                                   {u"UF"_s, u"MG"_s},
                                   {u"CAPKG"_s, 30000},
                                   {u"CAPM3"_s, 80},
                                   {u"TARA"_s, 1501.5},
                                   {u"RENAVAN"_s, u"98765432101"_s}});
    Linha(aDtm.tabMDFE_SEGUROS(), {{u"ID_RESPONSAVEL"_s, 0},
                                   {u"ID_CNPJCPF"_s, u"11.222.333/0001-81"_s},
                                   {u"NOME"_s, u"SEGURADORA TESTE"_s},
                                   {u"CNPJ"_s, aAlfanumerico ? u"00000000E08G12"_s : u"11444777000161"_s},
                                   {u"APOLICE"_s, u"AP123"_s}});
    Linha(aDtm.tabMDFE_SEGUROS_AVERBACAO(), {{u"NAVER"_s, u"AV001"_s}});
    Linha(aDtm.tabMDFE_SEGUROS_AVERBACAO(), {{u"NAVER"_s, u"AV002"_s}});
    Linha(aDtm.tabMDFE_CIOT(),
          {{u"CIOT"_s, u"123456789012"_s},
           {u"CNPJ"_s, aAlfanumerico ? u"vl.1j4.zdw/0001-63"_s : u"11.444.777/0001-61"_s}});
    Linha(aDtm.tabMDFE_CONTRATANTES(),
          {{u"CNPJ"_s, aAlfanumerico ? u"12.abc.345/01de-35"_s : u"11444777000161"_s}});
    Linha(aDtm.tabMDFE_VALEPEDAGIO(),
          {{u"CNPJFORN"_s, aAlfanumerico ? u"00.000.000/e08g-12"_s : u"11444777000161"_s},
           {u"CNPJPG"_s, u"11222333000181"_s},
           {u"NCOMPRA"_s, u"000123"_s},
           {u"VALOR"_s, 150.75}});
    // The seals are entered as L2 then L1, not in sorted order.
    Linha(aDtm.tabMDFE_LACRE(), {{u"LACRE"_s, u"L2"_s}});
    Linha(aDtm.tabMDFE_LACRE(), {{u"LACRE"_s, u"L1"_s}});
    Linha(aDtm.tabMDFE_AUT_DOWNLOAD(),
          {{u"N_DOC"_s, aAlfanumerico ? u"12ABC678000107"_s : u"11444777000161"_s}});

    // Any nonzero result from Salvar means the family did not save, and −1 is returned. The drawn
    // number is read before Fechar, while the row is still current.
    if (aDtm.Salvar() != 0)
        return -1;
    const int numero = m->Valor(u"ID_MDFE"_s).toInt();
    m->Fechar();
    return numero;
}
