/*
 * Definitions of the shared pointers; start-up assigns them, and they stay null until then.
 */
#include "data/TGlobais.h"

namespace Globais {
TLog* Log = nullptr;
TconfigINI* ConfigINI = nullptr;
TDB* DB = nullptr;
TdtmDefault* dtmDefault = nullptr;
} // namespace Globais
