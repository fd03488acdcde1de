#pragma once

#include <atomic>
#include <cstdint>

namespace DSP {
namespace Dynamics {

// The last stage of a dynamics band: the look-ahead delay, the band's gain
// mixed with the dry signal, the auto-gain follower and the smoothed band
// gain times the global gain. The running values live here between blocks.
struct BandOutput {
  // Look-ahead ring, interleaved, a multiple of the channel count long.
  float* ring = nullptr;
  unsigned ringLength = 0;
  unsigned writePos = 0;
  float autoIn = 0.0f, autoOut = 0.0f;
  float gainValue = 1.0f;
  // Wraps every 256 samples; its sign picks the sign of the small offset.
  int8_t counter = 0;

  float mix = 1.0f;
  float autoCoefficient = 0.0f;
  float gainTarget = 1.0f, gainCoefficient = 1.0f, globalGain = 1.0f;
  bool autoGain = false;
  // The followers run but the channels are left as they are.
  bool analysisOnly = false;
};

// n frames of channels (1 or 2, processed in place) through the stage with
// the band gains g; applied, when not null, receives 1 + (g - 1) * mix.
void ApplyBandGains(BandOutput& stage, unsigned channels, unsigned n, const float* g, float** ch, float* applied);

// level[i] = sqrt(scale * sum over the channels (1 or 2) of envelope[c][i]^2),
// the channels summed in order from 0.
void EnvelopeLevels(unsigned channels, unsigned n, const float* const* envelope, float scale, float* level);

// The largest of n values (n > 0) and, for GainExtremes, the smallest too
// (with the starting values 1e30 and 0), as one comparison after another
// gives them for values that are not NaN.
float LargestValue(const float* x, unsigned n);
// Whether the n values (n > 0) are all equal to the first (none is NaN).
bool AllEqual(const float* x, unsigned n);
// The gains of a table (GainCurves::Lookup) at n levels into out; with a
// second table and row, that table's gains at the same positions too.
void TableGains(unsigned n, const float* level, const float* table, float* out, const float* second = nullptr,
                float* secondOut = nullptr);
void GainExtremes(const float* g, unsigned n, float& smallest, float& largest);

// A one-pole follower of a gain row: each step moves the state toward the
// value by the rising coefficient when the state is below it, else by the
// falling one.
struct Follower {
  float state = 1.0f, rising = 1.0f, falling = 1.0f;
};

// The meters' held gain: a gain further from unity than the held one (below
// it when at most unity, above it otherwise) is taken and held for
// holdSamples samples, after which the held gain glides to unity by the
// release coefficient while more than 0.001 from it.
struct HeldGain {
  float held = 1.0f;
  unsigned counter = 0;
};
// Returns whether the held gain was taken or glided anywhere in the n gains.
bool HoldGains(HeldGain& h, const float* g, unsigned n, unsigned holdSamples, float release);

// The per-sample trace of gain extremes: trace[i] takes g[i] where g[i] is
// at most unity and below it, or at least unity and above it. Each element
// is read and, where taken, written once, relaxed.
void TraceGains(std::atomic<float>* trace, const float* g, unsigned n);

// The compressor's follower over g and, where given, the gate's over gateRow
// and the limiter's over limRow, side by side; g receives the product of
// their states in the order compressor, gate, limiter. With hold and
// heldMoved, the held gain follows the products as HoldGains would, and
// heldMoved receives what it returns.
void FollowGains(unsigned n, float* g, Follower& comp, Follower* gate, const float* gateRow, Follower* lim,
                 const float* limRow, HeldGain* hold = nullptr, unsigned holdSamples = 0, float release = 0.0f,
                 bool* heldMoved = nullptr);

// FollowGains, then ApplyBandGains with the gains it leaves in g, in one
// pass: the followers' recursions and the stage's side by side. The same
// values as the two calls.
void FollowAndApplyGains(unsigned n, float* g, Follower& comp, Follower* gate, const float* gateRow, Follower* lim,
                         const float* limRow, HeldGain* hold, unsigned holdSamples, float release, bool* heldMoved,
                         BandOutput& stage, unsigned channels, float** ch, float* applied);

}  // namespace Dynamics
}  // namespace DSP
