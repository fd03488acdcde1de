/*
 * Builds the one-lane staggered cascade as its own kernel, four sections to a vector.
 */
#include "math/SimdIirStaggered.h"

namespace Simd {

TAVRO_SIMD_KERNEL
void StaggeredOneLane(BiquadLane* lanes, int sections, int n) { Staggering::Lanes<1>(lanes, sections, n); }

}  // namespace Simd
