#pragma once

#include <cstdint>
#include <string>

#include <QByteArray>
#include <QJsonDocument>
#include <QString>
#include <QXmlStreamReader>

#include "mdfe/io/TMDFeR.h"
#include "mdfe/io/TMDFeW.h"
#include "mdfe/model/TMDFe.h"
#include "mdfe/model/TMDFeJson.h"
#include "mdfe/xml/ConferenciaDocumento.h"
#include "mdfe/xml/EKarvoDFeException.h"
#include "mdfe/xml/TGerador.h"

// The document paths of the command line over arbitrary bytes, as `ler` and
// `gerar` run them, with every text they write checked: each routine returns
// a description of the first wrong result, empty when everything held.
// Crashes, sanitizer reports and exceptions other than EKarvoDFeException
// surface on their own. Shared by the fuzzers (fuzz/) and by the test that
// replays what they found (tests/mdfe/io/data/fuzz-corpus/).

namespace ExercicioDocumentos {

// Empty when AXml is well-formed XML, else the parser's reason.
inline std::string ProblemaXml(const QString& AXml)
{
    QXmlStreamReader r(AXml);
    while (!r.atEnd())
        r.readNext();
    if (!r.hasError())
        return {};
    return "XML escrito não é bem formado (linha " + std::to_string(r.lineNumber()) +
           "): " + r.errorString().toStdString();
}

// `gerar`: JSON to model to XML. What the writer accepts (no alert) must be
// well formed and read back by the strict reader.
inline std::string ExercitarGeracao(const QByteArray& AJson)
{
    const std::unique_ptr<TMDFe> modelo = TMDFeJson::Ler(AJson);
    if (!modelo)
        return {};
    TMDFeW escritor(*modelo);
    try {
        if (!escritor.GerarXml())
            return {};
    } catch (const EKarvoDFeException&) {
        // The writer refuses what no key can be made of (a model code that is
        // not a number) with the toolkit's error, as gerar reports it.
        return {};
    }
    const QString xml = escritor.Gerador().ArquivoFormatoXML;
    if (std::string p = ProblemaXml(xml); !p.empty())
        return p;
    TMDFe relido;
    TMDFeR leitor(relido);
    try {
        leitor.LerDocumento(xml.toUtf8());
    } catch (const EKarvoDFeException& e) {
        return "documento gerado recusado pelo leitor: " + e.Message().toStdString();
    }
    return {};
}

// `ler`: XML to model to JSON, and that JSON back through `gerar`. A document
// the strict reader accepts gives JSON that reads back.
inline std::string ExercitarLeitura(const QByteArray& AXml)
{
    TMDFe modelo;
    TMDFeR leitor(modelo);
    try {
        leitor.LerDocumento(AXml);
    } catch (const EKarvoDFeException&) {
        return {};
    }
    const QByteArray json = TMDFeJson::Gerar(modelo);
    QString erro;
    if (!TMDFeJson::Ler(json, &erro))
        return "JSON escrito por ler não é lido de volta: " + erro.toStdString();
    return ExercitarGeracao(json);
}

inline std::string ExercitarGeracao(const std::uint8_t* dados, std::size_t tamanho)
{
    return ExercitarGeracao(QByteArray(reinterpret_cast<const char*>(dados), qsizetype(tamanho)));
}

inline std::string ExercitarLeitura(const std::uint8_t* dados, std::size_t tamanho)
{
    return ExercitarLeitura(QByteArray(reinterpret_cast<const char*>(dados), qsizetype(tamanho)));
}

} // namespace ExercicioDocumentos
