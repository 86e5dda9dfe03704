#pragma once

#include <memory>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

struct TMDFe;

// The manifest as JSON, for programs that drive the system without its windows.
//
// The JSON mirrors the model: objects and arrays carry the names of the model's
// groups, collections and fields (Ide.cUF, rodo.veicTracao.condutor[0].CPF,
// infDoc.infMunDescarga[0].infNFe[0].chNFe, procMDFe.nProt). Enumerations are
// written as their XML codes (texts, such as "1" or "01"), dates as
// "AAAA-MM-DD" and date-times as ISO 8601 ("2019-03-10T10:30:00", with the
// offset when the value has one, and milliseconds when not zero); integer and
// decimal fields are JSON numbers. An absent field means "not informed": the
// writer leaves out every field at its initial value, every empty collection and
// every group left empty that way, and the reader leaves absent fields at their
// initial values. Collection items are always written, in order, even when empty.
//
// Reading is strict, so that nothing is silently lost: a text that is not JSON,
// a field of the wrong type, an unknown enumeration code, an invalid date or an
// unknown field is refused with a Portuguese message that names the field path.
class TMDFeJson
{
public:
    // The model as a JSON object.
    static QJsonObject ParaObjeto(const TMDFe& modelo);

    // The model as JSON text (UTF-8).
    static QByteArray Gerar(const TMDFe& modelo, QJsonDocument::JsonFormat formato = QJsonDocument::Indented);

    // Builds a new model from JSON text. On failure returns null and, when erro
    // is given, stores there the message naming the field and the problem.
    static std::unique_ptr<TMDFe> Ler(const QByteArray& json, QString* erro = nullptr);

    // Builds a new model from a JSON object; failure as in Ler.
    static std::unique_ptr<TMDFe> LerObjeto(const QJsonObject& objeto, QString* erro = nullptr);
};
