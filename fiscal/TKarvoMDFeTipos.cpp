/*
 * Converts between the layout, schema and service-name enumerations of the manifest.
 * LayOutToServico turns a web-service layout into its service name, and ServicoToSchemaMDFe turns
 * that name back into the schema that checks its message. SchemaMDFeToStr reads a schema's name
 * from a table by position.
 */
#include "fiscal/TKarvoMDFeTipos.h"

using namespace Qt::Literals::StringLiterals;

QString LayOutToServico(TLayOutMDFe ALayOut)
{
    switch (ALayOut) {
    case TLayOutMDFe::LayMDFeRecepcao:
        return u"MDFeRecepcao"_s;
    case TLayOutMDFe::LayMDFeRetRecepcao:
        return u"MDFeRetRecepcao"_s;
    case TLayOutMDFe::LayMDFeConsulta:
        return u"MDFeConsultaProtocolo"_s;
    case TLayOutMDFe::LayMDFeStatusServico:
        return u"MDFeStatusServico"_s;
    case TLayOutMDFe::LayMDFeEvento:
        return u"RecepcaoEvento"_s;
    case TLayOutMDFe::LayMDFeConsNaoEnc:
        return u"MDFeConsNaoEnc"_s;
    case TLayOutMDFe::LayMDFeDistDFeInt:
        return u"MDFeDistDFeInt"_s;
    case TLayOutMDFe::LayMDFeRecepcaoSinc:
        return u"MDFeRecepcaoSinc"_s;
    }
    // Reached only for a value outside the listed enumerators; the caller then gets an empty
    // service name.
    return {};
}

QString SchemaMDFeToStr(TSchemaMDFe ASchema)
{
    // The enumerator's value is the index, so the entries must follow TSchemaMDFe one for one and
    // in the same order. schErro is 0 and gives "Erro"; schMDFe is 1 and gives "MDFe".
    static const char16_t* const Nomes[] = {
        u"Erro",
        u"MDFe",
        u"EventoMDFe",
        u"resMDFe",
        u"resEvento",
        u"procMDFe",
        u"procEventoMDFe",
        u"consReciMDFe",
        u"consSitMDFe",
        u"consStatServMDFe",
        u"mdfeModalAereo",
        u"mdfeModalAquaviario",
        u"mdfeModalFerroviario",
        u"mdfeModalRodoviario",
        u"evCancMDFe",
        u"evEncMDFe",
        u"evIncCondutorMDFe",
        u"distDFeInt",
        u"consMDFeNaoEnc",
        u"evInclusaoDFeMDFe",
        u"evPagtoOperMDFe",
        u"evConfirmaServMDFe",
        u"evAlteracaoPagtoServMDFe",
    };
    return QString::fromUtf16(Nomes[static_cast<int>(ASchema)]);
}

TSchemaMDFe ServicoToSchemaMDFe(const QString& AServico)
{
    // The reception services are validated against the manifest's own schema:
    // the batch wrapper and the compressed payload carry no schema of their own
    // that the component checks.
    if (AServico == u"MDFeRecepcao"_s || AServico == u"MDFeRecepcaoSinc"_s)
        return TSchemaMDFe::schMDFe;
    if (AServico == u"MDFeRetRecepcao"_s)
        return TSchemaMDFe::schconsReciMDFe;
    if (AServico == u"MDFeConsultaProtocolo"_s)
        return TSchemaMDFe::schconsSitMDFe;
    if (AServico == u"MDFeStatusServico"_s)
        return TSchemaMDFe::schconsStatServMDFe;
    if (AServico == u"RecepcaoEvento"_s)
        return TSchemaMDFe::schEventoMDFe;
    if (AServico == u"MDFeConsNaoEnc"_s)
        return TSchemaMDFe::schconsMDFeNaoEnc;
    if (AServico == u"MDFeDistDFeInt"_s)
        return TSchemaMDFe::schdistDFeInt;
    // Each name LayOutToServico returns is matched above; for example "MDFeDistDFeInt" gives
    // schdistDFeInt. So schErro comes only from other text, an empty name included.
    return TSchemaMDFe::schErro;
}
