// Loading certificates from PKCS#12 data, files, the application's store and
// a SoftHSM2 token, and the data derived from them.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "ApoioPki.h"
#include "PkiTeste.h"
#include "mdfe/xml/EKarvoDFeException.h"
#include "security/TArmazemCertificados.h"
#include "security/TDFeOpenSSL.h"
#include "security/TDFeSSL.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {
// Builds a facade that uses the OpenSSL library. Every test that loads a certificate starts from
// it. Tests of plain setters use a bare TDFeSSL instead.
std::unique_ptr<TDFeSSL> NovoSSL()
{
    auto ssl = std::make_unique<TDFeSSL>();
    ssl->SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    return ssl;
}
} // namespace

// Loads the file explicitly. It then checks each derived field against literals, against the test
// PKI's data, and against the openssl tool's output for the same certificate.
TEST(TDFeOpenSSL, CarregaPFXDoArquivoEPreencheOsDados)
{
    auto ssl = NovoSSL();
    ssl->SetArquivoPFX(PkiTeste::Arquivo(u"empresa.p12"_s));
    ssl->SetSenha(PkiTeste::Senha());
    ssl->CarregarCertificado();
    ASSERT_TRUE(ssl->CertificadoLido());
    // The serial is read from the test PKI's data rather than written as a literal, so the test
    // does not depend on how the certificates were issued.
    EXPECT_EQ(ssl->CertNumeroSerie(), PkiTeste::Dado(u"EMPRESA_SERIE"_s));
    EXPECT_EQ(ssl->CertRazaoSocial(), u"EMPRESA TESTE TRANSPORTES LTDA"_s);
    EXPECT_EQ(ssl->CertCNPJ(), u"11222333000181"_s);
    EXPECT_EQ(ssl->CertCertificadora(), u"AC KARVO TESTE RAIZ"_s);
    // Only the start of the subject is fixed: the CN carries "name:CNPJ". The full subject is
    // streamed on failure to show the rest.
    EXPECT_TRUE(ssl->CertSubjectName().startsWith(u"CN=EMPRESA TESTE TRANSPORTES LTDA:11222333000181, OU="_s))
        << ssl->CertSubjectName().toStdString();
    EXPECT_EQ(ssl->CertTipo(), TSSLTipoCertificado::tpcA1);
    EXPECT_GT(ssl->CertDataVenc(), QDateTime::currentDateTime());
    // The DER in Base64 is the certificate of the PEM file.
    QByteArray pem = PkiTeste::LerArquivo(PkiTeste::Arquivo(u"empresa.pem"_s));
    // Removing the PEM armour lines and every newline leaves the bare Base64 body. DERBase64 must
    // match it byte for byte, so it must also be one unbroken line.
    pem.replace("-----BEGIN CERTIFICATE-----", "").replace("-----END CERTIFICATE-----", "").replace("\n", "");
    EXPECT_EQ(ssl->DadosCertificado().DERBase64().toLatin1(), pem);
    QString sha1;
    PkiTeste::Executar(u"openssl"_s,
                       {u"x509"_s, u"-in"_s, PkiTeste::Arquivo(u"empresa.pem"_s), u"-noout"_s,
                        u"-fingerprint"_s, u"-sha1"_s},
                       &sha1);
    EXPECT_EQ(ssl->DadosCertificado().ThumbPrint(), sha1.section(u'=', 1).remove(u':').trimmed());
}

TEST(TDFeOpenSSL, PFXLegadoRC2AbreComOProvedorLegacy)
{
    auto ssl = NovoSSL();
    ssl->SetArquivoPFX(PkiTeste::Arquivo(u"empresa-legacy.p12"_s));
    ssl->SetSenha(PkiTeste::Senha());
    EXPECT_EQ(ssl->CertCNPJ(), u"11222333000181"_s);
}

TEST(TDFeOpenSSL, DadosPFXEmMemoria)
{
    auto ssl = NovoSSL();
    // The PFX is given as bytes in memory, with no file path set.
    ssl->SetDadosPFX(PkiTeste::LerArquivo(PkiTeste::Arquivo(u"pessoa.p12"_s)));
    ssl->SetSenha(PkiTeste::Senha());
    // A person's certificate: the CN carries a CPF, which fills CNPJ.
    EXPECT_EQ(ssl->CertCNPJ(), u"12345678909"_s);
    // The name is what precedes the ':' in the CN.
    EXPECT_EQ(ssl->CertRazaoSocial(), u"JOSE DA SILVA TESTE"_s);
}

// An expired certificate still loads without error. Only its expiry lies in the past, and the
// expected value is a fixed UTC instant.
TEST(TDFeOpenSSL, CertificadoExpiradoCarregaComDataDeVencimentoPassada)
{
    auto ssl = NovoSSL();
    ssl->SetArquivoPFX(PkiTeste::Arquivo(u"expirado.p12"_s));
    ssl->SetSenha(PkiTeste::Senha());
    EXPECT_EQ(ssl->CertDataVenc(), QDateTime(QDate(2021, 1, 1), QTime(0, 0), Qt::UTC).toLocalTime());
}

// One case of a load that must fail. Arquivo is a path relative to the test PKI, or absolute when
// it starts with '/'. Dados is in-memory PFX data, and Serie a serial to look up. SenhaCerta picks
// the right password or a wrong one. Mensagem is the exact exception text expected, and Nome names
// the instantiated test.
struct TCasoFalhaCarga
{
    const char* Nome;
    QString Arquivo;
    QByteArray Dados;
    QString Serie;
    bool SenhaCerta;
    QString Mensagem;
};

class TFalhaCarga : public testing::TestWithParam<TCasoFalhaCarga>
{
};

TEST_P(TFalhaCarga, MensagemELeituraDesfeita)
{
    const TCasoFalhaCarga& c = GetParam();
    // An empty store folder, so a serial lookup cannot be satisfied by a file left there by
    // another test.
    QTemporaryDir armazemVazio;
    auto ssl = NovoSSL();
    ssl->SetPathCertificados(armazemVazio.path());
    // The serial is set first because setting it clears DadosPFX (see
    // NumeroSerieSemBrancosEMaiusculoLimpaDadosPFX). Set after, it would wipe the case's in-memory
    // data.
    ssl->SetNumeroSerie(c.Serie);
    if (!c.Arquivo.isEmpty())
        ssl->SetArquivoPFX(c.Arquivo.startsWith(u'/') ? c.Arquivo : PkiTeste::Arquivo(c.Arquivo));
    // An empty Dados is set too, so cases with a file run with no in-memory data.
    ssl->SetDadosPFX(c.Dados);
    ssl->SetSenha(c.SenhaCerta ? PkiTeste::Senha() : QByteArray("errada"));
    // Besides the message, every failing case must leave nothing loaded.
    EXPECT_EQ(MensagemDe([&] { ssl->CarregarCertificado(); }), c.Mensagem);
    EXPECT_FALSE(ssl->CertificadoLido());
}

// A wrong password, a PEM file given as PKCS#12 and bytes that are not a PFX all produce the same
// "password probably wrong" text. The missing-file text appears only because DadosPFX is empty
// too. The serial " 0a bc" is normalised, so the message shows "0ABC".
INSTANTIATE_TEST_SUITE_P(
    Casos, TFalhaCarga,
    testing::Values(
        TCasoFalhaCarga{"SenhaErrada",
                        u"empresa.p12"_s,
                        {},
                        {},
                        false,
                        u"Erro ao ler informações do Certificado.\r\nProvavelmente a senha está errada"_s},
        TCasoFalhaCarga{"SenhaErradaLegado",
                        u"empresa-legacy.p12"_s,
                        {},
                        {},
                        false,
                        u"Erro ao ler informações do Certificado.\r\nProvavelmente a senha está errada"_s},
        TCasoFalhaCarga{"ArquivoAusente",
                        u"/nao/existe.p12"_s,
                        {},
                        {},
                        true,
                        u"Arquivo: /nao/existe.p12 não encontrado, e DadosPFX não informado"_s},
        TCasoFalhaCarga{"ArquivoCorrompido",
                        u"empresa.pem"_s,
                        {},
                        {},
                        true,
                        u"Erro ao ler informações do Certificado.\r\nProvavelmente a senha está errada"_s},
        TCasoFalhaCarga{"DadosCorrompidos",
                        {},
                        QByteArray("nao sou um pfx"),
                        {},
                        true,
                        u"Erro ao ler informações do Certificado.\r\nProvavelmente a senha está errada"_s},
        TCasoFalhaCarga{"SemOrigem",
                        {},
                        {},
                        {},
                        true,
                        u"Certificado não informado.\r\nUtilize \"ArquivoPFX\" ou \"DadosPFX\""_s},
        TCasoFalhaCarga{
            "SerieInexistente", {}, {}, u"0a bc"_s, true, u"Certificado \"0ABC\" não encontrado!"_s}),
    [](const testing::TestParamInfo<TCasoFalhaCarga>& i) { return std::string(i.param.Nome); });

// Worked example: " 01 a2 b3 " loses every blank and is uppercased to "01A2B3". The previously set
// DadosPFX is cleared as a side effect.
TEST(TDFeSSL, NumeroSerieSemBrancosEMaiusculoLimpaDadosPFX)
{
    TDFeSSL ssl;
    ssl.SetDadosPFX("abc");
    ssl.SetNumeroSerie(u" 01 a2 b3 "_s);
    EXPECT_EQ(ssl.NumeroSerie(), u"01A2B3"_s);
    EXPECT_TRUE(ssl.DadosPFX().isEmpty());
}

// With both a file and a serial set, the file is what loads. The serial read back is OUTRA's, not
// the EMPRESA serial that was set.
TEST(TDFeSSL, ArquivoPFXVenceONumeroSerieNaCarga)
{
    auto ssl = NovoSSL();
    ssl->SetArquivoPFX(PkiTeste::Arquivo(u"outra.p12"_s));
    ssl->SetNumeroSerie(PkiTeste::Dado(u"EMPRESA_SERIE"_s));
    ssl->SetSenha(PkiTeste::Senha());
    EXPECT_EQ(ssl->CertNumeroSerie(), PkiTeste::Dado(u"OUTRA_SERIE"_s));
}

TEST(TDFeSSL, SenhaGuardadaEmbaralhadaEDevolvidaIntacta)
{
    TDFeSSL ssl;
    const QByteArray senha = "S3nh@ secreta 123";
    ssl.SetSenha(senha);
    EXPECT_EQ(ssl.Senha(), senha);
    // The object's memory never holds the password in the clear.
    const QByteArray memoria(reinterpret_cast<const char*>(&ssl), sizeof ssl);
    EXPECT_FALSE(memoria.contains(senha));
}

TEST(TDFeSSL, TrocarSenhaDescarregaOCertificado)
{
    auto ssl = NovoSSL();
    ssl->SetArquivoPFX(PkiTeste::Arquivo(u"empresa.p12"_s));
    ssl->SetSenha(PkiTeste::Senha());
    ssl->CarregarCertificado();
    ssl->SetSenha(PkiTeste::Senha()); // the same value changes nothing
    EXPECT_TRUE(ssl->CertificadoLido());
    ssl->SetSenha("outra");
    EXPECT_FALSE(ssl->CertificadoLido());
    EXPECT_TRUE(ssl->DadosCertificado().NumeroSerie().isEmpty());
}

// Loads only a public certificate from its DER in Base64, taken here from a PFX loaded by another
// facade.
TEST(TDFeSSL, CarregarCertificadoPublico)
{
    auto ssl = NovoSSL();
    ssl->SetArquivoPFX(PkiTeste::Arquivo(u"outra.p12"_s));
    ssl->SetSenha(PkiTeste::Senha());
    ssl->CarregarCertificado();
    const QString der = ssl->DadosCertificado().DERBase64();
    auto publico = NovoSSL();
    // Success returns true and fills DadosCertificado without any private key or password.
    EXPECT_TRUE(publico->CarregarCertificadoPublico(der));
    EXPECT_EQ(publico->DadosCertificado().CNPJ(), u"11444777000161"_s);
    EXPECT_FALSE(publico->CarregarCertificadoPublico(QString()));
    EXPECT_FALSE(publico->CertificadoLido());
    EXPECT_FALSE(publico->CarregarCertificadoPublico(u"bm90IGEgY2VydA=="_s));
}

// One subject string and the name and CNPJ expected from it. An empty QString means nothing may be
// derived.
struct TCasoSubject
{
    const char* Nome;
    QString Subject;
    QString Razao;
    QString CNPJ;
};

class TDerivacoesSubject : public testing::TestWithParam<TCasoSubject>
{
};

TEST_P(TDerivacoesSubject, RazaoSocialECNPJ)
{
    TDadosCertificado d;
    d.SetSubjectName(GetParam().Subject);
    EXPECT_EQ(d.RazaoSocial(), GetParam().Razao);
    EXPECT_EQ(d.CNPJ(), GetParam().CNPJ);
}

// The CN is split at ':' into name and document. Without ':' only the name is filled. A document
// whose check digit fails gives an empty CNPJ but keeps the name. An 11-digit CPF is accepted.
// Letters are allowed and uppercased ("12abc34501de35" gives "12ABC34501DE35"). With no CN, both
// are empty.
INSTANTIATE_TEST_SUITE_P(
    Casos, TDerivacoesSubject,
    testing::Values(TCasoSubject{"NomeECNPJ", u"CN=TRANSPORTES ABC LTDA:11222333000181, OU=AC X, C=BR"_s,
                                 u"TRANSPORTES ABC LTDA"_s, u"11222333000181"_s},
                    TCasoSubject{"SemDoisPontos", u"CN=TRANSPORTES ABC LTDA, OU=AC X, C=BR"_s,
                                 u"TRANSPORTES ABC LTDA"_s, QString()},
                    TCasoSubject{"CNPJComDigitoErrado", u"CN=ABC:11222333000182, C=BR"_s, u"ABC"_s,
                                 QString()},
                    TCasoSubject{"CPF", u"CN=JOSE:12345678909, C=BR"_s, u"JOSE"_s, u"12345678909"_s},
                    TCasoSubject{"CNPJAlfanumerico", u"CN=EMPRESA ALFA LTDA:12ABC34501DE35, C=BR"_s,
                                 u"EMPRESA ALFA LTDA"_s, u"12ABC34501DE35"_s},
                    TCasoSubject{"CNPJAlfanumericoMinusculo", u"CN=ALFA:12abc34501de35, C=BR"_s, u"ALFA"_s,
                                 u"12ABC34501DE35"_s},
                    TCasoSubject{"CNPJAlfanumericoComDigitoErrado", u"CN=ALFA:12ABC34501DE36, C=BR"_s,
                                 u"ALFA"_s, QString()},
                    TCasoSubject{"SemCN", u"OU=AC X, C=BR"_s, QString(), QString()}),
    [](const testing::TestParamInfo<TCasoSubject>& i) { return std::string(i.param.Nome); });

// Certificadora is the issuer's CN cut before " RFB" or at the first comma. "AC TESTE RFB v5, ..."
// gives "AC TESTE", and a CN without RFB is kept whole. Clear empties it and leaves DataVenc
// invalid.
TEST(TDadosCertificado, CertificadoraAteRFBOuVirgula)
{
    TDadosCertificado d;
    d.SetIssuerName(u"CN=AC TESTE RFB v5, OU=Secretaria, C=BR"_s);
    EXPECT_EQ(d.Certificadora(), u"AC TESTE"_s);
    d.SetIssuerName(u"CN=AC KARVO TESTE RAIZ, O=ICP-Brasil, C=BR"_s);
    EXPECT_EQ(d.Certificadora(), u"AC KARVO TESTE RAIZ"_s);
    d.Clear();
    EXPECT_TRUE(d.Certificadora().isEmpty());
    EXPECT_FALSE(d.DataVenc().isValid());
}

// A self-signed certificate with the subject and extension section given,
// exported as "c.p12" (password "x") into `dir`.
void CriarCertificado(const QTemporaryDir& dir, const QString& subject, const QByteArray& extensoes)
{
    // The config has an empty [dn] section because -subj supplies the subject. The given
    // extensions follow the [ext] header, which -extensions selects.
    const QString cnf = dir.filePath(u"ext.cnf"_s);
    QFile f(cnf);
    // A failed ASSERT here returns only from this helper. The calling test keeps running and then
    // fails when loading c.p12.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[req]\ndistinguished_name=dn\n[dn]\n[ext]\n" + extensoes);
    f.close();
    QString saida;
    // A self-signed RSA certificate whose key is written unencrypted (-nodes) to k.pem. The tool's
    // output is shown on failure.
    ASSERT_EQ(PkiTeste::Executar(u"openssl"_s,
                                 {u"req"_s, u"-x509"_s, u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s, u"-subj"_s,
                                  subject, u"-config"_s, cnf, u"-extensions"_s, u"ext"_s, u"-keyout"_s,
                                  dir.filePath(u"k.pem"_s), u"-out"_s, dir.filePath(u"c.pem"_s)},
                                 &saida),
              0)
        << saida.toStdString();
    // Bundles c.pem and k.pem into c.p12 with the password "x", which the tests pass to SetSenha.
    ASSERT_EQ(PkiTeste::Executar(u"openssl"_s, {u"pkcs12"_s, u"-export"_s, u"-in"_s, dir.filePath(u"c.pem"_s),
                                                u"-inkey"_s, dir.filePath(u"k.pem"_s), u"-passout"_s,
                                                u"pass:x"_s, u"-out"_s, dir.filePath(u"c.p12"_s)}),
              0);
}

// The CN has no ':', so the CNPJ can only come from the other-name, given in lowercase and
// returned uppercased.
TEST(TDadosCertificado, CNPJAlfanumericoDoOtherNameEmMaiusculas)
{
    QTemporaryDir dir;
    CriarCertificado(dir, u"/C=BR/CN=EMPRESA ALFA LTDA"_s,
                     "subjectAltName=otherName:2.16.76.1.3.3;PRINTABLESTRING:12abc34501de35\n");
    auto ssl = NovoSSL();
    ssl->SetArquivoPFX(dir.filePath(u"c.p12"_s));
    ssl->SetSenha("x");
    EXPECT_EQ(ssl->CertCNPJ(), u"12ABC34501DE35"_s);
}

// A certificate of a company whose CNPJ holds letters: another establishment
// of the same root (its first eight characters) signs for it; another root
// does not.
TEST(TDadosCertificado, CNPJAlfanumericoComparaARaiz)
{
    QTemporaryDir dir;
    CriarCertificado(dir, u"/C=BR/CN=EMPRESA ALFA LTDA:12ABC34501DE35"_s, "basicConstraints=CA:FALSE\n");
    auto ssl = NovoSSL();
    ssl->SetArquivoPFX(dir.filePath(u"c.p12"_s));
    ssl->SetSenha("x");
    // The CN carries an alphanumeric CNPJ, so the checks below exercise ValidarCNPJCertificado on
    // letters.
    EXPECT_EQ(ssl->CertCNPJ(), u"12ABC34501DE35"_s);
    // Punctuation in the document is ignored. Formatted input matches the bare CNPJ, and an empty
    // message means no exception.
    EXPECT_EQ(MensagemDe([&] { ssl->ValidarCNPJCertificado(u"12.ABC.345/01DE-35"_s); }), QString());
    // A different branch with the same first eight characters "12ABC345", written in lowercase, is
    // accepted.
    EXPECT_EQ(MensagemDe([&] { ssl->ValidarCNPJCertificado(u"12.abc.345/0002-69"_s); }), QString());
    // A different root is rejected. The message quotes both values without punctuation.
    EXPECT_EQ(MensagemDe([&] { ssl->ValidarCNPJCertificado(u"VL1J4ZDW000163"_s); }),
              u"O CNPJ do Documento é diferente do CNPJ do Certificado Digital: emitente CNPJ "
              u"VL1J4ZDW000163, certificado CNPJ 12ABC34501DE35."_s);
    EXPECT_EQ(MensagemDe([&] { ssl->ValidarCNPJCertificado(u"11222333000181"_s); }),
              u"O CNPJ do Documento é diferente do CNPJ do Certificado Digital: emitente CNPJ "
              u"11222333000181, certificado CNPJ 12ABC34501DE35."_s);
    // A document whose check digit fails is rejected as invalid rather than compared.
    EXPECT_EQ(MensagemDe([&] { ssl->ValidarCNPJCertificado(u"12ABC34501DE36"_s); }),
              u"Erro CNPJ Documento: CNPJ inválido."_s);
}

TEST(TDadosCertificado, CNPJDoOtherNameQuandoOCNNaoTraz)
{
    // A company certificate whose CN has no ":CNPJ": the CNPJ comes from the
    // ICP-Brasil other-name 2.16.76.1.3.3 of the alternative names.
    QTemporaryDir dir;
    // The same steps as CriarCertificado, written out, with the other-name holding a numeric CNPJ.
    const QString cnf = dir.filePath(u"ext.cnf"_s);
    QFile f(cnf);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(
        "[req]\ndistinguished_name=dn\n[dn]\n[ext]\nsubjectAltName=otherName:2.16.76.1.3.3;PRINTABLESTRING:"
        "11444777000161\n");
    f.close();
    QString saida;
    ASSERT_EQ(PkiTeste::Executar(u"openssl"_s,
                                 {u"req"_s, u"-x509"_s, u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s, u"-subj"_s,
                                  u"/C=BR/CN=OUTRA TRANSPORTADORA LTDA"_s, u"-config"_s, cnf,
                                  u"-extensions"_s, u"ext"_s, u"-keyout"_s, dir.filePath(u"k.pem"_s),
                                  u"-out"_s, dir.filePath(u"c.pem"_s)},
                                 &saida),
              0)
        << saida.toStdString();
    ASSERT_EQ(PkiTeste::Executar(u"openssl"_s, {u"pkcs12"_s, u"-export"_s, u"-in"_s, dir.filePath(u"c.pem"_s),
                                                u"-inkey"_s, dir.filePath(u"k.pem"_s), u"-passout"_s,
                                                u"pass:x"_s, u"-out"_s, dir.filePath(u"c.p12"_s)}),
              0);
    // The whole CN becomes the company name because it has no ':'. The CNPJ is read from the
    // alternative names.
    auto ssl = NovoSSL();
    ssl->SetArquivoPFX(dir.filePath(u"c.p12"_s));
    ssl->SetSenha("x");
    EXPECT_EQ(ssl->CertRazaoSocial(), u"OUTRA TRANSPORTADORA LTDA"_s);
    EXPECT_EQ(ssl->CertCNPJ(), u"11444777000161"_s);
}

// One document to check against EMPRESA's certificate, and the exact exception text, empty when
// none is expected.
struct TCasoCNPJ
{
    const char* Nome;
    QString Documento;
    QString Mensagem;
};

class TValidarCNPJCertificado : public testing::TestWithParam<TCasoCNPJ>
{
};

TEST_P(TValidarCNPJCertificado, ComparaARaizDaEmpresa)
{
    auto ssl = NovoSSL();
    ssl->SetArquivoPFX(PkiTeste::Arquivo(u"empresa.p12"_s));
    ssl->SetSenha(PkiTeste::Senha());
    EXPECT_EQ(MensagemDe([&] { ssl->ValidarCNPJCertificado(GetParam().Documento); }), GetParam().Mensagem);
}

// Worked cases against the certificate CNPJ 11222333000181. A formatted equal value passes, and so
// does branch 0002 of root 11222333. A CPF against a company certificate gets the CPF text. An
// empty document passes. Another root gets the CNPJ mismatch text, and a bad check digit gets the
// invalid text.
INSTANTIATE_TEST_SUITE_P(
    Casos, TValidarCNPJCertificado,
    testing::Values(TCasoCNPJ{"MesmoCNPJ", u"11.222.333/0001-81"_s, QString()},
                    TCasoCNPJ{"OutraFilial", u"11222333000262"_s, QString()},
                    TCasoCNPJ{"CPFDeEmitenteComCertificadoDeEmpresa", u"12345678909"_s,
                              u"O CPF do Documento é diferente do CPF do Certificado Digital: emitente CPF "
                              u"12345678909, certificado CNPJ 11222333000181."_s},
                    TCasoCNPJ{"SemEmitente", QString(), QString()},
                    TCasoCNPJ{
                        "OutraEmpresa", u"11444777000161"_s,
                        u"O CNPJ do Documento é diferente do CNPJ do Certificado Digital: emitente CNPJ "
                        u"11444777000161, certificado CNPJ 11222333000181."_s},
                    TCasoCNPJ{"CNPJInvalido", u"11222333000182"_s, u"Erro CNPJ Documento: CNPJ inválido."_s}),
    [](const testing::TestParamInfo<TCasoCNPJ>& i) { return std::string(i.param.Nome); });

TEST(TArmazemCertificados, ImportaListaSemSenhaECarregaPelaSerie)
{
    QTemporaryDir dir;
    // The subfolder does not exist before the store is built on it.
    const QString pasta = dir.filePath(u"CERTIFICADOS"_s);
    TArmazemCertificados armazem(pasta);
    const TDadosCertificado d =
        armazem.ImportarArquivoPFX(PkiTeste::Arquivo(u"empresa.p12"_s), PkiTeste::Senha());
    const QString serie = PkiTeste::Dado(u"EMPRESA_SERIE"_s);
    EXPECT_EQ(d.NumeroSerie(), serie);
    EXPECT_TRUE(QFile::exists(pasta + u'/' + serie + u".p12"_s));
    EXPECT_TRUE(QFile::exists(pasta + u'/' + serie + u".pem"_s));
    // The stored PFX must not be readable by group or others.
    EXPECT_EQ(QFile::permissions(pasta + u'/' + serie + u".p12"_s) &
                  (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());
    // No private key in the clear anywhere in the store.
    for (const QString& a : QDir(pasta).entryList(QDir::Files))
        EXPECT_FALSE(PkiTeste::LerArquivo(pasta + u'/' + a).contains("PRIVATE KEY")) << a.toStdString();

    // A wrong password imports nothing.
    EXPECT_EQ(MensagemDe([&] { armazem.ImportarArquivoPFX(PkiTeste::Arquivo(u"outra.p12"_s), "errada"); }),
              u"Erro ao ler informações do Certificado.\r\nProvavelmente a senha está errada"_s);
    // The failed import left the folder at the two files written by the first one.
    EXPECT_EQ(QDir(pasta).entryList(QDir::Files).size(), 2);

    auto ssl = NovoSSL();
    ssl->SetPathCertificados(pasta);
    // The listing covers the store's files and the token. The imported certificate is also on the
    // token, so its serial appears twice, once as A1 and once as A3.
    ssl->LerCertificadosStore();
    bool achouArquivo = false, achouToken = false;
    for (int i = 0; i < ssl->ListaCertificados().Count(); ++i) {
        const TDadosCertificado& c = ssl->ListaCertificados().Objects(i);
        if (c.NumeroSerie() != serie)
            continue;
        achouArquivo |= c.Tipo() == TSSLTipoCertificado::tpcA1;
        achouToken |= c.Tipo() == TSSLTipoCertificado::tpcA3;
        EXPECT_EQ(c.CNPJ(), u"11222333000181"_s);
    }
    EXPECT_TRUE(achouArquivo);
    EXPECT_TRUE(achouToken); // the same certificate also sits on the token

    // The lowercase serial is normalised by the setter. With both sources holding it, the load
    // picks the store's file over the token.
    ssl->SetNumeroSerie(serie.toLower());
    ssl->SetSenha(PkiTeste::Senha());
    ssl->CarregarCertificado();
    EXPECT_EQ(ssl->CertTipo(), TSSLTipoCertificado::tpcA1); // the store's file comes before the token
    EXPECT_EQ(ssl->CertCNPJ(), u"11222333000181"_s);
}

TEST(TArmazemCertificados, SelecionarCertificadoPeloCallback)
{
    QTemporaryDir dir;
    TArmazemCertificados armazem(dir.path());
    armazem.ImportarArquivoPFX(PkiTeste::Arquivo(u"outra.p12"_s), PkiTeste::Senha());
    auto ssl = NovoSSL();
    ssl->SetPathCertificados(dir.path());
    // With no callback set, selection throws a not-supported error.
    EXPECT_EQ(MensagemDe([&] { ssl->SelecionarCertificado(); }),
              u"\"SelecionarCertificado\" não suportado em: TDFeOpenSSL"_s);
    int listados = 0;
    ssl->SetOnSelecionarCertificado([&](const TListaCertificados& l) {
        listados = l.Count();
        for (int i = 0; i < l.Count(); ++i)
            if (l.Objects(i).CNPJ() == u"11444777000161"_s)
                return l.Objects(i).NumeroSerie();
        return QString();
    });
    // The password is set before selection because the chosen serial is loaded immediately.
    ssl->SetSenha(PkiTeste::Senha());
    EXPECT_EQ(ssl->SelecionarCertificado(), PkiTeste::Dado(u"OUTRA_SERIE"_s));
    // The listing holds more than the single imported file.
    EXPECT_GE(listados, 2);
    EXPECT_TRUE(ssl->CertificadoLido());
    ssl->SetOnSelecionarCertificado([](const TListaCertificados&) { return QString(); });
    EXPECT_TRUE(ssl->SelecionarCertificado().isEmpty());
}

// The token: the A3 certificate is found by serial number on the SoftHSM2
// token through p11-kit and used with the PIN in Senha.
TEST(TokenA3, CarregaPelaSerieComPIN)
{
    // An empty store, so the serial can only be found on the token.
    QTemporaryDir vazio;
    auto ssl = NovoSSL();
    ssl->SetPathCertificados(vazio.path());
    ssl->SetNumeroSerie(PkiTeste::Dado(u"EMPRESA_SERIE"_s));
    ssl->SetSenha(PkiTeste::Pin());
    ssl->CarregarCertificado();
    EXPECT_EQ(ssl->CertTipo(), TSSLTipoCertificado::tpcA3);
    EXPECT_EQ(ssl->CertCNPJ(), u"11222333000181"_s);
    // A presented PIN is recorded in the process-wide list as "serial," for its token certificate.
    EXPECT_TRUE(TDFeOpenSSL::ListaPinsApresentados().contains(PkiTeste::Dado(u"EMPRESA_SERIE"_s) + u','));

    // A second facade of the process uses the open login without the PIN.
    auto segundo = NovoSSL();
    // The second facade sets no password yet still loads, reusing the login the first one opened.
    segundo->SetPathCertificados(vazio.path());
    segundo->SetNumeroSerie(PkiTeste::Dado(u"EMPRESA_SERIE"_s));
    segundo->CarregarCertificado();
    EXPECT_EQ(segundo->CertTipo(), TSSLTipoCertificado::tpcA3);
    const QByteArray assinatura =
        segundo->CalcHash(QByteArray("abc"), TSSLDgst::dgstSHA256, TSSLHashOutput::outBinary, true);
    // The result computed through the second facade must be accepted by ValidarHash on the first.
    EXPECT_TRUE(ssl->ValidarHash(QByteArray("abc"), TSSLDgst::dgstSHA256, assinatura, true));

    // Unloading drops the serial from the process-wide PIN list.
    ssl->DescarregarCertificado();
    EXPECT_FALSE(TDFeOpenSSL::ListaPinsApresentados().contains(PkiTeste::Dado(u"EMPRESA_SERIE"_s)));
}

TEST(TokenA3, PINErradoNaoERepetidoELimpaASenha)
{
    QTemporaryDir vazio;
    auto ssl = NovoSSL();
    ssl->SetPathCertificados(vazio.path());
    ssl->SetNumeroSerie(PkiTeste::Dado(u"EMPRESA_SERIE"_s));
    ssl->SetSenha("00000000");
    EXPECT_EQ(MensagemDe([&] { ssl->CarregarCertificado(); }),
              u"O cartão não pode ser acessado porque o PIN errado foi apresentado."_s);
    // After a wrong PIN the password is cleared, so the same wrong PIN is not presented again.
    EXPECT_TRUE(ssl->Senha().isEmpty());
    // The next load does not present any PIN: it asks for one.
    EXPECT_TRUE(
        MensagemDe([&] { ssl->CarregarCertificado(); }).startsWith(u"Informe o PIN do Certificado A3"_s));
    // The second attempt fails asking for a PIN and still loads nothing.
    EXPECT_FALSE(ssl->CertificadoLido());
    // The right PIN still works: only one wrong attempt was used up.
    ssl->SetSenha(PkiTeste::Pin());
    ssl->CarregarCertificado();
    EXPECT_TRUE(ssl->CertificadoLido());
}

// Run alone in a child process: a wrong PIN, then a normal exit.
TEST(TokenA3, DISABLED_FilhoPINErrado)
{
    auto ssl = NovoSSL();
    // Uses the test PKI's temporary folder as the store, since the child has no QTemporaryDir of
    // its own.
    ssl->SetPathCertificados(PkiTeste::PastaTemporaria());
    ssl->SetNumeroSerie(PkiTeste::Dado(u"EMPRESA_SERIE"_s));
    ssl->SetSenha("11111111");
    EXPECT_EQ(MensagemDe([&] { ssl->CarregarCertificado(); }),
              u"O cartão não pode ser acessado porque o PIN errado foi apresentado."_s);
}

// Re-runs this executable, found through /proc/self/exe, with only the disabled child test
// enabled. The child must exit with 0 and report one passed test.
TEST(TokenA3, PINErradoNaoDerrubaOProcessoAoSair)
{
    // The child makes its own PKI and token.
    QString saida;
    const int rc = PkiTeste::Executar(
        QFile::symLinkTarget(u"/proc/self/exe"_s),
        {u"--gtest_also_run_disabled_tests"_s, u"--gtest_filter=TokenA3.DISABLED_FilhoPINErrado"_s}, &saida);
    EXPECT_EQ(rc, 0) << saida.toStdString();
    EXPECT_TRUE(saida.contains(u"[  PASSED  ] 1 test"_s)) << saida.toStdString();
}
