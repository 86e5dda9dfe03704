#pragma once

class TdtmMDFE;

// The process-wide manifest data module, created by the desktop's start-up
// right after the default data module and destroyed before it; null before
// and after. Owned by main(), never by whoever reads it here. The manifest
// windows, which the window framework creates without arguments, find the
// module here.
namespace Globais {
extern TdtmMDFE* dtmMDFE;
} // namespace Globais
