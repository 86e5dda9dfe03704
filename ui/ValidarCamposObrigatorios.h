#pragma once

class RecordSet;

// The check that before-store rules run last: over the columns in their
// order, a required column whose value is null (the control bound to it gets
// the focus) or, for text, blank after trimming, stops the store with
// EKarvoDataException: a line break and O Campo "NOME" é obrigatório!
// Only the first violation is reported.
void ValidarCamposObrigatorios(const RecordSet& aDataSet);
