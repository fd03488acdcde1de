#pragma once

namespace DSP {
namespace Dynamics {

// Static gain curves of the dynamics detectors, precomputed into tables of
// 4096 gains: entry i holds the gain for the detector amplitude (i / 1024)^2.
// Table builds use logarithms; lookups are interpolation only.
namespace GainCurves {

constexpr unsigned kTableSize = 4096;
constexpr float kTableScale = 1024.0f;

// 20 log10 of a magnitude, -400 below 1e-20.
double LevelDb(double magnitude);
// 10^(dB/20), 0 below -400.
float LinearGain(double db);

// Soft-knee shape of slope s anchored at p, over a knee of +-K dB.
double Knee(double s, double p, double l, double K);

// s1 = 1/R and the two vintage slopes.
void CompressorSlopes(float ratio, float& s1, float& s2, float& s3);

// Compressor with ratio R (R < 1: upward below the threshold) drawn with slope s.
void BuildCompressor(float* table, float thresholdLinear, float ratio, float slope, float kneeDb);
// Limiter; its slope adds what the record's compressor already takes away.
void BuildLimiter(float* table, float thresholdLinear, float limiterRatio, float kneeDb, bool hasCompressor,
                  float compressorS1);
// Gate below the threshold, with the optional floor.
void BuildGate(float* table, float thresholdLinear, float gateRatio, float kneeDb, float compressorRatio,
               float floorGain, float floorInput, bool floorOn);
void GateFloor(float thresholdDb, float floorDb, float gateRatio, float& floorGain, float& floorInput);

// Output level in dB of a compressor curve at input level l dB (the curve the
// table samples), for drawing and checks.
double CompressorOutputDb(double l, double thresholdDb, double ratio, double slope, double kneeDb);

// Gain for a detector level (amplitude), interpolated; beyond the table the
// last gain holds (extending the last segment can cross zero).
inline float TablePosition(float level) { return (level > 0.0f ? __builtin_sqrtf(level) : 0.0f) * kTableScale; }
// The gain at a table position u (TablePosition of a level).
inline float LookupAt(const float* table, float u) {
  if (!(u < 4095.0f)) return table[kTableSize - 1];
  const unsigned i = static_cast<unsigned>(u);
  const float f = u - float(i);
  return table[i] + (table[i + 1] - table[i]) * f;
}
inline float Lookup(const float* table, float level) { return LookupAt(table, TablePosition(level)); }

// 1 - exp(-1000 / (t 0.5 fs)) for t > 0 ms, else 1.
float SmoothingCoefficient(float ms, float fs);
// round(min(0.025, 0.00025 min(A, R)) fs).
unsigned HannHalfLength(float attackMs, float releaseMs, float fs);
// exp(-1 / (D fs)) with D = max(2 lookahead, min(A, R)) + 0.5 ms, doubled for R < 1.
float PeakDecay(float lookaheadMs, float compAttackMs, float compReleaseMs, float compRatio, float fs);

}  // namespace GainCurves
}  // namespace Dynamics
}  // namespace DSP
