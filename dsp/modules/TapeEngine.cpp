#include "dsp/modules/TapeEngine.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "dsp/blocks/BiquadCoeffs.h"
#include "dsp/blocks/DCBlocker.h"
#include "dsp/blocks/OversamplingPair.h"
#include "dsp/blocks/PhaseRotator.h"
#include "dsp/blocks/RunningSmoothers.h"
#include "dsp/element/ElementHost.h"

namespace DSP {
namespace Shared {
namespace Tape {

namespace {

const char* const kSpeedLabels[] = {"30 ips", "15 ips", nullptr};

struct SpeedTable {
  double recordShelf;
  double headBumpFrequency, headBumpQ;
  double playbackShelf[3];
  double hfShelfFrequency, hfShelfSlope;
  double peaks[5][3];
};

const SpeedTable kSpeeds[2] = {
    {1200.0,
     44.26,
     0.803,
     {3923.00196038, -1.65397631, 0.103887},
     25483.0,
     0.4577118644067796,
     {{85.91944221, -2.12609865, 0.97521269},
      {219.88232133, -0.88558017, 0.83880202},
      {310.95929477, 1.35673266, 0.32275263},
      {1e10, 0.0, 0.0},
      {1e10, 0.0, 0.0}}},
    {600.0,
     25.0,
     0.885,
     {1283.17, -1.74, 0.0923728813559322},
     25483.0,
     0.4577118644067796,
     {{44.0, -0.73, 1.13}, {69.0, 0.66, 1.43}, {91.0, -0.33, 2.2}, {123.0, 0.5, 1.0}, {328.58, 1.69, 0.58}}},
};

unsigned RoundHalfAway(double x) { return x <= 0.0 ? 0u : unsigned(x + 0.5); }

// Per-channel cascade of normalised biquads with double-precision state.
class BiquadChain {
 public:
  void Init(unsigned channels, unsigned sections) {
    coefficients_.assign(sections, Section());
    state_.assign(size_t(channels) * sections * 2, 0.0);
    sections_ = sections;
  }
  void Load(unsigned k, const BiquadCoeffs& c) {
    const double a0 = c.a0 != 0.0 ? c.a0 : 1.0;
    coefficients_[k] = Section{c.b0 / a0, c.b1 / a0, c.b2 / a0, c.a1 / a0, c.a2 / a0};
  }
  void Reset() { std::fill(state_.begin(), state_.end(), 0.0); }
  // Transposed direct form II, in place.
  void Process(unsigned channel, float* x, unsigned frames) {
    double* z = state_.data() + size_t(channel) * sections_ * 2;
    for (unsigned n = 0; n < frames; ++n) {
      double v = x[n];
      for (unsigned k = 0; k < sections_; ++k) {
        const Section& s = coefficients_[k];
        double* zk = z + 2 * k;
        const double y = s.b0 * v + zk[0];
        zk[0] = s.b1 * v - s.a1 * y + zk[1];
        zk[1] = s.b2 * v - s.a2 * y;
        v = y;
      }
      x[n] = float(v);
    }
    // Decaying states are cleared before they turn denormal.
    for (unsigned k = 0; k < 2 * sections_; ++k)
      if (std::fabs(z[k]) < 1e-200) z[k] = 0.0;
  }
  void Get(unsigned k, double out[5]) const {
    const Section& s = coefficients_[k];
    out[0] = s.b0;
    out[1] = s.b1;
    out[2] = s.b2;
    out[3] = s.a1;
    out[4] = s.a2;
  }

 private:
  struct Section {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  };
  std::vector<Section> coefficients_;
  std::vector<double> state_;
  unsigned sections_ = 0;
};

// A value that glides with a one-pole per sample; set while snapping, it
// jumps.
struct Smoothed {
  float target = 0.0f, current = 0.0f, coefficient = 1.0f;
  bool snap = true;
  void Set(float v) {
    target = v;
    if (snap) current = v;
  }
  float Advance() {
    if (current != target) {
      const float next = current + (target - current) * coefficient;
      current = next == current ? target : next;
    }
    return current;
  }
  void Snap() {
    snap = true;
    current = target;
  }
};

}  // namespace

struct Tape::State {
  State(unsigned channels, unsigned maxBlock)
      : oversampler(channels, kOversampling, maxBlock, OversamplingPair::FilterSettings{10, 80.0f},
                    OversamplingPair::FilterSettings{10, 80.0f}) {}
  OversamplingPair oversampler;
  float sampleRate = 44100.0f, oversampledRate = 176400.0f;
  BiquadChain recordFilters, playbackFilters, highFrequencyFilter;
  std::unique_ptr<PhaseRotator> phaseRotator;
  std::unique_ptr<DCBlocker> dcBlocker;
  float driveGain = 1.0f;
  RunningHann<float> driveSmoother;
  uint32_t driveHalfLength = 0;
  std::vector<float> driveDelay;
  unsigned driveIndex = 0;
  Smoothed harmonicsOffset, saturationLevel, compensationLevel, biasGain;
  float effectiveBias = 0.0f;
  // Parameter values.
  float bias = 0.0f, evenHarmonics = 0.0f, headBump = 2.0f, hfAttenuation = 6.0f, phaseRotation = -25.0f,
        inputDrive = 0.0f;
  unsigned tapeSpeed = k30ips;
  bool autoGainCompensation = true;
  bool notProcessedSinceReset = true;
  unsigned channels = 0;
};

Tape::Tape(ElementHost* host, float sampleRate, ChannelConfig config)
    : ElementDispatcher(host, String("Tape"), config, 0, 0, sampleRate, 1),
      state_(new State(GetNumChannels(), GetMaxBlockSize())) {
  State& s = *state_;
  const unsigned channels = GetNumChannels();
  s.channels = channels;
  s.sampleRate = sampleRate;
  s.oversampledRate = sampleRate * float(kOversampling);
  s.recordFilters.Init(channels, 2);
  s.playbackFilters.Init(channels, 7);
  s.highFrequencyFilter.Init(channels, 1);
  s.driveHalfLength = RoundHalfAway(0.05 * sampleRate);
  s.driveSmoother.Init(s.driveHalfLength, 1.0f);
  s.phaseRotator.reset(new PhaseRotator(host, sampleRate, config));
  AttachElement(s.phaseRotator.get());
  s.phaseRotator->SetFloatParam(kDSPThread, PhaseRotator::kLatencyParam, 100.0f);
  s.dcBlocker.reset(new DCBlocker(int(channels), 0, nullptr, sampleRate, 0.0f));
  const float fastCoefficient = float(1.0 - std::exp(-1.0 / (double(s.oversampledRate) * 0.005)));
  const float slowCoefficient = float(1.0 - std::exp(-1.0 / (double(sampleRate) * 0.005)));
  s.harmonicsOffset.coefficient = s.saturationLevel.coefficient = fastCoefficient;
  s.compensationLevel.coefficient = s.biasGain.coefficient = slowCoefficient;

  registerFloatParam(kBias, String("Bias"), value_range<float>(-10.0f, 10.0f), 0.0f, &s.bias, [this](float v) {
    State& st = *state_;
    st.biasGain.Set(float(std::pow(10.0, (double(v) / 10.0) / 20.0)));
    st.effectiveBias = v < 0.0f ? v * 0.5f : v;
    const float level = 7.72f - 6.72f * std::fabs(st.effectiveBias) / 10.0f;
    st.saturationLevel.Set(level);
    st.compensationLevel.Set(level);
    DesignRecord();
  });
  registerFloatParam(kEvenHarmonics, String("Even Harmonics"), value_range<float>(0.0f, 10.0f), 0.0f,
                     &s.evenHarmonics, [this](float v) { state_->harmonicsOffset.Set(v * 0.02f); });
  registerEnumParam(kTapeSpeed, String("Tape Speed"), value_range<unsigned>(0, 1), k30ips, kSpeedLabels, &s.tapeSpeed,
                    [this](unsigned) {
                      DesignRecord();
                      DesignPlayback();
                      DesignHighFrequency();
                    });
  registerFloatParam(kHeadBump, String("Head Bump"), value_range<float>(0.0f, 10.0f), 2.0f, &s.headBump,
                     [this](float) { DesignPlayback(); });
  registerFloatParam(kHighFrequencyAttenuation, String("High Frequency Attenuation"), value_range<float>(0.0f, 10.0f),
                     6.0f, &s.hfAttenuation, [this](float) { DesignHighFrequency(); });
  registerForwardedParam(kPhaseRotation, String("Phase Rotation"), s.phaseRotator.get(), String("Phase Rotation"),
                         value_range<float>(-180.0f, 180.0f), checked_value<float>(-25.0f));
  registerFloatParam(kInputDrive, String("Input/Drive"), value_range<float>(-30.0f, 30.0f), 0.0f, &s.inputDrive,
                     [this](float v) {
                       State& st = *state_;
                       st.driveGain = float(std::pow(10.0, double(v) / 20.0));
                       if (st.notProcessedSinceReset) st.driveSmoother.Init(st.driveHalfLength, st.driveGain);
                     })
      .SetUnits(String("dB"));
  registerBoolParam(kAutoGainCompensation, String("Auto Gain Compensation"), true, &s.autoGainCompensation);
  s.driveDelay.assign(s.oversampler.GetLatency().latency, 1.0f);
  s.driveIndex = 0;
  finishParamRegistration();
}

Tape::~Tape() = default;

float Tape::GetSaturationLevelTarget() const { return state_->saturationLevel.target; }
float Tape::GetCompensationLevelTarget() const { return state_->compensationLevel.target; }
float Tape::GetHarmonicsOffsetTarget() const { return state_->harmonicsOffset.target; }
float Tape::GetDriveGain() const { return state_->driveGain; }
unsigned Tape::GetOversamplerLatency() const { return state_->oversampler.GetLatency().latency; }

void Tape::GetSection(unsigned filter, unsigned section, double out[5]) const {
  const State& s = *state_;
  const BiquadChain& chain = filter == 0 ? s.recordFilters : (filter == 1 ? s.playbackFilters : s.highFrequencyFilter);
  chain.Get(section, out);
}

void Tape::DesignRecord() {
  State& s = *state_;
  const double c = s.effectiveBias;
  const SpeedTable& t = kSpeeds[s.tapeSpeed < 2 ? s.tapeSpeed : 0];
  BiquadCoeffs low, high;
  ComputeLowShelfBiquad(low, s.sampleRate, 40.0, 1.5 - (c + 10.0) / 10.0, 0.161);
  ComputeHighShelfBiquad(high, s.sampleRate, t.recordShelf, 3.0 - (c + 10.0) / 5.0, 1.0);
  s.recordFilters.Load(0, low);
  s.recordFilters.Load(1, high);
}

void Tape::DesignPlayback() {
  State& s = *state_;
  const SpeedTable& t = kSpeeds[s.tapeSpeed < 2 ? s.tapeSpeed : 0];
  BiquadCoeffs c;
  const double x = t.headBumpQ;
  ComputeHighPassBiquad(c, s.sampleRate, t.headBumpFrequency, x + (3.0 - x) * s.headBump / 10.0);
  s.playbackFilters.Load(0, c);
  for (unsigned k = 0; k < 5; ++k) {
    BiquadCoeffs p;
    ComputePeakingBiquad(p, s.sampleRate, t.peaks[k][0], t.peaks[k][1], t.peaks[k][2]);
    s.playbackFilters.Load(1 + k, p);
  }
  ComputeHighShelfBiquad(c, s.sampleRate, t.playbackShelf[0], t.playbackShelf[1], t.playbackShelf[2]);
  s.playbackFilters.Load(6, c);
}

void Tape::DesignHighFrequency() {
  State& s = *state_;
  const SpeedTable& t = kSpeeds[s.tapeSpeed < 2 ? s.tapeSpeed : 0];
  BiquadCoeffs c;
  ComputeHighShelfBiquad(c, s.oversampledRate, t.hfShelfFrequency, 6.0 - 0.6 * s.hfAttenuation, t.hfShelfSlope);
  s.highFrequencyFilter.Load(0, c);
}

unsigned Tape::ComputeLatency(ElementThreadID thread) {
  return state_->oversampler.GetLatency().latency + state_->phaseRotator->GetLatency(thread);
}

unsigned Tape::ComputeMaxLatency() {
  return state_->oversampler.GetLatency().latency + state_->phaseRotator->GetMaxLatency();
}

unsigned Tape::GetExtraPoolMemorySize() {
  const unsigned M = GetMaxBlockSize();
  return M * 4 * 8 + (M * 4 * 4 + 8) * GetNumChannels() + M * 4;
}

void Tape::ResetDSP() {
  State& s = *state_;
  s.phaseRotator->Reset();
  s.oversampler.Reset();
  s.driveSmoother.Init(s.driveHalfLength, s.driveGain);
  s.notProcessedSinceReset = true;
  for (Smoothed* v : {&s.harmonicsOffset, &s.saturationLevel, &s.compensationLevel, &s.biasGain}) v->Snap();
  std::fill(s.driveDelay.begin(), s.driveDelay.end(), 1.0f);
  s.driveIndex = 0;
  s.dcBlocker->Reset();
  s.recordFilters.Reset();
  s.playbackFilters.Reset();
  s.highFrequencyFilter.Reset();
}

void Tape::ProcessDSP(unsigned frames, float** channels) {
  State& s = *state_;
  s.notProcessedSinceReset = false;
  for (Smoothed* v : {&s.harmonicsOffset, &s.saturationLevel, &s.compensationLevel, &s.biasGain}) v->snap = false;
  if (frames == 0) return;
  const unsigned numChannels = s.channels;
  const unsigned n4 = frames * kOversampling;
  const unsigned bytes = (n4 * 4 + 8) * numChannels + frames * 4;
  ElementHost* host = GetHost();
  uint8_t* memory = static_cast<uint8_t*>(host ? host->Allocate(bytes) : ::operator new(bytes));
  float** rows = reinterpret_cast<float**>(memory);
  float* data = reinterpret_cast<float*>(memory + 8 * numChannels);
  for (unsigned c = 0; c < numChannels; ++c) rows[c] = data + size_t(c) * n4;
  float* delayedDrive = data + size_t(numChannels) * n4;

  // Drive, with its delayed copy for the compensation.
  const size_t delayLength = s.driveDelay.size();
  for (unsigned n = 0; n < frames; ++n) {
    const float h = s.driveSmoother.Process(s.driveGain);
    if (delayLength == 0) {
      delayedDrive[n] = h;
    } else {
      delayedDrive[n] = s.driveDelay[s.driveIndex];
      s.driveDelay[s.driveIndex] = h;
      if (++s.driveIndex == delayLength) s.driveIndex = 0;
    }
    for (unsigned c = 0; c < numChannels; ++c) channels[c][n] *= h;
  }
  for (unsigned c = 0; c < numChannels; ++c) s.recordFilters.Process(c, channels[c], frames);

  s.oversampler.Upsample(frames, channels, rows);
  for (unsigned n = 0; n < n4; ++n) {
    const float v = s.harmonicsOffset.Advance();
    const float L = s.saturationLevel.Advance();
    const float offset = SaturateSigned(v, L);
    for (unsigned c = 0; c < numChannels; ++c) rows[c][n] = SaturateSigned(rows[c][n] + v, L) - offset;
  }
  for (unsigned c = 0; c < numChannels; ++c) s.highFrequencyFilter.Process(c, rows[c], n4);
  s.oversampler.Downsample(n4, rows, channels);

  s.dcBlocker->Process(frames, channels);

  if (s.autoGainCompensation) {
    for (unsigned n = 0; n < frames; ++n) {
      const float P = s.compensationLevel.Advance();
      const float b = s.biasGain.Advance();
      const float D = (P - 1.0f) / 6.72f * 16.0f + 4.0f;
      const float w = delayedDrive[n];
      const float k = SaturateSigned(w, D) / (b + 1e-9f) + 1e-9f;
      for (unsigned c = 0; c < numChannels; ++c) channels[c][n] /= k;
    }
  }
  for (unsigned c = 0; c < numChannels; ++c) s.playbackFilters.Process(c, channels[c], frames);
  s.phaseRotator->Process(frames, channels);

  if (host)
    host->Free(memory, bytes);
  else
    ::operator delete(memory);
}

}  // namespace Tape
}  // namespace Shared
}  // namespace DSP
