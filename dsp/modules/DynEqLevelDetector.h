#pragma once

#include <limits>
#include <vector>

#include "dsp/blocks/Enveloper.h"
#include "math/SimdIir.h"

namespace DSP {
class ProcessingMemoryPool;

namespace Shared {
namespace DynamicEQ {

// Side-chain filter of one channel: band-pass (0), fourth-order band (1),
// low-pass (2) or high-pass (3), trapezoidal, double precision.
class DetectorBandFilter {
 public:
  enum Type : unsigned { kBandPass = 0, kBand = 1, kLowPass = 2, kHighPass = 3 };

  DetectorBandFilter(double sampleRate, bool resonant);
  // Changing the type clears the states.
  void setType(unsigned type);
  unsigned type() const { return type_; }
  void reset();
  void process(unsigned frames, const float* in, float* out, double frequency, double q);
  // The same filtering as one lane of Simd::SvfLanes, which then runs
  // process's operations; false for the fourth-order band, which has none.
  bool lane(const float* in, float* out, double frequency, double q, Simd::SvfLane& lane);
  const double* states() const { return s_; }
  // Whether a block moves this filter's states as it moves other's: the
  // same type, damping and states.
  bool sameStates(const DetectorBandFilter& other) const;
  void takeStates(const DetectorBandFilter& other);

 private:
  double sampleRate_;
  double piOverFs_;
  unsigned type_ = kBandPass;
  bool resonant_;
  double s_[4];
};

// Side-chain type that listens to a band shape's region.
unsigned sidechainTypeForShape(unsigned shape);

// One detector path: optional side-chain filters, then an RMS, envelope or
// peak follower over all channels.
class LevelFollower {
 public:
  enum Mode : unsigned { kRMS = 0, kEnvelope = 1, kPeak = 2, kDisabled = 3 };

  LevelFollower(unsigned channels, bool filtered, bool resonant, double sampleRate);
  void setMode(unsigned mode);
  void setFiltered(bool filtered);
  void setType(unsigned type);
  void setFrequency(double f) { frequency_ = f; }
  void setQ(double q) { q_ = q; }
  void reset();
  // Linear levels, one per frame; scratch from pool (4 n + 8 bytes a channel).
  // filtered, when given, holds the side-chain filters' outputs per channel
  // (see filterLanes) and the filters are not run again.
  void process(unsigned frames, const float* const* in, float* levels, ProcessingMemoryPool* pool,
               float* const* filtered = nullptr);
  // Whether process runs the side-chain filters.
  bool filters() const { return filtered_ && mode_ != kDisabled; }
  // Appends one lane per channel (rows[c] its output row) for the filters
  // that Simd::SvfLanes can run, and filters the others itself into their
  // rows.
  void filterLanes(unsigned frames, const float* const* in, float* const* rows, Simd::SvfLane* lanes,
                   unsigned& count);

  // In RMS mode, the follower as a lane of Simd::RootMeanSquareLanes over
  // rows (the filtered rows when it filters), writing out; false otherwise.
  bool rmsLane(const float* const* rows, float* out, Simd::MeanSquareLane& lane);
  static constexpr double kRmsScale = 1.4142135623730951;
  double rmsState() const { return rmsState_; }

  unsigned mode() const { return mode_; }
  // Whether a block in RMS mode gives this path the levels and states it
  // gives other (same settings, states to the bit), and taking those states
  // from other after it ran.
  bool sameRmsBlock(const LevelFollower& other) const;
  void takeRmsBlock(const LevelFollower& other);
  // The band-pass side-chain filter of channel c, when the path runs one:
  // its coefficients as its lane takes them and its states.
  bool bandPass(unsigned c, double& g, double& k, const double*& states) const;

 private:
  void followers(unsigned frames, const float* const* in, float* levels);

  unsigned channels_;
  bool filtered_;
  std::vector<DetectorBandFilter> filters_;
  EnveloperGroup envelope_;
  std::vector<float*> pointers_;
  double rmsState_ = 0.0;
  double rmsCoefficient_;
  double peakState_ = 0.0;
  double peakFactor_;
  double frequency_ = 1000.0;
  double q_ = 2.0;
  unsigned mode_ = kRMS;
};

// A band's level in dB per frame, by itself (Absolute) or against the
// unfiltered input (Relative).
class BandLevelDetector {
 public:
  BandLevelDetector(unsigned channels, bool resonant, double sampleRate);
  // Without inDb the followers advance as ever but levelsDb is left as they
  // wrote it (for a caller that reads no level this block).
  void process(unsigned frames, const float* const* in, float* levelsDb, ProcessingMemoryPool* pool,
               float* const* filtered = nullptr, bool inDb = true);
  // The band's own side-chain filters, when it runs them (see
  // LevelFollower::filterLanes).
  bool filters() const { return main_.filters(); }
  void filterLanes(unsigned frames, const float* const* in, float* const* rows, Simd::SvfLane* lanes,
                   unsigned& count) {
    main_.filterLanes(frames, in, rows, lanes, count);
  }
  // The RMS followers as lanes of Simd::RootMeanSquareLanes: the band's own
  // into levels, the reference (when relative) into reference; filtered as
  // for process. Appends none when the mode is not RMS or the band has more
  // channels than a lane takes; then finish is not to be called.
  void rmsLanes(const float* const* in, float* const* filtered, float* levels, float* reference,
                Simd::MeanSquareLane* lanes, unsigned& count);
  // After the lanes have run: levels in dB into levels, as process gives them;
  // a level surely below floorDb may be given as floorDb.
  void finish(unsigned frames, float* levels, float* reference,
              float floorDb = -std::numeric_limits<float>::infinity());
  // Entering Relative clears the reference path.
  void setAbsolute(bool absolute);
  void setDetectionMode(unsigned mode);
  void setSidechainType(unsigned type) { main_.setType(type); }
  void setFrequency(double f) { main_.setFrequency(f); }
  void setQ(double q) { main_.setQ(q); }
  void reset();

  bool absolute() const { return absolute_; }
  // Whether a block gives this detector the levels and states it gives
  // other: both RMS with lanes for their followers, the same settings and
  // states to the bit. Then the block may run on other alone and this one
  // take its states (takeBlock) and levels.
  bool sameBlock(const BandLevelDetector& other) const;
  void takeBlock(const BandLevelDetector& other);
  // The main path's band-pass filter of channel c (see LevelFollower).
  bool bandPass(unsigned c, double& g, double& k, const double*& states) const {
    return main_.bandPass(c, g, k, states);
  }

 private:
  bool absolute_ = false;
  LevelFollower main_;
  LevelFollower reference_;
  // finish's last floor and the ratio below which a level lies under it.
  float floorDb_ = std::numeric_limits<float>::quiet_NaN();
  double floorRatio_ = 0.0;
};

// 20 log10(level / reference) into levels, each side counting as -400 dB
// below 1e-20; one logarithm of the quotient where both are above, within a
// float's rounding of the difference of the two levels in dB. A pair whose
// level is surely below floorDb may be given as floorDb.
void relativeLevelsDb(unsigned n, float* levels, const float* reference,
                      float floorDb = -std::numeric_limits<float>::infinity());

// The static curve of a band, in dB, for one level (the threshold taken as
// given).
float computeStaticGain(bool expansion, float threshold, float gain, float staticGain, float knee, float level);

// Turns levels into a smoothed linear gain per frame through the static
// curve, with attack (falling gain) and release (rising gain) coefficients.
class BandGainComputer {
 public:
  explicit BandGainComputer(double sampleRate);
  // True when it gave the whole block one gain.
  bool process(unsigned frames, const float* levelsDb, float* gains);

  void setThreshold(float db) { threshold_ = db; }
  void setGain(float db) { gain_ = db; }
  void setStaticGain(float db) { staticGain_ = db; }
  void setLinkThreshold(bool on) { link_ = on; }
  void setLinkFactor(float f) { linkFactor_ = f; }
  void setKnee(float db) { knee_ = db; }
  void setMode(unsigned mode) {
    if (mode <= 1) mode_ = mode;
  }
  // False while process() applies a constant gain whatever the levels.
  bool readsLevels() const { return effectiveThreshold() != 0; }
  void setAttackTime(float ms) { attack_ = coefficient(ms); }
  void setReleaseTime(float ms) { release_ = coefficient(ms); }
  void reset() { current_ = 1.0; }

  // The threshold in use: linked to the gain or the band's own.
  float effectiveThreshold() const;
  // Every level at or below this gives the static curve's value at its foot
  // (-infinity where the gain is constant).
  float levelFloorDb() const;
  double attackCoefficient() const { return attack_; }
  double releaseCoefficient() const { return release_; }
  double currentGain() const { return current_; }

 private:
  double coefficient(float ms) const;

  double sampleRate_;
  double attack_ = 1.0;
  double release_ = 1.0;
  float threshold_ = 0.0f;
  float gain_ = 0.0f;
  float staticGain_ = 0.0f;
  bool link_ = true;
  float linkFactor_ = 2.0f;
  float knee_ = 0.0f;
  unsigned mode_ = 0;
  double current_ = 1.0;
};

}  // namespace DynamicEQ
}  // namespace Shared
}  // namespace DSP
