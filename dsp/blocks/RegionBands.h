#pragma once

// Band splitting for offline rendering of regions limited in frequency. An
// offline host hands these to the element it renders with:
//
//   std::unique_ptr<DSP::RegionBands> MakeRegionBands(const DSP::RegionBandSetup& s) override {
//     return DSP::MakeRegionBands(s);
//   }

#include <memory>

#include "dsp/element/ElementOffline.h"

namespace DSP {

// Crossover kind: two three-band crossovers at (low, high), one over the
// unprocessed signal delayed by the processed latency and one over the
// processed signal; the output is unprocessed low + processed middle +
// unprocessed high.
//
// Spectral kind: a 75 %-overlap Hann filter bank of the given FFT length
// over processed - unprocessed; each bin of the difference is weighted by
// the region's covered share of that bin, sampled at four instants a quarter
// hop apart and smoothed by a running Hann window, and added back to the
// unprocessed signal. Inside the region the output is the processed signal,
// outside it the unprocessed one.
//
// Both keep a few blocks of state, whatever the length rendered.
std::unique_ptr<RegionBands> MakeRegionBands(const RegionBandSetup& setup);

}  // namespace DSP
