#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "dsp/kernels/Fir.h"
#include "math/HannSmooth.h"

namespace {

const double kPi = 3.14159265358979323846;
const double kTwoPi = 2.0 * kPi;

// The entry at index count/2 of the sorted list; 0 for an empty list.
double Median(std::vector<double>& v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

void Fir::FFTPrologue(const float* response, unsigned length, unsigned N, float* t, float* S) {
  const unsigned n = std::min(length, N);
  std::memcpy(t, response, n * sizeof(float));
  std::fill(t + n, t + N, 0.0f);
  RealForward(N, t, S);
}

void Fir::AnalyseResponse(const float* response, int length, unsigned N, float* magnitude, float* phase,
                          bool unwrappedPhase, float* phaseDelay) {
  if (N < 2 || !GetRealState(N)) return;
  float* t = TakeArray<float>(N);
  float* S = TakeArray<float>(N + 2);
  FFTPrologue(response, unsigned(std::max(length, 0)), N, t, S);
  const unsigned n = N / 2;
  if (magnitude)
    for (unsigned k = 0; k <= n; ++k) magnitude[k] = std::sqrt(S[2 * k] * S[2 * k] + S[2 * k + 1] * S[2 * k + 1]);
  if (phase || phaseDelay) {
    std::vector<double> m(n + 1), ph(n + 1), q(n + 1);
    double M = 0.0;
    for (unsigned k = 0; k <= n; ++k) {
      m[k] = std::sqrt(double(S[2 * k]) * S[2 * k] + double(S[2 * k + 1]) * S[2 * k + 1]);
      M = std::max(M, m[k]);
      ph[k] = double(std::atan2(S[2 * k + 1], S[2 * k]));
    }
    for (unsigned k = 1; k <= n; ++k) {
      const double d = ph[k] - ph[k - 1];
      if (d > kPi)
        ph[k] -= std::trunc(d / kTwoPi + 0.5) * kTwoPi;
      else if (d < -kPi)
        ph[k] += std::trunc(-d / kTwoPi + 0.5) * kTwoPi;
    }
    auto selected = [&](unsigned k) { return m[k] >= 0.3 * M || std::fabs(m[k] - 1.0) < 0.1; };
    auto slopeList = [&](const std::vector<double>& p) {
      std::vector<double> list;
      if (N >= 10)
        for (unsigned k = 4; k < n; k += 8)
          if (selected(k)) list.push_back(p[k + 1] - p[k]);
      if (list.size() < 8)
        for (unsigned k = 4; k < n; k += 8) list.push_back(p[k + 1] - p[k]);
      return Median(list);
    };
    const double s1 = slopeList(ph);
    for (unsigned k = 1; k <= n; ++k) ph[k] -= k * s1;
    const unsigned h = unsigned(std::lround(double(std::max(length, 0)) * 8.0 / 1024.0));
    Math::hannSmooth(ph.data(), q.data(), n + 1, h);
    const double s2 = slopeList(q);
    for (unsigned k = 1; k <= n; ++k) ph[k] -= k * s2;
    std::vector<double> offsets;
    for (unsigned k = 4; k <= n; k += 8)
      if (selected(k)) offsets.push_back(ph[k]);
    if (offsets.size() < 8)
      for (unsigned k = 4; k <= n; k += 8) offsets.push_back(ph[k]);
    const double mu = Median(offsets);
    const double w = mu >= 0 ? std::trunc(mu / kTwoPi + 0.5) : std::trunc(mu / kTwoPi - 0.5);
    for (unsigned k = 1; k <= n; ++k) ph[k] -= w * kTwoPi;
    if (phase) {
      for (unsigned k = 0; k <= n; ++k) {
        float v = float(ph[k]);
        if (!unwrappedPhase) v = float(v - std::trunc(v / kTwoPi + (v >= 0 ? 0.5 : -0.5)) * kTwoPi);
        phase[k] = v;
      }
    }
    if (phaseDelay) {
      phaseDelay[0] = 0.0f;
      for (unsigned k = 1; k <= n; ++k) phaseDelay[k] = float(-ph[k] * N / (kTwoPi * k));
    }
  }
  GiveArray(S, N + 2);
  GiveArray(t, N);
}

void Fir::PhaseResponse(const float* response, unsigned length, unsigned N, float* phase, bool unwrap) {
  if (N < 2 || !GetRealState(N)) return;
  float* t = TakeArray<float>(N);
  float* S = TakeArray<float>(N + 2);
  FFTPrologue(response, length, N, t, S);
  for (unsigned k = 0; k <= N / 2; ++k) phase[k] = std::atan2(S[2 * k + 1], S[2 * k] + 1e-6f);
  if (unwrap) {
    double o = 0.0, p = 0.0;
    const double limit = 3.1414928;
    for (unsigned k = 0; k <= N / 2; ++k) {
      double v = phase[k] + o - p;
      while (v > limit) {
        o -= kTwoPi;
        v -= kTwoPi;
      }
      while (v < -limit) {
        o += kTwoPi;
        v += kTwoPi;
      }
      phase[k] = float(phase[k] + o);
      p = phase[k];
    }
  }
  GiveArray(S, N + 2);
  GiveArray(t, N);
}

void Fir::GroupDelay(const float* response, unsigned length, unsigned N, float* delay, float offset) {
  if (N < 2 || !GetRealState(N)) return;
  float* t = TakeArray<float>(N);
  float* P = TakeArray<float>(N + 2);
  float* Q = TakeArray<float>(N + 2);
  FFTPrologue(response, length, N, t, P);
  const unsigned count = std::min(length, N);
  for (unsigned j = 0; j < count; ++j) t[j] *= float(j);
  RealForward(N, t, Q);
  for (unsigned k = 0; k <= N / 2; ++k) {
    const double pr = P[2 * k], pi = P[2 * k + 1], qr = Q[2 * k], qi = Q[2 * k + 1];
    delay[k] = float((qr * pr + qi * pi + offset * 1e-6) / (pr * pr + pi * pi + 1e-6) - offset);
  }
  GiveArray(Q, N + 2);
  GiveArray(P, N + 2);
  GiveArray(t, N);
}
