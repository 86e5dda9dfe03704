#pragma once

#include <memory>

#include <QByteArray>
#include <QCommandLineParser>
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

// Prepares the security facade (OpenSSL and xmlsec) with the certificate the
// options name: a PKCS#12 file or a serial number of the application's store,
// the password or PIN read from the file of --senha-arquivo (never from the
// command line). Without either, the certificate of the configuration row of
// the company of --empresa. Throws EKarvoDataException on wrong usage.
void ConfigurarSeguranca(TDFeSSL& aSSL, const QCommandLineParser& aParser, const TContextoCli& aContexto,
                         bool aCertificadoObrigatorio);

// Writes aDados to the file aArquivo when given, else to standard output.
void Saida(const QString& aArquivo, const QByteArray& aDados);

// Wrong usage of a command: the message and the command's help on stderr; returns 2.
int ErroUso(const QCommandLineParser& aParser, const QString& aMensagem);

} // namespace DocumentosCli
