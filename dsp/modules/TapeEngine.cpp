/*
 * Runs audio through a tape model: drive, record filters, saturation and a high shelf at four
 * times the rate, DC blocker, optional gain compensation, playback filters and phase rotator, in
 * that order. Parameter callbacks redesign filter sections or set targets, and the audio path
 * glides to those targets. The section designs are free functions of plain settings, so
 * ResponseMagnitudes draws its curve from the same formulas as the running filters. What the
 * engine carries between blocks sits in Tape::State, and ResetDSP brings its audio history back to
 * rest.
 */
#include "dsp/modules/TapeEngine.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <utility>
#include <vector>

#include "TsBase/Util/CheckedMath.h"
#include "dsp/kernels/BiquadCoeffs.h"
#include "dsp/blocks/DCBlocker.h"
#include "dsp/blocks/GlidingValue.h"
#include "dsp/blocks/IIRFilter.h"
#include "dsp/blocks/OversamplingPair.h"
#include "dsp/blocks/PhaseRotator.h"
#include "math/Simd.h"
#include "dsp/kernels/RunningSmoothers.h"
#include "dsp/element/ElementHost.h"

namespace DSP {
namespace Shared {
namespace Tape {

namespace {

const char* const kSpeedLabels[] = {"30 ips", "15 ips", nullptr};

// Filter settings of one tape speed. The triples are handed to the design functions in order,
// after the sample rate.
struct SpeedTable {
  double recordShelf;
  double headBumpFrequency, headBumpQ;
  double playbackShelf[3];
  double hfShelfFrequency, hfShelfSlope;
  double peaks[5][3];
};

// Indexed by Tape::Speed, 30 ips first. Both rows fill all five peaks because PlaybackSections
// designs five at either speed.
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

// Values of zero or less give 0 and never reach the cast to unsigned; halves go up, so 2.5 gives
// 3.
unsigned RoundHalfAway(double x) { return x <= 0.0 ? 0u : unsigned(x + 0.5); }

// The sections of a cascade as the filter takes them: b0 b1 b2 a0 a1 a2 each.
void PutSection(std::vector<double>& sections, unsigned k, const BiquadCoeffs& c) {
  // Section k starts at element 6k, so the list must already be sized for at least k + 1 sections.
  double* at = sections.data() + 6 * size_t(k);
  at[0] = c.b0;
  at[1] = c.b1;
  at[2] = c.b2;
  at[3] = c.a0;
  at[4] = c.a1;
  at[5] = c.a2;
}

typedef GlidingValue<float> Smoothed;

// A speed past the table falls back to the first row.
const SpeedTable& SpeedOf(unsigned speed) { return kSpeeds[speed < 2 ? speed : 0]; }

// |H(e^jw)| of a section.
double SectionMagnitude(const BiquadCoeffs& c, double w) {
  // z1 is z^-1 on the unit circle. The division takes in a0, so the coefficients need not be
  // normalised.
  const std::complex<double> z1 = std::polar(1.0, -w), z2 = z1 * z1;
  return std::abs(c.b0 + c.b1 * z1 + c.b2 * z2) / std::abs(c.a0 + c.a1 * z1 + c.a2 * z2);
}

}  // namespace

void RecordSections(double sampleRate, unsigned speed, double effectiveBias, BiquadCoeffs out[2]) {
  const double c = effectiveBias;
  // The value after each shelf's frequency falls as bias rises: an effective bias of 0 gives 0.5
  // and 1, one of 10 gives -0.5 and -1, and -5, the lowest the bias parameter leads to, gives 1
  // and 2.
  ComputeLowShelfBiquad(out[0], sampleRate, 40.0, 1.5 - (c + 10.0) / 10.0, 0.161);
  ComputeHighShelfBiquad(out[1], sampleRate, SpeedOf(speed).recordShelf, 3.0 - (c + 10.0) / 5.0, 1.0);
}

void PlaybackSections(double sampleRate, unsigned speed, double headBump, BiquadCoeffs out[7]) {
  const SpeedTable& t = SpeedOf(speed);
  const double x = t.headBumpQ;
  // Head bump moves the last argument from the speed's own value at 0 up to 3 at 10. At 30 ips a
  // bump of 2 gives 0.803 + 2.197 * 0.2 = 1.2424.
  ComputeHighPassBiquad(out[0], sampleRate, t.headBumpFrequency, x + (3.0 - x) * headBump / 10.0);
  for (unsigned k = 0; k < 5; ++k)
    ComputePeakingBiquad(out[1 + k], sampleRate, t.peaks[k][0], t.peaks[k][1], t.peaks[k][2]);
  ComputeHighShelfBiquad(out[6], sampleRate, t.playbackShelf[0], t.playbackShelf[1], t.playbackShelf[2]);
}

BiquadCoeffs HighFrequencySection(double oversampledRate, unsigned speed, double attenuation) {
  const SpeedTable& t = SpeedOf(speed);
  BiquadCoeffs c;
  // Attenuation 0 gives 6, the default 6 gives 2.4 and 10 gives 0. The shelf frequency of 25483 Hz
  // lies above half of a 44.1 or 48 kHz rate, so the design needs the oversampled rate.
  ComputeHighShelfBiquad(c, oversampledRate, t.hfShelfFrequency, 6.0 - 0.6 * attenuation, t.hfShelfSlope);
  return c;
}

void ResponseMagnitudes(const ResponseSettings& settings, float sampleRate, const float* frequencies, float* out,
                        size_t count) {
  // The designs divide by the rate: for one that is no audio rate there is
  // no response to give.
  if (!Util::isValidSampleRate(sampleRate)) {
    std::fill(out, out + count, 0.0f);
    return;
  }
  const float bias = settings.bias;
  // Negative bias counts half, as in the bias callback; the two have to change together or the
  // curve no longer matches the audio.
  const float effectiveBias = bias < 0.0f ? bias * 0.5f : bias;
  BiquadCoeffs record[2], playback[7];
  RecordSections(sampleRate, settings.speed, effectiveBias, record);
  PlaybackSections(sampleRate, settings.speed, settings.headBump, playback);
  const double oversampledRate = double(sampleRate * float(Tape::kOversampling));
  const BiquadCoeffs shelf = HighFrequencySection(oversampledRate, settings.speed, settings.highFrequencyAttenuation);
  const double pole = DCBlocker::DesignPole(sampleRate);

  // A quiet signal meets the saturation curve at the harmonics offset, where
  // its slope is 1 - |v| / L; the compensation divides by the saturated drive
  // over the bias gain.
  const double level = 7.72f - 6.72f * std::fabs(effectiveBias) / 10.0f;
  const double offset = std::fabs(double(settings.evenHarmonics) * 0.02);
  // Beyond the level the curve is flat, hence the zero. Even harmonics at 10 give an offset of 0.2
  // and, with a level of 7.72, a slope of about 0.974.
  const double slope = offset < level ? 1.0 - offset / level : 0.0;
  const double drive = std::pow(10.0, double(settings.inputDrive) / 20.0);
  double gain = drive * slope;
  if (settings.autoGainCompensation) {
    // Maps levels of 1 to 7.72 onto 4 to 20, the same mapping as D in ProcessDSP.
    const double compensationLevel = (level - 1.0) / 6.72 * 16.0 + 4.0;
    const double biasGain = std::pow(10.0, (double(bias) / 10.0) / 20.0);
    // At the default settings a drive of 1 saturates to 1 - 1/40 = 0.975, so the gain becomes
    // about 1.026. The small constants keep both divisors off zero.
    gain /= Saturate(float(drive), float(compensationLevel)) / (biasGain + 1e-9) + 1e-9;
  }
  for (size_t i = 0; i < count; ++i) {
    const double w = 2.0 * M_PI * double(frequencies[i]) / double(sampleRate);
    // The shelf runs at four times the rate, where the same frequency covers a quarter of the
    // angle.
    double m = gain * SectionMagnitude(shelf, w * double(sampleRate) / oversampledRate);
    for (const BiquadCoeffs& c : record) m *= SectionMagnitude(c, w);
    for (const BiquadCoeffs& c : playback) m *= SectionMagnitude(c, w);
    // ((1 + g) / 2) (1 - z^-1) / (1 - g z^-1)
    const std::complex<double> z1 = std::polar(1.0, -w);
    m *= (1.0 + pole) / 2.0 * std::abs(1.0 - z1) / std::abs(1.0 - pole * z1);
    out[i] = float(m);
  }
}

// Branch-free SaturateSigned: the magnitude saturated, the sign put back,
// zero for a zero input (of either sign), as the scalar form gives.
TAVRO_SIMD_KERNEL void SaturateRows(float* const* rows, unsigned channels, unsigned count, float shift, float level,
                                    float offset) {
  using Simd::Float8;
  const float twice = 2.0f * level, half = 0.5f * level;
  for (unsigned c = 0; c < channels; ++c) {
    float* x = rows[c];
    unsigned n = 0;
    for (; n + Simd::kFloatLanes <= count; n += Simd::kFloatLanes) {
      const Float8 u = Simd::Load(x + n) + shift;
      const Float8 zero = {};
      const Float8 g = u < zero ? -u : u;
      // Both sides of the choice are computed for all lanes, so the parabola is also evaluated
      // beyond the level, where its result is dropped.
      const Float8 s = g <= level ? g - g * g / twice : zero + half;
      const Float8 r = u < zero ? -s : (u > zero ? s : zero);
      Simd::Store(x + n, r - offset);
    }
    for (; n < count; ++n) x[n] = SaturateSigned(x[n] + shift, level) - offset;
  }
}

struct Tape::State {
  State(unsigned channels, unsigned maxBlock)
      : oversampler(channels, kOversampling, maxBlock, OversamplingPair::FilterSettings{10, 80.0f},
                    OversamplingPair::FilterSettings{10, 80.0f}) {}
  OversamplingPair oversampler;
  float sampleRate = 44100.0f, oversampledRate = 176400.0f;
  // Biquad cascades over every channel, double-precision states; the
  // coefficient lists are their designs, kept to load them in one go.
  std::unique_ptr<IIRFilter> recordFilters, playbackFilters, highFrequencyFilter;
  std::vector<double> recordDesign, playbackDesign, highFrequencyDesign;
  std::unique_ptr<PhaseRotator> phaseRotator;
  std::unique_ptr<DCBlocker> dcBlocker;
  float driveGain = 1.0f;
  RunningHann<float> driveSmoother;
  uint32_t driveHalfLength = 0;
  // Ring of past drive gains, as long as the oversampler's latency, so that the compensation
  // divides each frame by the drive that frame was given.
  std::vector<float> driveDelay;
  unsigned driveIndex = 0;
  Smoothed harmonicsOffset, saturationLevel, compensationLevel, biasGain;
  // Bias with its negative half scaled by 0.5; DesignRecord works from this and not from bias.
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
  s.recordFilters.reset(new IIRFilter(2, nullptr, 2, channels));
  s.playbackFilters.reset(new IIRFilter(2, nullptr, 7, channels));
  s.highFrequencyFilter.reset(new IIRFilter(2, nullptr, 1, channels));
  s.recordDesign.assign(2 * 6, 0.0);
  s.playbackDesign.assign(7 * 6, 0.0);
  s.highFrequencyDesign.assign(1 * 6, 0.0);
  s.driveHalfLength = RoundHalfAway(0.05 * sampleRate);
  s.driveSmoother.Init(s.driveHalfLength, 1.0f);
  // A drive held still is the usual case: its smoothed values are played back.
  s.driveSmoother.EnableConstantReplay();
  s.phaseRotator.reset(new PhaseRotator(host, sampleRate, config));
  AttachElement(s.phaseRotator.get());
  s.phaseRotator->SetFloatParam(kDSPThread, PhaseRotator::kLatencyParam, 100.0f);
  s.dcBlocker.reset(new DCBlocker(int(channels), 0, nullptr, sampleRate, 0.0f));
  // These two advance once per oversampled sample and the next two once per frame, so each pair is
  // timed by its own rate.
  for (Smoothed* v : {&s.harmonicsOffset, &s.saturationLevel}) v->SetTime(0.005, double(s.oversampledRate));
  for (Smoothed* v : {&s.compensationLevel, &s.biasGain}) v->SetTime(0.005, double(sampleRate));

  registerFloatParam(kBias, String("Bias"), value_range<float>(-10.0f, 10.0f), 0.0f, &s.bias, [this](float v) {
    State& st = *state_;
    // A tenth of the bias taken as decibels: 10 gives 1 dB, a gain of about 1.122.
    st.biasGain.Set(float(std::pow(10.0, (double(v) / 10.0) / 20.0)));
    // Has to be set before DesignRecord is called below, which designs from it.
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
                       // With no audio processed since the reset there is no old gain to glide
                       // from, so the smoother starts at the new one. Later changes reach it
                       // through the driveGain that ProcessDSP feeds in.
                       if (st.notProcessedSinceReset) st.driveSmoother.Init(st.driveHalfLength, st.driveGain);
                     })
      .SetUnits(String("dB"));
  registerBoolParam(kAutoGainCompensation, String("Auto Gain Compensation"), true, &s.autoGainCompensation);
  // Starts at 1, the gain of 0 dB. The ring is empty if the oversampler has no latency, and
  // ProcessDSP then skips it.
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
  // A filter number above 1 selects the high-frequency filter. The section must be below the
  // chain's count, which is 2, 7 or 1 in that order.
  const IIRFilter& chain =
      filter == 0 ? *s.recordFilters : (filter == 1 ? *s.playbackFilters : *s.highFrequencyFilter);
  std::vector<double> sections(size_t(chain.Sections()) * 6);
  chain.GetCoefficients(sections);
  const double* at = sections.data() + 6 * size_t(section);
  const double taken[5] = {at[0], at[1], at[2], at[4], at[5]};
  std::copy(taken, taken + 5, out);
}

void Tape::DesignRecord() {
  State& s = *state_;
  BiquadCoeffs sections[2];
  RecordSections(s.sampleRate, s.tapeSpeed, s.effectiveBias, sections);
  for (unsigned k = 0; k < 2; ++k) PutSection(s.recordDesign, k, sections[k]);
  s.recordFilters->SetCoefficients(s.recordDesign.data(), true);
}

void Tape::DesignPlayback() {
  State& s = *state_;
  BiquadCoeffs sections[7];
  PlaybackSections(s.sampleRate, s.tapeSpeed, s.headBump, sections);
  for (unsigned k = 0; k < 7; ++k) PutSection(s.playbackDesign, k, sections[k]);
  s.playbackFilters->SetCoefficients(s.playbackDesign.data(), true);
}

void Tape::DesignHighFrequency() {
  State& s = *state_;
  PutSection(s.highFrequencyDesign, 0, HighFrequencySection(s.oversampledRate, s.tapeSpeed, s.hfAttenuation));
  s.highFrequencyFilter->SetCoefficients(s.highFrequencyDesign.data(), true);
}

unsigned Tape::ComputeLatency(ElementThreadID thread) {
  // A stage with a delay of its own that joins the path has to be counted here and in
  // ComputeMaxLatency.
  return state_->oversampler.GetLatency().latency + state_->phaseRotator->GetLatency(thread);
}

unsigned Tape::ComputeMaxLatency() {
  return state_->oversampler.GetLatency().latency + state_->phaseRotator->GetMaxLatency();
}

unsigned Tape::GetExtraPoolMemorySize() {
  const unsigned M = GetMaxBlockSize();
  // The last two terms equal what ProcessDSP takes for a full block and must follow its layout.
  // With M = 512 and two channels they come to 16400 + 2048 = 18448 bytes, out of 34832 in all.
  return M * 4 * 8 + (M * 4 * 4 + 8) * GetNumChannels() + M * 4;
}

void Tape::ResetDSP() {
  State& s = *state_;
  s.phaseRotator->Reset();
  s.oversampler.Reset();
  // Restarts at the present gain, so a drive changed just before the reset does not glide in
  // afterwards.
  s.driveSmoother.Init(s.driveHalfLength, s.driveGain);
  s.notProcessedSinceReset = true;
  for (Smoothed* v : {&s.harmonicsOffset, &s.saturationLevel, &s.compensationLevel, &s.biasGain}) v->Snap();
  std::fill(s.driveDelay.begin(), s.driveDelay.end(), 1.0f);
  s.driveIndex = 0;
  s.dcBlocker->Reset();
  s.recordFilters->Reset();
  s.playbackFilters->Reset();
  s.highFrequencyFilter->Reset();
}

void Tape::ProcessDSP(unsigned frames, float** channels) {
  State& s = *state_;
  s.notProcessedSinceReset = false;
  for (Smoothed* v : {&s.harmonicsOffset, &s.saturationLevel, &s.compensationLevel, &s.biasGain}) v->jump = false;
  if (frames == 0) return;
  const unsigned numChannels = s.channels;
  const unsigned n4 = frames * kOversampling;
  // One allocation holds the row pointers at 8 bytes each, then every channel's oversampled
  // samples, then one drive value per frame.
  const unsigned bytes = (n4 * 4 + 8) * numChannels + frames * 4;
  ElementHost* host = GetHost();
  uint8_t* memory = static_cast<uint8_t*>(host ? host->Allocate(bytes) : ::operator new(bytes));
  float** rows = reinterpret_cast<float**>(memory);
  float* data = reinterpret_cast<float*>(memory + 8 * numChannels);
  for (unsigned c = 0; c < numChannels; ++c) rows[c] = data + size_t(c) * n4;
  float* delayedDrive = data + size_t(numChannels) * n4;

  // Drive, then its delayed copy for the compensation in its place.
  std::fill(delayedDrive, delayedDrive + frames, s.driveGain);
  s.driveSmoother.ProcessBlock(delayedDrive, delayedDrive, frames);
  for (unsigned c = 0; c < numChannels; ++c) {
    float* x = channels[c];
    for (unsigned n = 0; n < frames; ++n) x[n] *= delayedDrive[n];
  }
  const size_t delayLength = s.driveDelay.size();
  if (delayLength > 0) {
    // Swapped with the ring in runs up to its end.
    float* line = s.driveDelay.data();
    size_t at = s.driveIndex;
    for (unsigned n = 0; n < frames;) {
      const size_t run = std::min(size_t(frames - n), delayLength - at);
      // After the swaps the buffer holds the gains of delayLength frames ago and the ring the
      // newest. With a latency of 5 and 8 frames from index 0, a run of 5 fetches the old gains,
      // the ring wraps, and a run of 3 fetches the first three new ones, leaving the index at 3.
      // This also happens with compensation off, so the history is current when it is switched on.
      std::swap_ranges(delayedDrive + n, delayedDrive + n + run, line + at);
      n += unsigned(run);
      at += run;
      if (at == delayLength) at = 0;
    }
    s.driveIndex = unsigned(at);
  }
  s.recordFilters->ProcessChannels(frames, channels, channels);

  s.oversampler.Upsample(frames, channels, rows);
  if (s.harmonicsOffset.current == s.harmonicsOffset.target && s.saturationLevel.current == s.saturationLevel.target) {
    // Settled: the same offset and level for every sample of the block.
    const float v = s.harmonicsOffset.Advance();
    const float L = s.saturationLevel.Advance();
    // Subtracting the saturated offset brings silence back to zero. The shift makes the curve
    // treat the two signs differently, which creates the even harmonics.
    SaturateRows(rows, numChannels, n4, v, L, SaturateSigned(v, L));
  } else {
    // Samples outside, channels inside: the glides advance once per sample and all channels share
    // their values.
    for (unsigned n = 0; n < n4; ++n) {
    const float v = s.harmonicsOffset.Advance();
    const float L = s.saturationLevel.Advance();
    const float offset = SaturateSigned(v, L);
    for (unsigned c = 0; c < numChannels; ++c) rows[c][n] = SaturateSigned(rows[c][n] + v, L) - offset;
    }
  }
  s.highFrequencyFilter->ProcessChannels(n4, rows, rows);
  s.oversampler.Downsample(n4, rows, channels);

  // The offset is cancelled for silence only; with a signal the lopsided curve shifts the mean,
  // which is dealt with here.
  s.dcBlocker->Process(frames, channels);

  if (s.autoGainCompensation) {
    // The divisor per frame, in place of the delayed drive; a frame with the
    // previous frame's level, bias and drive reuses its divisor.
    float* divisor = delayedDrive;
    // NAN equals nothing, so the first frame computes its divisor.
    float lastW = NAN, lastK = 1.0f;
    if (s.compensationLevel.current == s.compensationLevel.target && s.biasGain.current == s.biasGain.target) {
      // Settled: every frame's level and bias gain are the same, so only
      // the drive can change the divisor.
      const float P = s.compensationLevel.Advance();
      const float b = s.biasGain.Advance();
      const float D = (P - 1.0f) / 6.72f * 16.0f + 4.0f;
      const float bias = b + 1e-9f;
      for (unsigned n = 0; n < frames; ++n) {
        // Has to be read before divisor[n] is written, since both name the same memory.
        const float w = delayedDrive[n];
        if (!(w == lastW)) {
          // At a level of 7.72 D is 20, so with no bias a drive of 2 gives 2 - 4/40 = 1.9, and one
          // of 31.6, beyond D, gives 10.
          lastK = SaturateSigned(w, D) / bias + 1e-9f;
          lastW = w;
        }
        divisor[n] = lastK;
      }
    } else {
      float lastP = NAN, lastB = NAN;
      for (unsigned n = 0; n < frames; ++n) {
        const float P = s.compensationLevel.Advance();
        const float b = s.biasGain.Advance();
        const float w = delayedDrive[n];
        if (!(P == lastP && b == lastB && w == lastW)) {
          const float D = (P - 1.0f) / 6.72f * 16.0f + 4.0f;
          lastK = SaturateSigned(w, D) / (b + 1e-9f) + 1e-9f;
          lastP = P;
          lastB = b;
          lastW = w;
        }
        divisor[n] = lastK;
      }
    }
    for (unsigned c = 0; c < numChannels; ++c) {
      float* x = channels[c];
      for (unsigned n = 0; n < frames; ++n) x[n] /= divisor[n];
    }
  }
  s.playbackFilters->ProcessChannels(frames, channels, channels);
  s.phaseRotator->Process(frames, channels);

  // The same test as at the allocation, so the memory goes back to where it came from.
  if (host)
    host->Free(memory, bytes);
  else
    ::operator delete(memory);
}

}  // namespace Tape
}  // namespace Shared
}  // namespace DSP
