#pragma once

// The axis models' arithmetic lives below the processing chain.
#include "math/scales/ScaleMath.h"
