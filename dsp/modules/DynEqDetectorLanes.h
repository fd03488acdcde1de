#pragma once

#include "math/SimdIir.h"

namespace DSP {
namespace Shared {
namespace DynamicEQ {

// Simd::SvfLanes over `filters`, then Simd::RootMeanSquareLanes over
// `followers`, with the bits of those two passes. A stereo band's detector
// as the dynamic EQ lays it out (two to four band-pass filters, the first
// two its channels' side chains; the first follower the reference over those
// two filters' inputs, the second the band's own over their outputs) runs in
// one pass, the followers taking each sample from the filters as they give
// it; every other layout runs the two passes. Without levelsRead the
// followers' output rows may be left unwritten (nothing reads them; their
// states move).
void runDetectorLanes(const Simd::SvfLane* filters, unsigned filterCount, const Simd::MeanSquareLane* followers,
                      unsigned followerCount, double scale, unsigned n, bool levelsRead);

}  // namespace DynamicEQ
}  // namespace Shared
}  // namespace DSP
