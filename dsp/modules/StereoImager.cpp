/*
 * Scales the side signal of one band at a time, after delaying one of its two channels. Parameter
 * callbacks turn the raw settings into a width factor and delay-line lengths, and the audio path
 * reads those results along with a few switches. ProcessBusBlock stores the bus number as the
 * current band and ProcessDSP then picks that band's lines and averages, so the order of the two
 * matters. Layouts other than stereo pass through untouched.
 */
#include "dsp/modules/StereoImager.h"

#include <algorithm>
#include <cmath>

namespace DSP {
namespace Imager {

namespace {
const char* const kConfigurationLabels[] = {"Scale Width", nullptr};
const char* const kMeterViewLabels[] = {"Mini-Spectrum", "Stereo Width", "Ticker-Tape Correlation", nullptr};
}  // namespace

// The clamp is repeated because the bases are built before bandCount_ exists; a count of 0 becomes
// 1 and 9 becomes 4.
Imager::Imager(ElementHost* host, ChannelConfig config, bool defaultBypass, unsigned bandCount, float sampleRate)
    : ElementDispatcher(host, String("Imager"), config, 0, 0, sampleRate,
                        std::min(std::max(bandCount, 1u), kMaxBands)),
      MultibandParamMapper(std::min(std::max(bandCount, 1u), kMaxBands), kFirstBandParam, 2),
      bandCount_(std::min(std::max(bandCount, 1u), kMaxBands)),
      bands_(bandCount_) {
  const unsigned channels = GetNumChannels();
  // Room for the longest band delay, 30 ms in rounded samples, plus two: 1442 at 48 kHz.
  const unsigned room = unsigned(sampleRate * 0.03f + 0.5f) + 2;
  // Lines lie band by band: channel c of band b is at b * channels + c.
  for (unsigned i = 0; i < bandCount_ * channels; ++i) delayLines_.push_back(std::make_shared<CrossfadeDelayLine>(room));
  averageLL_.Init(bandCount_, 0.2f, sampleRate, 0.0);
  averageRR_.Init(bandCount_, 0.2f, sampleRate, 0.0);
  averageLR_.Init(bandCount_, 0.2f, sampleRate, 0.0);
  const unsigned stereoRoom = unsigned(sampleRate * 0.02f + 0.5f) + 1;
  for (unsigned b = 0; b < bandCount_; ++b) stereoizerLines_.push_back(std::make_shared<CrossfadeDelayLine>(stereoRoom));

  registerFloatParam(kModuleAmount, String("Module Amount"), {0.0f, 200.0f}, 100.0f, &moduleAmount_,
                     [this](float) { UpdateAll(); });
  registerFloatParam(kStereoizerDelay, String("Stereoizer Delay"), {1.0f, 20.0f}, 7.0f, &stereoizerDelay_,
                     [this](float) { UpdateStereoizerDelay(); });
  registerBoolParam(kSoloMute, String("Solo Mute"), false, &soloMute_, [this](bool) { NotifyAndReset(); });
  registerBoolParam(kPreventAntiphase, String("Prevent Antiphase"), false, &preventAntiphase_,
                    [this](bool) { ClearAverages(); });
  registerBoolParam(kEnableStereoizer, String("Enable Stereoizer"), false, &enableStereoizer_);
  registerEnumParam(kAmountConfiguration, String("Module Amount Configuration"), {0u, 0u}, 0u, kConfigurationLabels,
                    &amountConfiguration_, [this](unsigned) { UpdateAll(); });
  registerEnumParam(kMeterView, String("Meter View"), {0u, 2u}, 0u, kMeterViewLabels, &meterView_);
  registerBoolParam(kBypass, String("Bypass"), defaultBypass, &bypass_, [this](bool) { NotifyAndReset(); });
  for (unsigned b = 0; b < bandCount_; ++b)
    registerFloatParam(WidthParam(b), String("Band %1 Width Percent").Arg(b + 1), {-100.0f, 100.0f}, 0.0f,
                       &bands_[b].width, [this, b](float) { UpdateWidth(b); });
  for (unsigned b = 0; b < bandCount_; ++b)
    registerFloatParam(DelayParam(b), String("Band %1 Band Delay").Arg(b + 1), {-30.0f, 30.0f}, 0.0f,
                       &bands_[b].delay, [this, b](float) { UpdateDelay(b); });
  finishParamRegistration();
  UpdateAll();
  UpdateStereoizerDelay();
}

Imager::~Imager() = default;

bool Imager::IsActive(ElementThreadID) const noexcept { return !bypass_ && !soloMute_; }

void Imager::UpdateWidth(unsigned b) {
  // The scaled width is held to -100..100, which gives a factor of 0 to 2. Amount 150 with width
  // 80 gives 120 and so 2; amount 50 with width -40 gives -20 and so 0.8.
  const float a = moduleAmount_ * 0.01f * bands_[b].width;
  bands_[b].factor = a < -100.0f ? 0.0f : a > 100.0f ? 2.0f : 1.0f + a * 0.01f;
}

void Imager::UpdateDelay(unsigned b) {
  const float raw = bands_[b].delay;
  // Clamped after the module amount is applied, so an amount of 200 cannot ask for more than the
  // 30 ms the lines have room for.
  const float d = std::min(std::max(moduleAmount_ * 0.01f * raw, -30.0f), 30.0f) * 0.001f;
  const int n = int(std::fabs(d * GetSampleRate()) + 0.5f);
  bands_[b].delaySamples = n;
  const unsigned channels = GetNumChannels();
  if (channels != 2) return;
  CrossfadeDelayLine& left = *delayLines_[b * channels];
  CrossfadeDelayLine& right = *delayLines_[b * channels + 1];
  // The sign picks the channel: -10 ms at 48 kHz and an amount of 100 delays the left by 480
  // samples and the right by 0.
  left.SetDelay(raw < 0.0f ? unsigned(n) : 0u);
  right.SetDelay(raw < 0.0f ? 0u : unsigned(n));
}

void Imager::UpdateAll() {
  for (unsigned b = 0; b < bandCount_; ++b) {
    UpdateWidth(b);
    UpdateDelay(b);
  }
}

void Imager::UpdateStereoizerDelay() {
  const long n = std::lround(double(GetSampleRate()) * stereoizerDelay_ * 0.001);
  for (auto& line : stereoizerLines_) line->SetDelay(n < 0 ? 0u : unsigned(n));
}

void Imager::ClearAverages() {
  for (auto* avg : {&averageLL_, &averageRR_, &averageLR_})
    for (auto& a : *avg) a.state = 0.0;
}

// Used by the two switches that decide IsActive. While inactive, ProcessDSP feeds neither lines
// nor averages, so what they hold is out of date when processing resumes.
void Imager::NotifyAndReset() {
  if (ElementHost* host = GetHost()) host->NotifyProcessingSideChange();
  InvalidateReset();
  Reset();
}

void Imager::ResetDSP() {
  for (auto& line : delayLines_) line->Reset();
  for (auto& line : stereoizerLines_) line->Reset();
  ClearAverages();
}

void Imager::ProcessBusBlock(unsigned bus, unsigned frames, float** channels) {
  currentBand_ = bus;
  ProcessDSP(frames, channels);
}

void Imager::ProcessDSP(unsigned frames, float** channels) {
  if (GetNumChannels() != 2 || !IsActive(kDSPThread) || currentBand_ >= bandCount_) return;
  const unsigned b = currentBand_;
  const float w = bands_[b].factor;
  CrossfadeDelayLine& leftLine = *delayLines_[b * 2];
  CrossfadeDelayLine& rightLine = *delayLines_[b * 2 + 1];
  CrossfadeDelayLine& stereoizer = *stereoizerLines_[b];
  double& pLL = averageLL_[b].state;
  double& pRR = averageRR_[b].state;
  double& pLR = averageLR_[b].state;
  const double alpha = float(1.0 - std::exp(-1.0 / (0.2 * GetSampleRate())));
  const bool widenWithStereoizer = enableStereoizer_ && w > 1.0f;
  float* L = channels[0];
  float* R = channels[1];
  // The band's delays over the whole block first: each sample below reads
  // only its own delayed pair.
  leftLine.Run(L, frames);
  rightLine.Run(R, frames);
  // The stereoizer delays the mid of the widened pair; its share is added
  // in a second pass over each run of samples.
  constexpr unsigned kRun = 256;
  float mid[kRun];
  unsigned runStart = 0;
  for (unsigned i = 0; i < frames; ++i) {
    const float l = L[i];
    const float r = R[i];
    float g = w;
    if (preventAntiphase_) {
      pLL += (double(l) * l - pLL) * alpha;
      pRR += (double(r) * r - pRR) * alpha;
      pLR += (double(l) * r - pLR) * alpha;
      if (pLL < 1e-30) pLL = 0.0;
      if (pRR < 1e-30) pRR = 0.0;
      if (std::fabs(pLR) < 1e-30) pLR = 0.0;
      const double t = pLL + pRR, x = 2.0 * pLR;
      // This and the next line find the side gain at which the averaged product of the two outputs
      // is zero, sqrt((t + x) / (t - x)). The max keeps rounding from making the root's argument
      // negative, and the signed 1e-18 keeps the divisor off zero. With pLL = pRR = 1 and pLR =
      // 0.6, t is 2, x is 1.2, the root 1.6, k 1/3 and the limit 2. Silence gives a limit of 1.
      const double k = (t - std::sqrt(std::max((t - x) * (t + x), 0.0))) / (x + (x > 0.0 ? 1e-18 : -1e-18));
      // Near-mono input drives k towards 1, where the 0.1 floor caps the limit at 20, well above
      // the largest factor. Opposed channels lower it, down to 0.5.
      const double limit = std::max((1.0 + k) / std::max(1.0 - k, 0.1), 0.5);
      g = float(std::min(double(w), limit));
    }
    // The sum of the pair is kept: l = 1, r = 0 and g = 2 give 1.5 and -0.5.
    const float m = (l - r) * g;
    const float outL = (l + r + m) * 0.5f;
    const float outR = (l + r - m) * 0.5f;
    L[i] = outL;
    R[i] = outR;
    if (!widenWithStereoizer) continue;
    mid[i - runStart] = outL + outR;
    // A run ends when the buffer is full or the block is over; 600 frames go through as 256, 256
    // and 88.
    if (i + 1 - runStart == kRun || i + 1 == frames) {
      const unsigned n = i + 1 - runStart;
      stereoizer.Run(mid, n);
      for (unsigned k = 0; k < n; ++k) {
        // The share grows from 0 at w = 1 to the whole halved sum at w = 2. Added left and
        // subtracted right, it cancels in mono.
        const float s = mid[k] * 0.5f * (w - 1.0f);
        L[runStart + k] += s;
        R[runStart + k] -= s;
      }
      runStart = i + 1;
    }
  }
}

}  // namespace Imager
}  // namespace DSP
