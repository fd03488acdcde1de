#pragma once

// The writer moved to the core utilities; this name stays for its callers.
#include "TsBase/Util/SafeFileWrite.h"
