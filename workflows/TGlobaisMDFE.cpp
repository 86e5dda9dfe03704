#include "workflows/TGlobaisMDFE.h"

namespace Globais {
TdtmMDFE* dtmMDFE = nullptr;
} // namespace Globais
