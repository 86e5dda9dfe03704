#pragma once

class TDB;
class TLog;
class TconfigINI;
class TdtmDefault;

// The process-wide objects, created once by the executable's start-up in
// this order and destroyed in reverse order; null before and after. They
// are owned by main(), never by whoever reads them here.
namespace Globais {
extern TLog* Log;
extern TconfigINI* ConfigINI;
extern TDB* DB;
extern TdtmDefault* dtmDefault;
} // namespace Globais
