#pragma once

#include <QByteArray>

// The text of an XML schema without its xs:annotation elements and comments,
// each replaced by the line breaks it held (so the lines of what remains keep
// their numbers). Annotations and comments carry documentation only: the
// schema compiled from the result accepts and refuses exactly the same
// documents, and compiles faster. A text this simple scan cannot handle
// safely (CDATA, a document type declaration, an element left open) comes
// back unchanged.
QByteArray SchemaSemAnotacoes(const QByteArray& aTexto);
