#include "dsp/modules/GainCurves.h"

#include <algorithm>
#include <cmath>

namespace DSP {
namespace Dynamics {
namespace GainCurves {

namespace {
const double kPi = 3.14159265358979323846;

double EntryLevel(unsigned i) {
  const double x = (double(i) / kTableScale) * (double(i) / kTableScale);
  return LevelDb(x);
}
}  // namespace

double LevelDb(double a) { return a < 1e-20 ? -400.0 : 8.685889 * std::log(a); }

float LinearGain(double db) { return db < -400.0 ? 0.0f : float(std::exp(0.115129255 * db)); }

double Knee(double s, double p, double l, double K) {
  return (s + 1.0) / 2.0 * (l - p) + p + (1.0 - s) * (K / kPi) * std::sin((l - p) * (kPi / 2.0) / K);
}

void CompressorSlopes(float R, float& s1, float& s2, float& s3) {
  s1 = 1.0f / R;
  if (R >= 1.0f) {
    s2 = (R + 1.0f) / (2.0f * R);
    s3 = (3.0f * R + 1.0f) / (4.0f * R);
  } else {
    s2 = 2.0f / (R + 1.0f);
    s3 = 4.0f / (R + 3.0f);
  }
}

double CompressorOutputDb(double l, double T, double R, double s, double K) {
  if (R >= 1.0) {
    if (l <= T - K) return l;
    if (l >= T + K) return T + (l - T) * s;
    return Knee(s, T - K, l, K);
  }
  if (l <= T - K) return T + (l - T) / s;
  if (l >= T + K) return l;
  return Knee(1.0 / s, T + K, l, K);
}

void BuildCompressor(float* table, float t, float R, float s, float K) {
  const double T = LevelDb(t);
  table[0] = table[1] = 1.0f;
  for (unsigned i = 2; i < kTableSize; ++i) {
    const double l = EntryLevel(i);
    table[i] = LinearGain(CompressorOutputDb(l, T, R, s, K) - l);
  }
}

void BuildLimiter(float* table, float t, float Rl, float K, bool hasCompressor, float s1) {
  const double T = LevelDb(t);
  const double o = 1.0 / Rl + ((hasCompressor && s1 <= 1.0f) ? 1.0 - s1 : 0.0);
  for (unsigned i = 0; i < kTableSize; ++i) {
    const double l = EntryLevel(i);
    double y;
    if (l <= T - K)
      y = l;
    else if (l >= T + K)
      y = T + (l - T) * o;
    else
      y = Knee(o, T - K, l, K);
    table[i] = LinearGain(y - l);
  }
}

void BuildGate(float* table, float t, float Rg, float K, float Rc, float floorGain, float floorInput, bool floorOn) {
  const double T = LevelDb(t);
  const double s = Rg + (Rc > 1.0f ? 0.0 : 1.0 - Rc);
  const unsigned first = Rg < 1.0f ? 2u : 1u;
  table[0] = table[1] = 1.0f;
  for (unsigned i = first; i < kTableSize; ++i) {
    const double x = (double(i) / kTableScale) * (double(i) / kTableScale);
    if (floorOn && x < floorInput) {
      table[i] = floorGain;
      continue;
    }
    const double l = LevelDb(x);
    double y;
    if (l <= T - K)
      y = T + (l - T) * s;
    else if (l >= T + K)
      y = l;
    else
      y = Knee(s, T + K, l, K);
    table[i] = y - l < -100.0 ? 0.0f : LinearGain(y - l);
  }
}

void GateFloor(float T, float F, float Rg, float& floorGain, float& floorInput) {
  const float b = std::min(F, T);
  const float a = (T - b) * (1.0f / Rg - 1.0f);
  floorGain = LinearGain(a);
  floorInput = LinearGain(b - a);
}

float SmoothingCoefficient(float ms, float fs) {
  return ms > 0.0f ? 1.0f - std::exp(-1000.0f / (ms * 0.5f * fs)) : 1.0f;
}

unsigned HannHalfLength(float A, float R, float fs) {
  const double v = std::min(0.025, 0.00025 * std::min(A, R)) * fs;
  return v <= 0.0 ? 0u : unsigned(v + 0.5);
}

float PeakDecay(float lookahead, float A, float R, float Rc, float fs) {
  float D = std::max(2.0f * lookahead, std::min(A, R)) + 0.5f;
  if (Rc < 1.0f) D *= 2.0f;
  return float(std::exp(-1.0 / (double(D) / 1000.0 * fs)));
}

}  // namespace GainCurves
}  // namespace Dynamics
}  // namespace DSP
