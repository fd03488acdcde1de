// The polar level mode of the vectorscope: each 256-frame chunk gives one
// level per channel, hence one angle between left, centre and right and one
// energy, added to a decaying histogram of 509 angle bins that is smoothed,
// compressed, optionally normalised and drawn with a slowly falling hold.
#include <algorithm>
#include <cmath>

#include "dsp/kernels/SaneSamples.h"
#include "ui/graphics/AGGInlineRenderer.h"
#include "ui/graphics/DrawContext.h"
#include "ui/views/analysis/Vectorscope.h"

namespace UI {

namespace {

// Each chunk runs through processPolarLevel as a fixed chain: detector levels of left, right, mid
// and side, then angle and energy, histogram, smoothed curve, gain and hold. Detectors, histogram,
// gain envelope and hold live on between calls, so audio must arrive in order, and the histogram
// and hold fade per chunk, not per second. Drawing reads the finished polarLevel and polarHold
// curves, and for an inactive view it also empties them together with the histogram.
const double kPi = 3.14159265358979323846;

}  // namespace

// Keeps the maximum of the filtered squares and takes one root at the end, which equals the
// largest of the single roots. Each detector index has its own filter state, which carries on into
// the next chunk.
float Vectorscope::rmsLevel(unsigned count, const float* samples, unsigned detector) {
  double largest = 0.0;
  RunningHann<double>& hann = rmsDetector[detector];
  for (unsigned i = 0; i < count; ++i) {
    const double x = samples[i];
    largest = std::max(largest, hann.Process(x * x));
  }
  return static_cast<float>(std::sqrt(largest));
}

void Vectorscope::processPolarLevel(unsigned frames, const float* const* channels, unsigned channelCount) {
  const unsigned k = channelCount;
  if (k == 0 || frames == 0) return;
  // The delegate's layout may have grown since the last configuration.
  if (channelScratch.size() < k) channelScratch.resize(k);
  if (midSideScratch.size() < 2) midSideScratch.resize(2);
  for (unsigned c = 0; c < k; ++c) {
    if (channelScratch[c].size() < frames) channelScratch[c].resize(frames, 0.0f);
    if (midSideScratch[c].size() < frames) midSideScratch[c].resize(frames, 0.0f);
    std::copy(channels[c], channels[c] + frames, channelScratch[c].begin());
  }
  // A sample no source should give (NaN, infinite, beyond the sane range)
  // would stay in the detectors and the decaying bins for good: it counts as
  // silence.
  float* copies[2] = {channelScratch[0].data(), k >= 2 ? channelScratch[1].data() : nullptr};
  DSP::SilenceInsaneSamples(copies, std::min(k, 2u), frames);
  const bool stereo = k >= 2;
  const float* L = channelScratch[0].data();
  const float* R = stereo ? channelScratch[1].data() : L;
  float* mid = midSideScratch[0].data();
  float* side = stereo ? midSideScratch[1].data() : nullptr;
  if (stereo) {
    for (unsigned i = 0; i < frames; ++i) {
      mid[i] = (L[i] + R[i]) * 0.5f;
      side[i] = mid[i] - R[i];
    }
  } else {
    std::copy(L, L + frames, mid);
  }
  const unsigned detection = config.detectionParam ? config.detectionParam->get() : 0u;
  const float* sources[4] = {L, R, mid, side};

  for (unsigned start = 0; start < frames; start += kChunk) {
    const unsigned n = std::min(kChunk, frames - start);
    float levels[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (unsigned ch = 0; ch < 4; ++ch) {
      // Mono has no side buffer to read. Its missing levels are copied below from left and mid,
      // and equal levels then give the centre angle.
      if (!stereo && (ch == 1 || ch == 3)) continue;
      const float* x = sources[ch] + start;
      float level = 0.0f;
      switch (detection) {
        case 0: {
          float p = peakDetectors[ch];
          for (unsigned i = 0; i < n; ++i) {
            p = std::max(p * peakDetectorDecay, std::fabs(x[i]));
            if (p < 1e-30f) p = 0.0f;
            level = std::max(level, p);
          }
          peakDetectors[ch] = p;
          break;
        }
        case 1:
          level = rmsLevel(n, x, ch);
          break;
        case 2:
          for (unsigned i = 0; i < n; ++i) level = std::max(level, envelopeDetectors[ch].Process(x[i]));
          break;
        default:
          break;
      }
      levels[ch] = level;
    }
    if (!stereo) {
      levels[1] = levels[0];
      levels[3] = levels[2];
    }
    const double Lv = levels[0], Rv = levels[1], Mv = levels[2], Sv = levels[3];

    double theta;
    // Levels carry no sign, so mid against side decides the phase. In phase, left alone gives 0,
    // centre pi / 4 and right alone pi / 2; out of phase, the angle moves outwards, as far as -pi
    // / 4 on the left or 3 pi / 4 on the right.
    if (Mv >= Sv)
      theta = std::atan2(Rv, Lv);
    else if (Lv > Rv)
      theta = std::atan2(-Rv, Lv);
    else
      theta = std::atan2(Rv, -Lv);
    const double top = kBins - 1;
    // Maps that range of pi onto bins 0 to 508: left alone lands on 127, centre on 254, right
    // alone on 381.
    const int bin = static_cast<int>(std::clamp(std::rint((theta + kPi / 4) * top / kPi), 0.0, top));
    const double power = Lv * Lv + Rv * Rv;
    // An eighth power of level lets loud chunks dominate; the 16th root below turns it into a
    // square root of level. Before decay and smoothing, 0.5 on one channel gives 0.0039 and then
    // about 0.71.
    const double u = (power * power) * (power * power);

    for (double& b : angleBins) {
      b *= binDecay;
      if (b < 1e-100) b = 0.0;
    }
    angleBins[bin] += u;

    for (unsigned j = 0; j < kBins; ++j) {
      double sum = 0.0;
      // The window wraps around, as both ends of the range mean opposite phase. Adding kBins keeps
      // the unsigned index from passing below 0: j = 0 and t = 0 read bin 505.
      for (unsigned t = 0; t < kKernel; ++t) sum += binKernel[t] * angleBins[(j + t + kBins - 4) % kBins];
      smoothedBins[j] = sum;
      polarValues[j] = static_cast<float>(std::pow(std::max(1e-100, sum), 0.0625));
    }

    float gain = 1.5f;
    if (!config.autoNormalizeParam || config.autoNormalizeParam->get()) {
      const float m = *std::max_element(polarValues.begin(), polarValues.end());
      levelEnvelope += (m - levelEnvelope) * (m > levelEnvelope ? envelopeAttack : envelopeRelease);
      // The exponent evens out loudness only in part: a steady maximum of 1 ends at 1.1, one of
      // 0.1 at about 0.69.
      gain = static_cast<float>(1.1 * std::pow(static_cast<double>(levelEnvelope) + 1e-5, -0.8));
    }
    for (unsigned j = 0; j < kBins; ++j) {
      polarLevel[j] = polarValues[j] * gain;
      polarHold[j] = std::max(polarHold[j] * holdDecay, polarLevel[j]);
    }
  }
}

void Vectorscope::drawPolarLevelMode(DrawContext& dc) {
  if (!isActive()) {
    std::fill(polarLevel.begin(), polarLevel.end(), 0.0f);
    // Without this the next chunk would bring the old curve back.
    std::fill(angleBins.begin(), angleBins.end(), 0.0);
    std::fill(polarHold.begin(), polarHold.end(), 0.0f);
  }
  drawPolarCurve(dc, polarLevel.data(), (normalColor & 0x00FFFFFFu) | 0x8C000000u, true);
  drawPolarCurve(dc, polarHold.data(), normalColor, false);
  drawPolarFrame(dc);
  Window::draw(dc);
}

void Vectorscope::drawPolarCurve(DrawContext& dc, const float* levels, uint32_t color, bool filled) {
  if (newestBlockFrames == 0) return;
  std::copy(levels, levels + kBins, curveScratch.begin());
  // The gain can lift a level above 1; only the drawn copy is limited.
  for (float& v : curveScratch) v = std::min(v, 1.0f);
  const float offset = static_cast<float>(plotSize >> 1) + 2.5f;
  // The centre is both first and last point, which closes the outline and takes kBins + 2 entries.
  curveX[0] = curveX[kBins + 1] = offset;
  curveY[0] = curveY[kBins + 1] = offset;
  for (unsigned k = 0; k < kBins; ++k) {
    curveX[k + 1] = curveScratch[k] * polarOutlineX[k] + offset;
    curveY[k + 1] = curveScratch[k] * polarOutlineY[k] + offset;
  }
  AGGInlineRenderer renderer(String("Vectorscope Polar Mode Renderer"), &dc);
  if (filled)
    renderer.fillPolygon(curveX.data(), curveY.data(), kBins + 2, color);
  else
    renderer.drawPolyline(curveX.data(), curveY.data(), kBins + 2, color, 1.0f, 0.8f);
}

}  // namespace UI
