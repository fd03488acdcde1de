#pragma once

// Band splitting for offline rendering of regions limited in frequency. It
// needs nothing of the element model, whose region rendering calls it: it
// sits in the library of blocks below the element library.

#include <cstdint>
#include <memory>

class PolygonBag;

namespace DSP {

// What band-limited rendering of a region asks of its band splitting.
struct RegionBandSetup {
  enum class Kind { kCrossover, kSpectral };
  Kind kind = Kind::kCrossover;
  unsigned channels = 0;
  float sampleRate = 0.0f;
  unsigned maxBlockSize = 0;
  // Crossover filter length or FFT length: a power of two, at least 8.
  unsigned length = 0;
  // Crossover: the band taken from the processed signal, in Hz.
  float low = 0.0f;
  float high = 0.0f;
  // Frames by which the processed signal lags the unprocessed one.
  unsigned processedLatency = 0;
  // Spectral: the selection whose covered share of each bin is the mask.
  // Not owned; it outlives the splitting.
  const PolygonBag* shape = nullptr;
};

// Streams a region's unprocessed and processed audio into their
// band-limited combination: the processed signal inside the band (or the
// covered part of the time-frequency plane), the unprocessed one elsewhere.
// The combination lags the unprocessed input by processedLatency + GetDelay()
// frames. Used on the rendering thread only; its memory stays at a few
// blocks whatever the length rendered.
class RegionBands {
 public:
  virtual ~RegionBands() = default;
  // Frames the splitting adds to the processed signal's latency.
  virtual unsigned GetDelay() const = 0;
  // Spectral: the filter bank's hop; 0 for a crossover.
  virtual unsigned GetHop() const = 0;
  // Spectral: the input position of the first frame handed to Process and
  // the mask smoother's half length in quarter hops. Before the first block.
  virtual void Start(int64_t startPosition, unsigned smootherHalfLength) = 0;
  // frames <= maxBlockSize; out may be processed.
  virtual void Process(unsigned frames, const float* const* unprocessed, const float* const* processed,
                       float* const* out) = 0;
};


// Crossover kind: two three-band crossovers at (low, high), one over the
// unprocessed signal delayed by the processed latency and one over the
// processed signal; the output is unprocessed low + processed middle +
// unprocessed high.
//
// Spectral kind: a 75 %-overlap Hann filter bank of the given FFT length;
// each bin is weighted by the region's covered share of that bin, sampled
// at four instants a quarter hop apart and smoothed by a running Hann
// window. Inside the region the output is the processed signal, outside it
// the unprocessed one.
//
// Both keep a few blocks of state, whatever the length rendered. None when
// the setup cannot be rendered (no channels, no block size, a length below
// 8, no rate, or a spectral kind without a shape).
std::unique_ptr<RegionBands> MakeRegionBands(const RegionBandSetup& setup);

}  // namespace DSP
