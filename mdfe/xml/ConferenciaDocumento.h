#pragma once

#include <QByteArray>
#include <QString>

// A whole document that comes from outside the program (a file given by the
// user, a text stored elsewhere) checked by a real XML parser before the
// search-based readers see it. The readers do not parse: on their own they
// would read a truncated text, a document of another kind or a second,
// forged group as if it were the manifest.

enum class TTipoDocumentoMDFe
{
    tdManifesto, // MDFe or mdfeProc
    tdEvento,    // eventoMDFe or procEventoMDFe
};

struct TDocumentoConferido
{
    // Local name of the root element.
    QString Raiz;
    // The text the readers are given: the input itself, or, when the input
    // has prefixed names, comments, CDATA sections, processing instructions
    // or an encoding other than UTF-8, the same elements, attributes and
    // texts written again with default namespaces and nothing else, so that
    // a search by tag name finds only real elements.
    QString Texto;
};

// Checks that AXml is well-formed XML without a DTD, in the MDF-e namespace,
// of the kind asked for, and that it holds exactly one signed group: one
// MDFe with one infMDFe (and no other infMDFe anywhere) for a manifest; one
// eventoMDFe with one infEvento, which is the first infEvento of the
// document, for an event. Throws EKarvoDFeException with a Portuguese message
// that says what is wrong (line and column for a text that is not XML).
TDocumentoConferido ConferirDocumentoMDFe(const QByteArray& AXml, TTipoDocumentoMDFe ATipo);

// Position (0-based) of the first character that XML 1.0 does not allow in a
// document (C0 controls other than tab, line feed and carriage return,
// U+FFFE, U+FFFF, surrogates without their pair); -1 when there is none.
qsizetype PosicaoCaractereProibidoXML(const QString& ATexto);
