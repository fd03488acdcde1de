/*
 * Builds the two-lane staggered cascade as its own kernel, two sections to a vector.
 */
#include "math/SimdIirStaggered.h"

namespace Simd {

TAVRO_SIMD_KERNEL
void StaggeredTwoLanes(BiquadLane* lanes, int sections, int n) { Staggering::Lanes<2>(lanes, sections, n); }

}  // namespace Simd
