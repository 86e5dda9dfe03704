#pragma once
// The text of a status vector of the Firebird client, its lines joined by
// " - ", as the engine's services and DSQL calls report errors.
#include <ibase.h>

#include <QString>

QString TextoStatus(const ISC_STATUS* aStatus);
