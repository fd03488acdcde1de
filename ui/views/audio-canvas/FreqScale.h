#pragma once

// The frequency axis model lives below the processing chain.
#include "math/scales/FreqScale.h"
