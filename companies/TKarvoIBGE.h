#pragma once

#include <vector>

#include <QString>

#include "companies/TKarvoHTTP.h"

// Error of the IBGE municipality search.
class EKarvoIBGEException : public EKarvoDFeException
{
public:
    using EKarvoDFeException::EKarvoDFeException;
};

// One municipality of the IBGE list.
struct TKarvoIBGECidade
{
    int CodMunicipio = 0;
    QString Municipio;
    int CodUF = 0;
    QString UF;
    double Area = 0;
    qint64 Populacao = 0;
    QString Chave; // the search key: the name, or without accents and in lower case
};

// One state of the IBGE list.
struct TKarvoIBGEUF
{
    int CodUF = 0;
    QString UF;
    QString Nome;
    QString CodRegiao;
    QString Regiao;
    double Area = 0;
    qint64 Populacao = 0;
    bool MunicipiosCarregados = false;
};

// Municipalities and their official IBGE codes by name or by code. It answers
// from the complete list the program carries (the same one the database is
// filled from), or from the cache file once Atualizar has refreshed it from
// the IBGE localities service; no search needs the network.
class TKarvoIBGE : public TKarvoHTTP
{
public:
    TKarvoIBGE();

    // Compare names without regard to case and accents.
    bool IgnorarCaixaEAcentos = false;
    // Cache file; a name without a folder is taken in the application folder.
    QString CacheArquivo = QStringLiteral("KarvoIBGE.txt");
    // Days the cache file stays valid; 0 = never expires.
    int CacheDiasValidade = 0;
    // Base address of the IBGE localities service (used only by Atualizar).
    QString URLBase = QStringLiteral("https://servicodados.ibge.gov.br");

    // Municipalities whose name equals (aExata) or starts with aCidade, in
    // the state aUF (any state when empty); the result is in
    // CidadesEncontradas. Throws EKarvoIBGEException "Nome do Município deve
    // ser informado" for a blank name and "UF %s não encontrada" for an
    // unknown state.
    int BuscarPorNome(const QString& aCidade, const QString& aUF = {}, bool aExata = false);
    // The municipality of code aCodMun (0 or 1 results). Throws
    // EKarvoIBGEException "Código do Município deve ser informado" for 0.
    int BuscarPorCodigo(int aCodMun);
    // The code of a state abbreviation; 0 when unknown.
    int UFToCodUF(const QString& aUF);

    const std::vector<TKarvoIBGECidade>& CidadesEncontradas() const { return FEncontradas; }
    const std::vector<TKarvoIBGEUF>& UFs();
    const std::vector<TKarvoIBGECidade>& Cidades();

    // Downloads the states and every municipality from the IBGE service and
    // writes the cache file. Throws EKarvoHTTPException on a network failure
    // and EKarvoIBGEException on an answer that is not the expected list; the
    // lists in memory are kept then.
    void Atualizar();

    // aTexto without accents (letters with diacritics become their plain letters).
    static QString RemoverAcentos(const QString& aTexto);

private:
    QString ChaveDe(const QString& aNome) const;
    QString ArquivoCache() const;
    void Carregar();
    bool LerCache();
    void LerListaInterna();
    void GravarCache() const;
    void Ordenar();

    std::vector<TKarvoIBGEUF> FUFs;
    std::vector<TKarvoIBGECidade> FCidades; // ordered by Chave
    std::vector<TKarvoIBGECidade> FEncontradas;
    bool FCarregado = false;
    bool FChavesSemAcento = false;
};
