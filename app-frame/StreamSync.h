#pragma once

// The stream synchronisation lives below the processing chain.
#include "TsBase/Util/StreamSync.h"
