/*
 * Builds the table the command line dispatches on, pairing each subcommand's name and one-line
 * help text with the function that runs it. Five document commands are declared normally and must
 * be linked into every build. The rest are weak declarations, so one table serves both builds. In
 * a build that lacks a command, that entry keeps its name and help but holds a null function
 * pointer. The table is built once and shared by reference.
 */
#include "cli/TComandoCli.h"

using namespace Qt::Literals::StringLiterals;

// The document commands, in every part of the program.
int CmdLer(TContextoCli& aContexto);
// A plain declaration: a build that omits any of these definitions fails to link, unlike the weak
// ones below.
int CmdGerar(TContextoCli& aContexto);
int CmdAssinar(TContextoCli& aContexto);
int CmdVerificar(TContextoCli& aContexto);
int CmdValidar(TContextoCli& aContexto);

// The commands of the full part (karvo-mdfe-completo): weak, so that in the
// executable, which does not carry them, they are null (cli/ExecucaoCli.h).
#define KARVO_PARTE_COMPLETA __attribute__((weak))
// Taking the address of an undefined weak function yields null instead of a link error, which is
// what lets the table below compile in either build.
KARVO_PARTE_COMPLETA int CmdBanco(TContextoCli& aContexto);
KARVO_PARTE_COMPLETA int CmdDamdfe(TContextoCli& aContexto);
KARVO_PARTE_COMPLETA int CmdListar(TContextoCli& aContexto);
KARVO_PARTE_COMPLETA int CmdEventoPdf(TContextoCli& aContexto);
KARVO_PARTE_COMPLETA int CmdStatus(TContextoCli& aContexto);
KARVO_PARTE_COMPLETA int CmdEnviar(TContextoCli& aContexto);
KARVO_PARTE_COMPLETA int CmdCancelar(TContextoCli& aContexto);
KARVO_PARTE_COMPLETA int CmdEncerrar(TContextoCli& aContexto);
KARVO_PARTE_COMPLETA int CmdEvento(TContextoCli& aContexto);
KARVO_PARTE_COMPLETA int CmdExportar(TContextoCli& aContexto);
KARVO_PARTE_COMPLETA int CmdConsultar(TContextoCli& aContexto);
KARVO_PARTE_COMPLETA int CmdImportar(TContextoCli& aContexto);
KARVO_PARTE_COMPLETA int CmdNaoEncerrados(TContextoCli& aContexto);
KARVO_PARTE_COMPLETA int CmdDistribuicao(TContextoCli& aContexto);

const QList<TComandoCli>& ComandosCli()
{
    // A function-local static is initialised once, on the first call, with thread-safe
    // initialisation guaranteed by the language; later calls reuse the same list.
    static const QList<TComandoCli> comandos = {
        {u"banco"_s, u"Banco de dados: criar | backup | restaurar | proteger-senha"_s, &CmdBanco},
        {u"ler"_s, u"Lê um MDF-e e mostra o modelo em JSON"_s, &CmdLer},
        {u"gerar"_s, u"Gera o XML do MDF-e a partir do JSON [--assinar]"_s, &CmdGerar},
        {u"assinar"_s, u"Assina um MDF-e ou evento"_s, &CmdAssinar},
        {u"verificar"_s, u"Verifica a assinatura de um MDF-e ou evento"_s, &CmdVerificar},
        {u"validar"_s, u"Valida um MDF-e ou evento pelos schemas"_s, &CmdValidar},
        {u"damdfe"_s, u"Gera o DAMDFE em PDF"_s, &CmdDamdfe},
        {u"evento-pdf"_s, u"Gera o PDF de um evento"_s, &CmdEventoPdf},
        {u"listar"_s, u"Lista os MDF-e da empresa [--situacao A|E|C|D|F]"_s, &CmdListar},
        {u"status"_s, u"Status do serviço do MDF-e"_s, &CmdStatus},
        {u"enviar"_s, u"Envia um MDF-e da base de dados: NUMERO SERIE | --pendentes"_s, &CmdEnviar},
        {u"consultar"_s, u"Consulta a situação de um MDF-e na SEFAZ: NUMERO SERIE"_s, &CmdConsultar},
        {u"cancelar"_s, u"Cancela um MDF-e: NUMERO SERIE --justificativa TEXTO"_s, &CmdCancelar},
        {u"encerrar"_s, u"Encerra um MDF-e: NUMERO SERIE"_s, &CmdEncerrar},
        {u"evento"_s,
         u"Registra um evento: incluir-condutor | incluir-dfe | pagamento | alterar-pagamento NUMERO SERIE, "
         u"confirmar-servico | encerrar-terceiro --chave --protocolo"_s,
         &CmdEvento},
        {u"importar"_s, u"Grava um MDF-e do JSON na base de dados: MANIFESTO.json [--serie N]"_s,
         &CmdImportar},
        {u"nao-encerrados"_s,
         u"MDF-e não encerrados na SEFAZ [--encerrar --municipio COD --data AAAA-MM-DD]"_s,
         &CmdNaoEncerrados},
        {u"distribuicao"_s, u"MDF-e e eventos de interesse da empresa na SEFAZ [--nsu N | --ultimo]"_s,
         &CmdDistribuicao},
        {u"exportar"_s, u"Exporta XML e PDF de um MDF-e: NUMERO SERIE -o DIR"_s, &CmdExportar},
    };
    // The reference stays valid for the rest of the program, since it names the static list.
    return comandos;
}
