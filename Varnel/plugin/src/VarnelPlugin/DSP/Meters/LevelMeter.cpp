/*
 * Measures peak, RMS, K-weighted loudness and Leq of the audio passing through, for one selected
 * stream at a time. ProcessDSP cuts a block into slices, MeasureSlice filters and accumulates
 * them, EndChunk turns each full chunk into ballistic values, and Publish offers the block's
 * results to two delegates. Powers are kept as mean squares and become amplitudes when they are
 * read out. Each stream has a bit per reader, set when values change and cleared by FillReadouts,
 * so a LevelMeterCommand copies just what is new to it. UI resets travel as commands, so the
 * values are changed on the processing side.
 */
#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/LevelMeter.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "TsBase/Util/CheckedMath.h"

#include "TsBase/Util/OneWriterCounter.h"
#include "dsp/meters/LevelMeter.h"
#include "dsp/meters/LevelMeterShared.h"

namespace Ormelin {

::DSP::ChannelConfig ChannelConfigForLayoutCode(unsigned code) {
  // Codes below 7 go through the table because the configurations have gaps: code 2 gives 3 and
  // code 6 gives 9. From 7 on the offset is constant, so 7 gives 11 and 28 gives 32.
  static const ::DSP::ChannelConfig kNamed[7] = {0, 1, 3, 4, 5, 6, 9};
  if (code < 7) return kNamed[code];
  if (code <= 28) return code + 4;
  return ::DSP::kChannelConfigInvalid;
}

namespace DSP {
namespace Meter {
namespace Level {

namespace {

using ::DSP::Meter::Level::LoudnessMeasure;

// Decaying values at or below this become exactly zero, which ends a decay that would otherwise
// creep through ever smaller numbers.
constexpr float kFloor = 1e-12f;
constexpr float kOverLevel = 0.9048374f;  // exp(-0.1), about -0.87 dBFS
// Scales an RMS so that a full-scale sine reads 1: its mean square is 0.5, the root 0.7071, and
// times 1.4142 that is 1.
constexpr float kSqrt2 = 1.4142135f;
constexpr unsigned kGatedEvery = 16;  // chunks between gated recomputations
// Upper limit for one measuring pass; the work buffers are sized from it, not from the host's
// block.
constexpr unsigned kSliceFrames = 1024;
// Gating histograms: 2048 bins of 0.05 dB above -70 LUFS.
constexpr unsigned kHistogramBins = 2048;
// 2048 bins at 20 per dB span 102.4 dB, so the histogram reaches from -70 to +32.4 LUFS.
constexpr unsigned kBinsPerDB = 20;

using ::DSP::Meter::Level::kHoldLabels;
using ::DSP::Meter::Level::kHoldMs;
using ::DSP::Meter::Level::kKSystemDB;
using ::DSP::Meter::Level::kKSystemLabels;
using ::DSP::Meter::Level::kLeqLabels;
using ::DSP::Meter::Level::kLUFSScaleLabels;
using ::DSP::Meter::Level::kReadoutLabels;
using ::DSP::Meter::Level::kRMSTimeLabels;
using ::DSP::Meter::Level::kRMSTimeMs;
using ::DSP::Meter::Level::kScaleLabels;
using ::DSP::Meter::Level::kSourceLabels;
using ::DSP::Meter::Level::kTargetTypeLabels;
using ::DSP::Meter::Level::SizeChannelBuffers;

// Halves go away from zero on both sides: 2.5 gives 3 and -2.5 gives -3.
long RoundHalfAway(double v) { return v < 0 ? -long(std::floor(-v + 0.5)) : long(std::floor(v + 0.5)); }

// Channel weights of the loudness sum by layout: mono, stereo, LRC, quad,
// 5.0 and 5.1 (the low-frequency channel left out); every other layout
// reads no loudness.
std::vector<float> LoudnessWeights(::DSP::ChannelConfig config, unsigned channels) {
  std::vector<float> w(channels, 0.0f);
  switch (config) {
    case 0:
    case 1:
    case 3:
      std::fill(w.begin(), w.end(), 1.0f);
      break;
    case 4:
      w = {1.0f, 1.0f, 1.41f, 1.41f};
      break;
    case 5:
      w = {1.0f, 1.0f, 1.0f, 1.41f, 1.41f};
      break;
    case 6:
      w = {1.0f, 1.0f, 1.0f, 0.0f, 1.41f, 1.41f};
      break;
    default:
      break;
  }
  // The lists above replace the vector with their own length; this brings it back to the element's
  // channel count, with 0 for any channel added.
  w.resize(channels, 0.0f);
  return w;
}

// Writes b0, b1, b2, a0, a1, a2 with everything divided by a0, so the fourth value is exactly 1.
// a0 must not be zero.
void Normalised(const ::DSP::BiquadCoeffs& k, double* c) {
  c[0] = k.b0 / k.a0;
  c[1] = k.b1 / k.a0;
  c[2] = k.b2 / k.a0;
  c[3] = 1.0;
  c[4] = k.a1 / k.a0;
  c[5] = k.a2 / k.a0;
}

// A reset of the element's values, run on the processing side.
class ResetCommand : public ::DSP::DSPCommand {
 public:
  // kAll ignores the stream and channel numbers.
  enum Kind { kChannel, kAll, kClip };
  ResetCommand(Level* element, Kind kind, unsigned stream, unsigned channel, bool markPending)
      : element_(element), kind_(kind), stream_(stream), channel_(channel), markPending_(markPending) {}
  bool ExecuteDSP() noexcept override {
    switch (kind_) {
      case kChannel:
        element_->ApplyResetChannel(stream_, channel_, markPending_);
        break;
      case kAll:
        element_->ApplyResetAll(markPending_);
        break;
      case kClip:
        element_->ApplyResetClipIndicator(stream_, channel_);
        break;
    }
    return false;
  }
  bool ExecuteUI() override { return false; }

 private:
  // Not owned: the element has to be alive when the command runs.
  Level* element_;
  Kind kind_;
  unsigned stream_, channel_;
  bool markPending_;
};

}  // namespace

// Allocates the buffers and filters up front, so measuring has no need to. The slice is at least 1
// frame, since a slice of 0 would keep ProcessDSP's loop from advancing, and reader slots stop at
// 32 because each one is a bit in a 32-bit mask.
Level::Level(::DSP::ElementHost* host, ::DSP::ChannelConfig config, const String& name, unsigned streamCount,
             bool settingsInPreferences, float sampleRate, float loudnessTargetDefault, unsigned readerSlots,
             bool /*lightMode*/, checked_value<bool> detectIntersamplePeaks, checked_value<bool> enableRMS,
             checked_value<bool> enablePeak, checked_value<bool> enableLUFS)
    : ElementDispatcher(host, name, config, 0, 0, sampleRate, 1),
      numChannels_(GetNumChannels()),
      slice_(std::max(1u, std::min(GetMaxBlockSize(), kSliceFrames))),
      sampleRate_(sampleRate),
      readerSlots_(std::min(readerSlots, 32u)) {
  loudnessDelegate_.reset(new MeterResultDelegate<LevelMeterMess>(this, String("LevelMeter Loudness")));
  surroundDelegate_.reset(new MeterResultDelegate<SurroundMeterMess>(this, String("LevelMeter Surround Level")));
  RegisterParams(settingsInPreferences, loudnessTargetDefault, detectIntersamplePeaks, enableRMS, enablePeak,
                 enableLUFS);

  weights_ = LoudnessWeights(config, numChannels_);
  // ProcessDSP leaves early on the same condition. The two must stay in step, because MeasureSlice
  // uses the filters and buffers that exist just when this is true.
  const bool measures = numChannels_ > 0 && numChannels_ <= kMaxMeasuredChannels;
  ::DSP::BiquadCoeffs k1, k2;
  ::DSP::KWeightingShelf(k1, sampleRate);
  ::DSP::KWeightingHighPass(k2, sampleRate);
  double c1[6], c2[6];
  Normalised(k1, c1);
  Normalised(k2, c2);
  if (measures) {
    leqCoefficientsA_ = ::DSP::Meter::Level::DesignLeqWeighting(false, sampleRate);
    leqCoefficientsM_ = ::DSP::Meter::Level::DesignLeqWeighting(true, sampleRate);
  }
  // Window lengths of 0.3 s and 2 s in samples: 14400 and 96000 at 48 kHz. They are at least 1
  // because EndChunk divides by them.
  leqFastLength_ = unsigned(std::max(1L, RoundHalfAway(sampleRate * 0.3f)));
  leqSlowLength_ = unsigned(std::max(1L, RoundHalfAway(sampleRate * 2.0f)));
  // Counted in chunks rather than samples, as the smoothers are stepped once per chunk.
  const int32_t fastHalf = int32_t(RoundHalfAway(sampleRate * 0.07f / float(kChunk)));
  const int32_t slowHalf = int32_t(RoundHalfAway(sampleRate * 0.7f / float(kChunk)));

  for (unsigned i = 0; i < streamCount; ++i) {
    std::unique_ptr<Stream> s(new Stream);
    // All bits set, so each reader's first call to FillReadouts delivers values.
    s->readerBits = AllReaderBits();
    s->channels.resize(numChannels_);
    // Placeholder timing; OnRMSTime below sets the real one.
    s->rms.Init(numChannels_, 1.0f, 1.0f, 0.0f);
    if (measures) {
      s->oversampler.SetChannels(int(numChannels_), int(std::lround(sampleRate)), int(slice_));
      s->oversampler.Design(int(kOversampling), 1, 216, 4.0f);
      s->kStage1.reset(new ::DSP::IIRFilter(2, c1, 1, numChannels_));
      s->kStage2.reset(new ::DSP::IIRFilter(2, c2, 1, numChannels_));
      s->leqA.reset(new ::DSP::IIRFilter(12, leqCoefficientsA_.data(), 1, numChannels_));
      s->leqM.reset(new ::DSP::IIRFilter(12, leqCoefficientsM_.data(), 1, numChannels_));
      // slice_ is the most frames MeasureSlice hands to a filter in one call.
      for (::DSP::IIRFilter* f : {s->kStage1.get(), s->kStage2.get(), s->leqA.get(), s->leqM.get()})
        f->ReserveScratch(slice_);
      s->loudness.reset(new LoudnessMeasure(numChannels_, sampleRate, weights_, kHistogramBins, kBinsPerDB));
      s->leqFastSums.Init(numChannels_, leqFastLength_, 0.0, 0.999);
      s->leqSlowSums.Init(numChannels_, leqSlowLength_, 0.0, 0.999);
      s->leqFastSmoother.Configure(1, fastHalf, 0.0);
      s->leqSlowSmoother.Configure(1, slowHalf, 0.0);
    }
    streams_.push_back(std::move(s));
  }

  if (measures) {
    // One set of work buffers serves all streams: a slice is measured for a single stream and its
    // buffers are used up before the next slice begins.
    SizeChannelBuffers(midSide_, midSidePtrs_, numChannels_, slice_);
    SizeChannelBuffers(weighted_, weightedPtrs_, numChannels_, slice_);
    SizeChannelBuffers(leqWeighted_, leqWeightedPtrs_, numChannels_, slice_);
    SizeChannelBuffers(oversampled_, oversampledPtrs_, numChannels_, slice_ * kOversampling);
    SizeChannelBuffers(finite_, finitePtrs_, numChannels_, slice_);
  }
  slicePtrs_.assign(numChannels_, nullptr);
  // The "over" light stays on for 0.2 s, expressed in chunks.
  overHoldChunks_ = uint32_t(RoundHalfAway(sampleRate * 0.2 / kChunk));

  // The derived fields of the defaults.
  kFactor_ = std::pow(10.0f, kKSystemDB[std::min(kSystem_, 2u)] / 20.0f);
  // Must follow the loop that builds the streams, because it also sets the averaging coefficient
  // in each of them.
  OnRMSTime(rmsTime_);
  OnPeakHoldTime(peakHoldTime_);
  OnTarget();

  finishParamRegistration();
}

Level::~Level() = default;

void Level::RegisterParams(bool inPreferences, float targetDefault, checked_value<bool> isp, checked_value<bool> rms,
                           checked_value<bool> peak, checked_value<bool> lufs) {
  // Chooses where the settings are saved. The automation output switch below does not follow it
  // and is saved to the config in both cases.
  const int mode = inPreferences ? ::DSP::ParamAttributes::kSaveToConfig : ::DSP::ParamAttributes::kSaveWithState;
  // Turning a measurement on or off clears all streams, so values gathered under the old setting
  // do not mix with new ones.
  auto full = [this](bool) { OnFullResetSwitch(); };
  auto fullEnum = [this](unsigned) { OnFullResetSwitch(); };
  // An override that was not given counts as true.
  auto orTrue = [](const checked_value<bool>& v) { return v.valid() ? v.get() : true; };

  registerBoolParam(kEnable, String("Enable"), true, &enable_, [this](bool on) {
    if (!on) ResetDSP();
  }).SetSerializeMode(mode);
  registerBoolParam(kShowPeakHold, String("Show Peak Hold"), true, &showPeakHold_).SetSerializeMode(mode);
  registerBoolParam(kDetectIntersamplePeaks, String("Detect Intersample Peaks"), orTrue(isp), &detectISP_)
      .SetSerializeMode(mode);
  registerBoolParam(kEnableRMS, String("Enable RMS"), orTrue(rms), &enableRMS_, full).SetSerializeMode(mode);
  registerBoolParam(kEnablePeak, String("Enable Peak"), orTrue(peak), &enablePeak_, full).SetSerializeMode(mode);
  registerBoolParam(kEnableLUFS, String("Enable LUFS"), orTrue(lufs), &enableLUFS_, full).SetSerializeMode(mode);
  registerBoolParam(kEnableLeq, String("Enable Leq"), false, &enableLeq_, full).SetSerializeMode(mode);
  registerBoolParam(kEnableLUFSGate, String("Enable LUFS gate"), true, &gate_, full).SetSerializeMode(mode);
  registerBoolParam(kLoudnessOverflow, String("Loudness Overflow"), false, &overflow_).SetSerializeMode(mode);
  registerBoolParam(kEnableLoudnessAutomationOutput, String("Enable Loudness Automation Output"), false,
                    &automationOutput_)
      .SetSerializeMode(::DSP::ParamAttributes::kSaveToConfig);
  registerEnumParam(kPeakRMSScaleType, String("Peak/RMS Scale Type"), value_range<unsigned>(0, 1), 1, kScaleLabels,
                    &peakRMSScale_)
      .SetSerializeMode(mode);
  registerEnumParam(kKSystemScaleType, String("K-System Scale Type"), value_range<unsigned>(0, 2), 1, kKSystemLabels,
                    &kSystem_, [this](unsigned v) { OnKSystem(v); })
      .SetSerializeMode(mode);
  registerEnumParam(kLUFSScaleType, String("LUFS Scale Type"), value_range<unsigned>(0, 4), 1, kLUFSScaleLabels,
                    &lufsScale_)
      .SetSerializeMode(mode);
  // A change of source gives the same channel slots another signal, so the old holds and maxima
  // are cleared.
  registerEnumParam(kMeterSource, String("Meter Source"), value_range<unsigned>(0, 1), 0, kSourceLabels, &meterSource_,
                    fullEnum)
      .SetSerializeMode(mode);
  registerEnumParam(kRMSTime, String("RMS Time"), value_range<unsigned>(0, 6), 2, kRMSTimeLabels, &rmsTime_,
                    [this](unsigned v) { OnRMSTime(v); })
      .SetSerializeMode(mode);
  registerEnumParam(kPeakHoldTime, String("Peak Hold Time"), value_range<unsigned>(0, 5), 3, kHoldLabels,
                    &peakHoldTime_, [this](unsigned v) { OnPeakHoldTime(v); })
      .SetSerializeMode(mode);
  registerEnumParam(kReadoutType, String("Readout Type"), value_range<unsigned>(0, 1), 0, kReadoutLabels, &readoutType_)
      .SetSerializeMode(mode);
  registerEnumParam(kLeqWeightingFilter, String("Leq Weighting Filter"), value_range<unsigned>(0, 1), 0, kLeqLabels,
                    &leqWeighting_)
      .SetSerializeMode(mode);
  registerEnumParam(kLUFSTargetType, String("LUFS Target Type"), value_range<unsigned>(0, 1), 0, kTargetTypeLabels,
                    &targetType_, [this](unsigned) { OnTarget(); })
      .SetSerializeMode(mode);
  registerFloatParam(kIntegratedLoudnessValue, String("Integrated Loudness Value"), value_range<float>(-180, 0), 0,
                     &integratedValue_)
      .SetSerializeMode(mode);
  registerFloatParam(kPeakTarget, String("Peak Target"), value_range<float>(-20, 0), 0, &peakTarget_)
      .SetSerializeMode(mode);
  registerFloatParam(kLoudnessTarget, String("Loudness Target"), value_range<float>(-46, 0), targetDefault,
                     &loudnessTarget_, [this](float) { OnTarget(); })
      .SetSerializeMode(mode);
}

void Level::OnFullResetSwitch() { ResetStreams(true); }

void Level::OnKSystem(unsigned value) {
  // Turns a level offset into a gain: an offset of 20 dB gives 10. The index is limited to the
  // three table entries.
  kFactor_ = std::pow(10.0f, kKSystemDB[std::min(value, 2u)] / 20.0f);
  ResetStreams(true);
}

void Level::OnRMSTime(unsigned value) {
  // T is the integration time in seconds, and half of it is the time constant. For 600 ms at 48
  // kHz that is 14400 samples, after which a power has fallen to 1/e, about -4.3 dB.
  const double T = kRMSTimeMs[std::min(value, 6u)] * 0.001;
  const double u = 1.0 - std::exp(-1.0 / (double(sampleRate_) * T * 0.5));
  // Raised to kChunk because EndChunk applies the decay once per chunk, not once per sample.
  rmsDecay_ = float(std::pow(1.0 - u, double(kChunk)));
  // The square root makes an amplitude fall by as many dB per second as the power does with
  // rmsDecay_.
  peakDecay_ = float(std::pow(std::sqrt(1.0 - u), double(kChunk)));
  // Processing side (or the constructor): the vectors keep their size.
  for (auto& s : streams_)
    for (auto& e : s->rms) {
      e.Init(float(T * 0.5), sampleRate_, 0.0f);
    }
}

void Level::OnPeakHoldTime(unsigned value) {
  const double samples = double(RoundHalfAway(double(sampleRate_) * kHoldMs[std::min(value, 5u)] * 0.001));
  // A result of 0 makes the holds endless, since EndChunk lets them expire just when the count is
  // not 0.
  holdChunks_ = uint32_t(RoundHalfAway(samples / kChunk));
}

void Level::OnTarget() {
  // With target type 1 and a target of -23, the factor is 10^(23/20), about 14.1, which lifts a
  // signal at the target to 1. Any other type leaves it at 1.
  targetFactor_ = targetType_ == 1 ? std::pow(10.0f, -loudnessTarget_ / 20.0f) : 1.0f;
}

// Shifting a 32-bit value by 32 is undefined, so 32 slots are handled apart. Three slots give 7,
// the lowest three bits.
uint32_t Level::AllReaderBits() const { return readerSlots_ >= 32 ? 0xFFFFFFFFu : ((1u << readerSlots_) - 1u); }

bool Level::IsMeasuring() {
  ::DSP::ElementHost* host = GetHost();
  return enable_ && host && host->IsMeteringEnabled();
}

void Level::SelectStream(unsigned index) {
  if (index < streams_.size()) current_ = index;
}

void Level::MarkResetPending(unsigned stream) {
  // Only leaves a mark; the reset itself happens in the next block ProcessDSP measures for this
  // stream.
  if (stream < streams_.size()) streams_[stream]->resetPending.store(true, std::memory_order_relaxed);
}

unsigned Level::ComputeLatency(::DSP::ElementThreadID) {
  const unsigned fixed = GetFixedBlockSize();
  // A fixed block of 512 samples gives 511; without a fixed block the latency is 0.
  return fixed ? fixed - 1 : 0;
}

uint64_t Level::GetChunkCount(unsigned stream) const {
  // Relaxed order is enough for a lone number; it promises nothing about the other values of the
  // stream.
  return stream < streams_.size() ? streams_[stream]->chunks.load(std::memory_order_relaxed) : 0;
}

uint64_t Level::GetTotalSamples(unsigned stream) const {
  return stream < streams_.size() ? streams_[stream]->totalSamples.load(std::memory_order_relaxed) : 0;
}

// ---- Resets ----

void Level::ResetStream(Stream& s, bool full) {
  // The oversampler's history is not cleared here, so its next outputs may still carry audio from
  // before the reset. MeasureSlice blanks this many of them.
  s.unmeasuredOutputs = unsigned(std::max(s.oversampler.latency, 0));
  for (Channel& ch : s.channels) {
    ch.rms = ch.peak = ch.peakHold = ch.rmsHold = ch.chunkPeak = 0;
    ch.peakHoldCounter = ch.rmsHoldCounter = ch.overHoldCounter = 0;
    // Maxima and clip marks survive a partial reset and go in a full one.
    if (full) {
      ch.maxPeak = 0;
      ch.clipCount = 0;
      ch.clip = false;
    }
  }
  s.rangeLow = s.rangeHigh = -400;
  s.momentary = s.shortTerm = s.integrated = s.momentaryHold = 0;
  s.momentaryHoldCounter = 0;
  if (full) s.momentaryMax = s.shortTermMax = s.integratedMax = 0;
  for (auto& e : s.rms) e.Reset();
  // These are null when the element has too many channels to measure, or none.
  for (::DSP::IIRFilter* f : {s.kStage1.get(), s.kStage2.get(), s.leqA.get(), s.leqM.get()})
    if (f) f->Reset();
  if (s.loudness) s.loudness->Reset();
  for (auto& r : s.leqFastSums) r.Reset();
  for (auto& r : s.leqSlowSums) r.Reset();
  for (auto& h : s.leqFastSmoother) h.Reset();
  for (auto& h : s.leqSlowSmoother) h.Reset();
  s.leqEnergy = 0;
  s.leqFast = s.leqSlow = s.leqLong = 0;
  // Also restarts the rhythm of the gated values, which next update at chunk 16.
  s.chunks.store(0, std::memory_order_relaxed);
  s.totalSamples.store(0, std::memory_order_relaxed);
  s.chunkFill = 0;
  s.resetPending.store(false, std::memory_order_relaxed);
  // Lets readers fetch the cleared values even if no further audio arrives.
  s.readerBits = AllReaderBits();
}

void Level::ResetStreams(bool full) {
  // Tells receivers of the next published results that the measurement started anew.
  resetHappened_ = true;
  samplePosition_ = 0;
  for (auto& s : streams_) ResetStream(*s, full);
}

void Level::ResetDSP() {
  if (manualResetOnly_.load(std::memory_order_relaxed)) return;
  ResetStreams(false);
  // Has to come after ResetStreams, which clears the mark. If stream 0 is the selected one, its
  // next measured block then does a full reset.
  MarkResetPending(0);
}

void Level::ApplyResetChannel(unsigned stream, unsigned channel, bool markPending) {
  if (stream >= streams_.size() || channel >= numChannels_) return;
  Stream& s = *streams_[stream];
  Channel& ch = s.channels[channel];
  ch.peakHold = ch.maxPeak = ch.rmsHold = 0;
  // The loudness maxima belong to the whole stream, so resetting one channel clears them for all
  // its channels.
  s.momentaryMax = s.shortTermMax = s.integratedMax = 0;
  if (markPending) s.resetPending.store(true, std::memory_order_relaxed);
  s.readerBits = AllReaderBits();
}

void Level::ApplyResetAll(bool markPending) {
  for (unsigned st = 0; st < streams_.size(); ++st)
    for (unsigned c = 0; c < numChannels_; ++c) ApplyResetChannel(st, c, markPending);
  ResetStreams(true);
}

void Level::ApplyResetClipIndicator(unsigned stream, unsigned channel) {
  if (stream >= streams_.size() || channel >= numChannels_) return;
  Stream& s = *streams_[stream];
  Channel& ch = s.channels[channel];
  ch.clip = ch.over = false;
  ch.clipCount = 0;
  s.readerBits = AllReaderBits();
}

// The public resets post a command instead of touching the values, because the processing side is
// writing them.
void Level::ResetClipIndicator(unsigned stream, unsigned channel) {
  PostCommand(new ResetCommand(this, ResetCommand::kClip, stream, channel, false));
}

void Level::ResetChannel(unsigned stream, unsigned channel, bool markPending) {
  PostCommand(new ResetCommand(this, ResetCommand::kChannel, stream, channel, markPending));
}

void Level::ResetAll(bool markPending) { PostCommand(new ResetCommand(this, ResetCommand::kAll, 0, 0, markPending)); }

// ---- Measuring ----

void Level::ProcessDSP(unsigned frames, float** channels) {
  if (frames == 0) return;
  // Counts blocks that are not measured too, which is how a gap is noticed below.
  ++blocks_;
  if (!IsMeasuring() || paused_.load(std::memory_order_relaxed) || current_ >= streams_.size()) return;
  Stream& s = *streams_[current_];
  // A mark on the selected stream resets all streams, not just this one.
  if (s.resetPending.load(std::memory_order_relaxed)) ResetStreams(true);
  // If blocks were missed, or the last one skipped the oversampler, its history no longer joins
  // the new audio and could show a false peak. With the last measured block 7 and the present one
  // 10, 7 + 1 differs from 10, so a filter length of outputs is blanked.
  const bool oversampled = detectISP_ || enableLUFS_;
  // The element's first block follows silence, which the history holds.
  if (oversampled && (s.lastBlock + 1 != blocks_ || (!s.fed && s.lastBlock != 0)))
    s.unmeasuredOutputs = std::max(s.unmeasuredOutputs, unsigned(std::max(s.oversampler.numTaps, 0)));
  s.fed = oversampled;
  s.lastBlock = blocks_;
  if (numChannels_ == 0 || numChannels_ > kMaxMeasuredChannels) return;
  for (unsigned offset = 0; offset < frames;) {
    // A block of 2500 frames with slices of 1024 is measured as 1024, 1024 and 452.
    const unsigned n = std::min(slice_, frames - offset);
    for (unsigned c = 0; c < numChannels_; ++c) slicePtrs_[c] = FiniteSlice(c, channels[c] + offset, n);
    MeasureSlice(s, n, slicePtrs_.data());
    offset += n;
  }
  // Runs once per measured block, even when no chunk ended in it; the values then are those of the
  // last full chunk.
  Publish(s, frames);
}

// A NaN or infinite sample would stay in the recursive filters, running sums
// and loudness windows until the next reset, and an absurd one (beyond the
// sane range) would overflow their squares or leave its rounding there: such
// samples are measured as silence.
float* Level::FiniteSlice(unsigned c, float* x, unsigned n) noexcept {
  unsigned bad = 0;
  // Counting first lets a block of ordinary samples be used in place, without a copy.
  for (unsigned i = 0; i < n; ++i) bad += !Util::isSaneSample(x[i]);
  if (!bad) return x;
  float* clean = finitePtrs_[c];
  // Writes to a separate buffer, so the audio passing through keeps its samples.
  for (unsigned i = 0; i < n; ++i) clean[i] = Util::isSaneSample(x[i]) ? x[i] : 0.0f;
  nonFinite_.fetch_add(bad, std::memory_order_relaxed);
  return clean;
}

void Level::MeasureSlice(Stream& s, unsigned n, float** in) {
  float** src = in;
  // Not used while loudness is on, because the loudness weights apply to the real channels, not to
  // mid and side.
  if (meterSource_ == 1 && numChannels_ >= 2 && !enableLUFS_) {
    ::DSP::Meter::Level::FoldMidSide(in, numChannels_, n, midSidePtrs_.data());
    src = midSidePtrs_.data();
  }
  const bool oversampled = detectISP_ || enableLUFS_;
  if (oversampled) {
    s.oversampler.Process(src, n, oversampledPtrs_.data());
    if (s.unmeasuredOutputs) {
      // The blanking may extend over several slices: with 5000 outputs left and 4096 in this
      // slice, 904 remain for the next.
      const unsigned k = std::min(s.unmeasuredOutputs, n * kOversampling);
      for (unsigned c = 0; c < numChannels_; ++c) std::fill(oversampledPtrs_[c], oversampledPtrs_[c] + k, 0.0f);
      s.unmeasuredOutputs -= k;
    }
  }
  if (enableLUFS_) {
    // The second stage works in place on the first one's output. src stays untouched, since the
    // peak and RMS loops read it afterwards.
    s.kStage1->ProcessChannels(n, src, weightedPtrs_.data());
    s.kStage2->ProcessChannelsInPlace(n, weightedPtrs_.data());
  }
  if (enableLeq_) (leqWeighting_ == 1 ? s.leqM : s.leqA)->ProcessChannels(n, src, leqWeightedPtrs_.data());
  // The small margin keeps a sample exactly at the target from counting as a clip: with a target
  // of 0 dB, 1.0 is below the threshold of about 1.000001.
  const float threshold = std::pow(10.0f, peakTarget_ / 20.0f) + 1e-6f;

  for (unsigned start = 0; start < n;) {
    // A step ends at the nearest of three borders: the chunk, the slice and the loudness window's
    // step. With 100, 400 and 60 samples left to them, N is 60, so neither EndChunk nor Advance is
    // ever due in the middle of a step.
    unsigned N = std::min(kChunk - s.chunkFill, n - start);
    if (enableLUFS_) N = std::min(N, s.loudness->SamplesToStepEnd());
    for (unsigned c = 0; c < numChannels_; ++c) {
      Channel& ch = s.channels[c];
      const float* x = src[c] + start;
      if (enableRMS_) {
        RunningExp<float>& e = s.rms[c];
        float a = e.state;
        const float k = e.coefficient;
        // One-pole average of the squares: each sample moves the state by the fraction k towards x
        // squared. From 0.5 with k = 0.01, a sample of 1 gives 0.505.
        for (unsigned i = 0; i < N; ++i) a += (x[i] * x[i] - a) * k;
        e.state = a;
      }
      float peak = 0;
      int32_t clips = 0;
      if (oversampled) {
        // Each input frame has kOversampling outputs, so the start is scaled by that factor.
        const float* u = oversampledPtrs_[c] + size_t(start) * kOversampling;
        for (unsigned i = 0; i < N; ++i) {
          float m = 0;
          // Takes the largest of one frame's outputs, so clips counts input frames and not
          // oversampled points.
          for (unsigned k = 0; k < kOversampling; ++k) m = std::max(m, std::fabs(u[i * kOversampling + k]));
          peak = std::max(peak, m);
          clips += m >= threshold;
        }
      } else {
        for (unsigned i = 0; i < N; ++i) {
          const float m = std::fabs(x[i]);
          peak = std::max(peak, m);
          clips += m >= threshold;
        }
      }
      // A chunk can extend over several steps, slices or blocks, so the maximum is carried in the
      // channel until EndChunk takes it.
      ch.chunkPeak = std::max(ch.chunkPeak, peak);
      if (clips) {
        // Stays set until a full reset or a reset of the clip indicator.
        ch.clip = true;
        ch.clipCount += clips;
      }
      if (enableLUFS_) s.loudness->Accumulate(c, weightedPtrs_[c] + start, N);
      if (enableLeq_) {
        const float* w = leqWeightedPtrs_[c] + start;
        RunningSum<double>& fast = s.leqFastSums[c];
        RunningSum<double>& slow = s.leqSlowSums[c];
        double energy = 0;
        for (unsigned i = 0; i < N; ++i) {
          const double q = double(w[i]) * double(w[i]);
          energy += q;
          fast.Push(q);
          slow.Push(q);
        }
        // A single sum for the stream, to which all channels add.
        s.leqEnergy += energy;
      }
    }
    // Follows the channel loop, because all channels accumulate at the same window position before
    // it moves on.
    if (enableLUFS_) s.loudness->Advance(N);
    s.chunkFill += N;
    // A separate load and store is enough, as the processing side alone writes this count.
    s.totalSamples.store(s.totalSamples.load(std::memory_order_relaxed) + N, std::memory_order_relaxed);
    start += N;
    if (s.chunkFill == kChunk) {
      s.chunkFill = 0;
      EndChunk(s);
    }
  }
}

void Level::EndChunk(Stream& s) {
  // Counted first, because the gated update below tests the new number.
  Util::CountOne(s.chunks);
  const uint32_t H = holdChunks_;
  for (unsigned c = 0; c < numChannels_; ++c) {
    Channel& ch = s.channels[c];
    const float B = ch.chunkPeak;
    // Cleared even with peak metering off, so an old maximum cannot show up when it is switched
    // on.
    ch.chunkPeak = 0;
    if (enablePeak_) {
      // Decays first and then takes the new maximum, so the peak rises at once and falls
      // gradually. With a decay of 0.9, 0.5 falls to 0.45, and a chunk peak of 0.6 lifts it to
      // 0.6.
      ch.peak = ch.peak > kFloor ? ch.peak * peakDecay_ : 0.0f;
      ch.peak = std::max(ch.peak, B);
      if (enableLUFS_ && B > kOverLevel) {
        ch.over = true;
        // 0 means no hold is running, so the count starts at 1. With a hold of 3 chunks the mark
        // goes out on the third chunk below the level.
        ch.overHoldCounter = 1;
      } else if (ch.overHoldCounter != 0 && uint32_t(++ch.overHoldCounter) > overHoldChunks_) {
        ch.overHoldCounter = 0;
        ch.over = false;
      }
      if (ch.peak > ch.peakHold) {
        ch.peakHold = ch.peak;
        ch.peakHoldCounter = 1;
      } else {
        // Once the count passes H it becomes 0, and the next line starts the decay in the same
        // chunk. With H at 0 the count stands still and the peak is held.
        if (ch.peakHoldCounter != 0 && H != 0 && uint32_t(++ch.peakHoldCounter) > H) ch.peakHoldCounter = 0;
        if (ch.peakHoldCounter == 0) ch.peakHold = ch.peakHold > kFloor ? ch.peakHold * peakDecay_ : 0.0f;
      }
      ch.maxPeak = std::max(ch.maxPeak, ch.peak);
    }
    if (enableRMS_) {
      const float A = s.rms[c].state;
      // Still a mean square; the root is taken in Publish and FillReadouts.
      ch.rms = A;
      if (A > ch.rmsHold) {
        ch.rmsHold = A;
        ch.rmsHoldCounter = 0;
      } else {
        // Stops at the largest value, because overflowing a signed integer is undefined.
        if (ch.rmsHoldCounter < std::numeric_limits<int32_t>::max()) ++ch.rmsHoldCounter;
        if (H != 0 && uint32_t(ch.rmsHoldCounter) > H)
          ch.rmsHold = ch.rmsHold > kFloor ? std::max(ch.rmsHold * rmsDecay_, A) : 0.0f;
      }
    }
  }
  if (enableLUFS_) {
    LoudnessMeasure& L = *s.loudness;
    // Also powers, so the maxima and the hold compare like with like; FillReadouts takes the
    // roots.
    const float G = float(L.Momentary()), F = float(L.ShortTerm());
    s.momentary = G;
    s.shortTerm = F;
    s.momentaryMax = std::max(s.momentaryMax, G);
    s.shortTermMax = std::max(s.shortTermMax, F);
    if (G > s.momentaryHold) {
      s.momentaryHold = G;
      s.momentaryHoldCounter = 0;
    } else {
      if (s.momentaryHoldCounter < std::numeric_limits<int32_t>::max()) ++s.momentaryHoldCounter;
      if (H != 0 && uint32_t(s.momentaryHoldCounter) > H)
        s.momentaryHold = s.momentaryHold > 1e-12f ? std::max(s.momentaryHold * rmsDecay_, G) : 0.0f;
    }
    // The gated integrated value and the loudness range are renewed every 16th chunk and keep
    // their last values in between.
    if (s.chunks.load(std::memory_order_relaxed) % kGatedEvery == 0) {
      L.UpdateGated(gate_);
      s.rangeLow = float(L.RangeLow());
      s.rangeHigh = float(L.RangeHigh());
      if (gate_) s.integrated = float(L.Integrated());
    }
    // Without the gate the integrated value follows each chunk, while the range keeps the slower
    // rhythm.
    if (!gate_) s.integrated = float(L.UngatedPower());
    s.integratedMax = std::max(s.integratedMax, s.integrated);
  }
  if (enableLeq_) {
    double fast = 0, slow = 0;
    for (unsigned c = 0; c < numChannels_; ++c) {
      fast += s.leqFastSums[c].Get();
      slow += s.leqSlowSums[c].Get();
    }
    const double f = s.leqFastSmoother[0].Process(fast / leqFastLength_);
    const double l = s.leqSlowSmoother[0].Process(slow / leqSlowLength_);
    // The running sums can end slightly below zero through rounding, and FillReadouts would turn a
    // negative power into NaN.
    s.leqFast = f < 1e-30 ? 0.0f : float(f);
    s.leqSlow = l < 1e-30 ? 0.0f : float(l);
    const uint64_t total = s.totalSamples.load(std::memory_order_relaxed);
    // The divisor counts frames, not frames times channels, so this is the sum of the channels'
    // mean powers.
    s.leqLong = total ? float(s.leqEnergy / total) : 0.0f;
  }
}

void Level::Publish(Stream& s, unsigned frames) {
  s.readerBits = AllReaderBits();
  // Without a free result, this block's loudness is not delivered.
  if (LevelResult* r = loudnessDelegate_->takeFreeResult()) {
    r->frames = int32_t(frames);
    r->samplePosition = samplePosition_;
    r->values[0] = s.momentary;
    r->values[1] = s.shortTerm;
    r->values[2] = s.integrated;
    r->reset = resetHappened_;
    loudnessDelegate_->publish(r);
  }
  // Moves on even when nothing was delivered, so the next result still carries its true position.
  samplePosition_ += frames;
  if (SurroundResult* r = surroundDelegate_->takeFreeResult()) {
    r->frames = int32_t(frames);
    // Limited by the result's own size too, which may differ from the channel count.
    for (unsigned c = 0; c < numChannels_ && c < r->values.size(); ++c)
      r->values[c] = std::sqrt(s.channels[c].rms) * kSqrt2;
    r->reset = resetHappened_;
    surroundDelegate_->publish(r);
  }
  resetHappened_ = false;
}

bool Level::FillReadouts(unsigned stream, std::vector<ChannelReadout>& readouts, unsigned readerSlot) {
  // The readouts must have one entry per channel, as LevelMeterCommand creates them. The slot
  // check also keeps the shift below within 32 bits.
  if (stream >= streams_.size() || readouts.size() != numChannels_ || readerSlot >= readerSlots_) return false;
  Stream& s = *streams_[stream];
  const uint32_t bit = 1u << readerSlot;
  // Nothing has changed since this reader's last copy.
  if (!(s.readerBits & bit)) return false;
  for (unsigned c = 0; c < numChannels_; ++c) {
    const Channel& ch = s.channels[c];
    ChannelReadout& r = readouts[c];
    r.targetFactor = targetFactor_;
    // With a measurement switched off, its fields keep what the caller's readouts already held.
    if (enablePeak_) {
      r.peak = ch.peak;
      r.peakHold = ch.peakHold;
      r.maxPeak = ch.maxPeak;
      // The K fields are the same values raised by the K-System gain.
      r.peakK = ch.peak * kFactor_;
      r.peakHoldK = ch.peakHold * kFactor_;
      r.maxPeakK = ch.maxPeak * kFactor_;
    }
    if (enableRMS_) {
      const float rms = std::sqrt(ch.rms) * kSqrt2;
      r.rms = std::isfinite(rms) ? rms : 0.0f;
      r.rmsHold = std::sqrt(ch.rmsHold) * kSqrt2;
      r.rmsK = r.rms * kFactor_;
      r.rmsHoldK = r.rmsHold * kFactor_;
    }
    r.rangeLow = s.rangeLow;
    r.rangeHigh = s.rangeHigh;
    // The stream's powers become amplitudes here: 0.04 reads as 0.2. Each channel's readout gets
    // the same stream values.
    r.momentary = std::sqrt(s.momentary);
    r.shortTerm = std::sqrt(s.shortTerm);
    r.integrated = std::sqrt(s.integrated);
    r.momentaryHold = std::sqrt(s.momentaryHold);
    r.momentaryMax = std::sqrt(s.momentaryMax);
    r.shortTermMax = std::sqrt(s.shortTermMax);
    r.integratedMax = std::sqrt(s.integratedMax);
    // The factor 2 under the root does the same as kSqrt2 for the RMS: a mean square of 0.5 reads
    // as 1.
    r.leqFast = std::sqrt(2.0f * s.leqFast);
    r.leqSlow = std::sqrt(2.0f * s.leqSlow);
    r.leqLong = std::sqrt(2.0f * s.leqLong);
    r.clip = ch.clip;
    r.over = ch.over;
    r.clipCount = ch.clipCount;
  }
  // Clears this reader's bit alone, so the other readers still get their copy.
  s.readerBits &= ~bit;
  return true;
}

// ---- LevelMeterCommand ----

LevelMeterCommand::LevelMeterCommand(Level* element, unsigned stream, unsigned readerSlot)
    : Object(String("LevelMeterCommand")),
      element_(element),
      stream_(stream),
      readerSlot_(readerSlot),
      readouts_(element ? element->GetNumChannels() : 0) {}

bool LevelMeterCommand::ExecuteDSP() {
  // Reading and clearing in one step means a request made at the same moment is either handled now
  // or kept for the next run. It comes before the copy, so cleared readouts are filled with
  // current values if there are any.
  const uint32_t clear = clearRequests_.exchange(0, std::memory_order_acq_rel);
  if (clear) {
    for (unsigned c = 0; c < readouts_.size(); ++c)
      if ((clear & 0x80000000u) || (c < 31 && (clear & (1u << c)))) readouts_[c] = ChannelReadout();
  }
  // A clear counts as a change by itself, so the view is told even when the element had nothing
  // new.
  copied_ = (element_ && element_->FillReadouts(stream_, readouts_, readerSlot_)) || clear != 0;
  return true;
}

bool LevelMeterCommand::ExecuteUI() {
  // Signals just when the last processing run changed the readouts.
  if (copied_) dataReady();
  return true;
}

void LevelMeterCommand::ClearReadouts(checked_value<unsigned> channel) {
  // Bit 31 stands for all channels, which leaves bits for channels 0 to 30; a higher channel is
  // ignored.
  if (channel.valid() && (channel.get() >= readouts_.size() || channel.get() >= 31)) return;
  // Channel 2 gives 4, and no channel gives the top bit.
  const uint32_t bit = channel.valid() ? (1u << channel.get()) : 0x80000000u;
  // Requests are merged until the next ExecuteDSP, so clearing channels 0 and 2 in turn leaves 5.
  clearRequests_.fetch_or(bit, std::memory_order_acq_rel);
}

}  // namespace Level
}  // namespace Meter
}  // namespace DSP
}  // namespace Ormelin
