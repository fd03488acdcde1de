#pragma once

// The portable vector and transform interface in one include.
#include "math/IPPAliases.h"
#include "math/IPPFFT.h"
#include "math/IPPFilter.h"
#include "math/IPPLevel.h"
#include "math/IPPMemory.h"
#include "math/IPPSignal.h"
#include "math/IPPTypes.h"
#include "math/IPPVector.h"
