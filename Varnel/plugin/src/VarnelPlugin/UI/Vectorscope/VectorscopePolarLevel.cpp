// The polar level mode: chunk levels of left, right, mid and side, a
// direction on the half circle, an angular energy histogram and its curves.

#include <algorithm>
#include <cmath>

#include "Varnel/plugin/src/VarnelPlugin/DSP/Varnel.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Vectorscope/Vectorscope.h"
#include "dsp/kernels/SaneSamples.h"
#include "ui/graphics/AGGInlineRenderer.h"

namespace UI {
// Turns blocks of samples into a loudness-by-direction picture on the half circle. Each call of
// analysePolarLevel silences bad samples, derives mid and side, and for every chunk runs detect,
// picks a bin with directionBin, adds energy to the decaying histogram and rebuilds the smoothed,
// compressed and scaled curve with its peak hold. Detector states, histogram and normalisation
// level carry over between chunks and calls, so chunks must be analysed in time order. Drawing
// reads only the finished curve and hold, and empties them with the histogram while nothing is
// processed.
inline namespace Varnel {

namespace {
constexpr float kPi = 3.14159265358979323846f;
}

// The levels carry no sign, so mid below side marks anti-phase, and the quieter channel is negated
// to turn the angle past left or right. Levels 1 and 0.5 with mid 0.25 and side 0.75 give
// atan2(-0.5, 1) = -0.464, hence bin 52.
int Vectorscope::directionBin(float left, float right, float mid, float side) {
  float x = left, y = right;
  if (mid < side) {
    if (left > right)
      y = -right;
    else
      x = -left;
  }
  const float theta = std::atan2(y, x);
  const float b = std::rint((theta + kPi / 4.0f) * 508.0f / kPi);
  // The negated test also sends a NaN to bin 0, before the conversion to int.
  if (!(b > 0.0f)) return 0;
  return b > 508.0f ? 508 : int(b);
}

float Vectorscope::detect(unsigned role, unsigned method, const float* x, unsigned m) {
  switch (method) {
    case 1: {
      Ormelin::RunningHann<double>& s = smoothers_[role];
      // From 0: the running sums of silence after a loud passage dip a
      // little below zero.
      double top = 0.0;
      for (unsigned i = 0; i < m; ++i) top = std::max(top, s.Process(double(x[i]) * double(x[i])));
      return float(std::sqrt(top));
    }
    case 2: {
      ::DSP::Enveloper& e = envelopers_[role];
      float top = 0.0f;
      for (unsigned i = 0; i < m; ++i) top = std::max(top, e.Process(x[i]));
      return top;
    }
    default: {
      float& state = peakDetectors_[role];
      float top = 0.0f;
      for (unsigned i = 0; i < m; ++i) {
        // Rises at once and falls by peakDecay_ per sample; the state outlives the chunk, so a
        // level lingers into following silence.
        state = std::max(state * peakDecay_, std::fabs(x[i]));
        if (state < 1e-30f) state = 0.0f;
        top = std::max(top, state);
      }
      return top;
    }
  }
}

void Vectorscope::analysePolarLevel(unsigned n, const float* const* data) {
  const unsigned C = std::min<unsigned>(channelCount(), unsigned(channelCopies_.size()));
  if (C == 0) return;
  for (unsigned i = 0; i < channelCopies_.size(); ++i) {
    channelCopies_[i].resize(n, 0.0f);
    midSide_[i].resize(n, 0.0f);
  }
  // A sample that is no finite number, or one beyond the sane range (whose
  // energy overflows), counts as silence: it would stay in the detectors and
  // the histogram until the next clear.
  float* copies[2] = {channelCopies_[0].data(), C >= 2 ? channelCopies_[1].data() : nullptr};
  for (unsigned c = 0; c < C && c < 2; ++c) std::copy(data[c], data[c] + n, copies[c]);
  ::DSP::SilenceInsaneSamples(copies, std::min(C, 2u), n);
  float* mid = midSide_[0].data();
  float* side = C >= 2 ? midSide_[1].data() : nullptr;
  const float* left = channelCopies_[0].data();
  const float* right = C >= 2 ? channelCopies_[1].data() : nullptr;
  if (C < 2) {
    std::copy(left, left + n, mid);
  } else {
    for (unsigned i = 0; i < n; ++i) {
      mid[i] = (left[i] + right[i]) * 0.5f;
      // Equals (left - right) / 2: for 1 and 0.5, mid is 0.75 and side 0.25.
      side[i] = mid[i] - right[i];
    }
  }
  const unsigned method = root_->GetEnumParamValue(::DSP::kUIThread, String("Vectorscope Detection Method"));
  const bool autoNormalise =
      root_->GetBoolParam(::DSP::kUIThread, ::DSP::Varnel::Varnel::kVectorscopeAutoNormalize);

  // The factor is 1/256, rounded up: 300 frames make chunks of 256 and 44, and the short one
  // decays the histogram as much as a full one.
  const unsigned chunks = unsigned(std::ceil(float(n) * 0.00390625f));
  for (unsigned k = 0; k < chunks; ++k) {
    const unsigned start = kChunk * k;
    const unsigned m = std::min(kChunk, n - start);
    const float L = detect(0, method, left + start, m);
    float R = L, M, S;
    if (C >= 2) {
      R = detect(1, method, right + start, m);
      M = detect(2, method, mid + start, m);
      S = detect(3, method, side + start, m);
    } else {
      M = detect(2, method, mid + start, m);
      // With equal left and right and side not above mid, a single channel lands in bin 254,
      // straight up.
      S = M;
    }
    const int bin = directionBin(L, R, M, S);
    const double s = double(L) * double(L) + double(R) * double(R);
    // The eighth power of level makes loud chunks dominate: full scale on both channels gives s =
    // 2 and E = 16, half scale only 1/16.
    const double E = (s * s) * (s * s);

    for (double& h : histogram_) h = h < 1e-100 ? 0.0 : h * histogramDecay_;
    histogram_[size_t(bin)] += E;
    for (unsigned j = 0; j < kBins; ++j) {
      double sum = 0.0;
      // Indices wrap because bins 0 and 508 both mean anti-phase; adding kBins before subtracting
      // 4 keeps the unsigned index from underflowing at j = 0.
      for (unsigned i = 0; i < 9; ++i) sum += double(kernel_[i]) * histogram_[(j + i + kBins - 4) % kBins];
      smoothed_[j] = sum;
    }
    float p = 0.0f;
    for (unsigned j = 0; j < kBins; ++j) {
      // The 16th root undoes the eighth power and leaves the square root of level. The floor gives
      // empty bins 5.6e-7.
      powered_[j] = float(std::pow(std::max(smoothed_[j], 1e-100), 0.0625));
      p = std::max(p, powered_[j]);
    }
    float F = 1.5f;
    if (autoNormalise) {
      polarNormLevel_ += (p - polarNormLevel_) * (p > polarNormLevel_ ? polarNormAttack_ : polarNormRelease_);
      // The exponent of -0.8 evens out loudness only partly, and 1e-5 keeps the gain finite at
      // level 0.
      F = 1.1f * std::pow(polarNormLevel_ + 1e-5f, -0.8f);
    }
    for (unsigned j = 0; j < kBins; ++j) {
      curve_[j] = powered_[j] * F;
      peakHold_[j] = std::max(peakHold_[j] * holdDecay_, curve_[j]);
    }
  }
}

void Vectorscope::drawPolarLevel(DrawContext& dc) {
  if (!host_->isProcessing()) {
    std::fill(curve_.begin(), curve_.end(), 0.0f);
    std::fill(histogram_.begin(), histogram_.end(), 0.0);
    std::fill(peakHold_.begin(), peakHold_.end(), 0.0f);
  }
  drawPolarCurve(dc, curve_, (kTraceColor & 0xFFFFFFu) | (140u << 24), true);
  drawPolarCurve(dc, peakHold_, kTraceColor, false);
  {
    AGGInlineRenderer renderer(String("Vectorscope Polar Mode Renderer"), &dc);
    drawPolarGrid(dc, renderer);
  }
  Window::draw(dc);
}

void Vectorscope::drawPolarCurve(DrawContext& dc, const std::vector<float>& values, uint32_t color, bool filled) {
  if (blockLength_ == 0) return;
  AGGInlineRenderer renderer(String("Vectorscope Polar Mode Renderer"), &dc);
  // Written so that a value that is no number draws at the rim.
  for (unsigned j = 0; j < kBins; ++j) scratch_[j] = values[j] < 1.0f ? values[j] : 1.0f;
  const float c = float(W_ / 2 + 2) + 0.5f;
  // The first and last points sit on the centre, closing the shape, so both polygon arrays need
  // kBins + 2 entries.
  polygonX_[0] = polygonX_[kBins + 1] = c;
  polygonY_[0] = polygonY_[kBins + 1] = c;
  for (unsigned j = 0; j < kBins; ++j) {
    polygonX_[j + 1] = c + xTable_[j] * scratch_[j];
    polygonY_[j + 1] = c + yTable_[j] * scratch_[j];
  }
  if (filled)
    renderer.fillPolygon(polygonX_.data(), polygonY_.data(), kBins + 2, color);
  else
    renderer.drawPolyline(polygonX_.data(), polygonY_.data(), kBins + 2, color, 1.0f, 0.8f);
}

}  // namespace Varnel
}  // namespace UI
