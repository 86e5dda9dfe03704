#pragma once

#include <cstdint>

#include <QString>

// Service of the manifest web services, which selects its address.
enum class TLayOutMDFe : std::uint8_t
{
    LayMDFeRecepcao,
    LayMDFeRetRecepcao,
    LayMDFeConsulta,
    LayMDFeStatusServico,
    LayMDFeEvento,
    LayMDFeConsNaoEnc,
    LayMDFeDistDFeInt,
    LayMDFeRecepcaoSinc,
};

// What the manifest component is doing, shown to the user while it waits.
enum class TStatusKarvoMDFe : std::uint8_t
{
    stMDFeIdle,
    stMDFeStatusServico,
    stMDFeRecepcao,
    stMDFeRetRecepcao,
    stMDFeConsulta,
    stMDFeRecibo,
    stMDFeEmail,
    stMDFeEvento,
    stMDFeDistDFeInt,
    stMDFeEnvioWebService,
};

// The schemas of the layout.
enum class TSchemaMDFe : std::uint8_t
{
    schErro,
    schMDFe,
    schEventoMDFe,
    schresMDFe,
    schresEvento,
    schprocMDFe,
    schprocEventoMDFe,
    schconsReciMDFe,
    schconsSitMDFe,
    schconsStatServMDFe,
    schmdfeModalAereo,
    schmdfeModalAquaviario,
    schmdfeModalFerroviario,
    schmdfeModalRodoviario,
    schevCancMDFe,
    schevEncMDFe,
    schevIncCondutorMDFe,
    schdistDFeInt,
    schconsMDFeNaoEnc,
    schevInclusaoDFeMDFe,
    schevPagtoOperMDFe,
    schevConfirmaServMDFe,
    schevAlteracaoPagtoServMDFe,
};

// Service name of a layout in the services address resource.
QString LayOutToServico(TLayOutMDFe ALayOut);
// Name of a schema: the enumerator's name without "sch".
QString SchemaMDFeToStr(TSchemaMDFe ASchema);
// Schema of a service name (schErro when the service has none).
TSchemaMDFe ServicoToSchemaMDFe(const QString& AServico);
