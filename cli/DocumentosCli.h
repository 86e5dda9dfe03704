#pragma once

#include <functional>
#include <memory>

#include <QByteArray>
#include <QCommandLineParser>
#include <QDir>
#include <QString>

class TContextoCli;
class TDFeSSL;
struct TMDFe;

// What the document commands share: reading and writing files, recognising
// the kind of an XML document, loading a manifest and choosing the certificate.
//
// Missing or unreadable files are failures of the environment (exit code 2);
// a document of another kind or a document that cannot be read is refused
// (exit code 1). Output files are written whole or not at all.
namespace DocumentosCli {

// The whole file; throws EKarvoDataException when it does not exist or cannot be read.
QByteArray LerArquivo(const QString& aCaminho);

// Writes the file through a temporary one that replaces it only when complete.
void GravarArquivo(const QString& aCaminho, const QByteArray& aDados);

// Local name of the root element, or throws EKarvoOperacaoRecusada naming the
// file when the text is not well-formed XML.
QString ElementoRaiz(const QByteArray& aXml, const QString& aCaminho);

// Reads a manifest, bare (MDFe) or processed (mdfeProc), into a new model.
// Any other document is refused naming its root element.
std::unique_ptr<TMDFe> LerManifesto(const QByteArray& aXml, const QString& aCaminho);

// --pfx, --certificado, --senha-arquivo and --empresa.
void AdicionarOpcoesCertificado(QCommandLineParser& aParser);

// --empresa ID.
void AdicionarOpcaoEmpresa(QCommandLineParser& aParser);

// Prepares the security facade (OpenSSL and xmlsec) with the certificate the
// options name: a PKCS#12 file or a serial number of the application's store,
// the password or PIN read from the file of --senha-arquivo (never from the
// command line). Without either, the certificate of the configuration row of
// the company of --empresa. Throws EKarvoDataException on wrong usage.
void ConfigurarSeguranca(TDFeSSL& aSSL, const QCommandLineParser& aParser, const TContextoCli& aContexto,
                         bool aCertificadoObrigatorio);

// The certificate of the configuration row of the company of --empresa, as
// the application prepares it for the manifest component (EmpresaCli.cpp).
// It needs the database: it is carried by the full part of the program
// only, and null elsewhere (cli/ExecucaoCli.h).
__attribute__((weak)) void CertificadoDaEmpresa(TDFeSSL& aSSL, const QCommandLineParser& aParser,
                                                const TContextoCli& aContexto);

// --schemas DIR, and the folder it names (default: SCHEMAS/MDFE/3.0 of the
// application folder).
void AdicionarOpcaoSchemas(QCommandLineParser& aParser);
QDir PastaSchemas(const QCommandLineParser& aParser, const TContextoCli& aContexto);

// The document against the schemas of its kind (CmdValidar.cpp): a manifest
// and its modal, or an event and its detail; only those schemas are
// compiled. Returns the schema files used; throws EKarvoOperacaoRecusada at
// the first error (naming aCaminho and the part) and EKarvoDataException
// when a schema is missing.
QStringList ValidarDocumento(const QByteArray& aXml, const QString& aCaminho, const QDir& aSchemas);

// Runs aProcessar for each input. With one input its errors reach the caller
// as they are. With several, the error of one input is reported (a line on
// stderr naming it and, with --json, {"ok": false, "arquivo", "mensagem"} on
// stdout) and the next input goes on; the exit code is then that of the worst
// outcome (0, 1 refused, 2 failure of the environment).
int CadaArquivo(const TContextoCli& aContexto, const QStringList& aEntradas,
                const std::function<void(const QString& aEntrada)>& aProcessar);

// Where the output of aEntrada goes: the file of -o (empty: standard output);
// when -o names an existing folder, as it must with several inputs, the
// input's base name with aExtensao in it. An output that would replace its
// own input is refused.
QString ArquivoDeSaida(const QCommandLineParser& aParser, const QStringList& aEntradas,
                       const QString& aEntrada, const QString& aExtensao);

// Writes aDados to the file aArquivo when given, else to standard output.
void Saida(const QString& aArquivo, const QByteArray& aDados);

// Wrong usage of a command: the message and the command's help on stderr; returns 2.
int ErroUso(const QCommandLineParser& aParser, const QString& aMensagem);

} // namespace DocumentosCli
