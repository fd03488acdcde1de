/*
 * Runs a main and an aux compressor path inside one wrapper element and gives each path its own
 * parameters and metering. Parameters are registered in pairs, the aux one kAuxOffset higher and
 * with a prefixed name; most are bound straight to the wrapper, while threshold, knee and release
 * pass through callbacks that compute the values sent. Each block is measured first, as mid and
 * side when that mode is on, and then processed in place by the wrapper. Gain reduction comes back
 * through one callback per engine into the delegate of its path. Sidechain filter coefficients are
 * computed on request, apart from the audio path.
 */
#include "dsp/modules/TavroVintageCompressor.h"

#include <cstdint>

#include "dsp/chain/wrappers/AuxProcessingElementWrapper.h"
#include "dsp/meters/AudioStreamer.h"
#include "dsp/modules/FilterCurveController.h"
#include "dsp/modules/LimiterMetering.h"
#include "dsp/modules/VintageDynamics.h"

namespace DSP {

namespace {

typedef Shared::VintageDynamics::VintageDynamics Engine;

// The parameter value is the index here, so 0 is Sharp and 2 is Smooth; nullptr ends the list.
const char* const kKneeLabels[] = {"Sharp", "Balanced", "Smooth", nullptr};
const char* const kMidSideLabels[] = {"Mid", "Side", nullptr};
const char* const kMeterLabels[] = {"Main Sidechain Filter", "Aux Sidechain Filter", "Main Gain Reduction Trace Meter",
                                    "Aux Gain Reduction Trace Meter", nullptr};

// "Threshold" becomes "Aux: Threshold". The result is also used to look up wrapper parameters, so
// its spelling has to match the wrapper's identifiers exactly.
String AuxName(const String& name) { return String("%1%2").Arg(String("%1: ").Arg(String("Aux"))).Arg(name); }

// Maps linearly from one range to the other without clamping: 2 in 0 to 4 becomes 15 in 10 to 20.
// The calls in this module pass equal ranges, so the value comes through unchanged apart from
// rounding.
float MapRange(float v, value_range<float> from, value_range<float> to) {
  // A range of zero width would divide by zero below.
  if (from.max == from.min) return to.min;
  return to.min + (to.max - to.min) * (v - from.min) / (from.max - from.min);
}

}  // namespace

// The wrapper is declared first and so released last, after the metering delegates that its
// engines call into.
struct TavroVintageCompressor::Impl {
  std::shared_ptr<AuxProcessingElementWrapper> wrapper;
  std::unique_ptr<Meter::MinMax> minMax[2];
  Shared::ZAV::DefaultMeteringDelegate metering[2];
  // Each entry holds the main and the aux name of one parameter pair, in order of registration.
  std::vector<std::vector<String>> linked;

  // Per path (0 main, 1 aux).
  float threshold[2] = {-12.0f, -12.0f}, ratio[2] = {2.4f, 2.4f}, attack[2] = {24.0f, 24.0f};
  float hp[2] = {200.0f, 200.0f}, shelfFrequency[2] = {6000.0f, 6000.0f}, shelfGain[2] = {0.0f, 0.0f};
  float bellFrequency[2] = {2000.0f, 2000.0f}, bellGain[2] = {0.0f, 0.0f}, bellQ[2] = {0.3f, 0.3f};
  float makeup[2] = {0.0f, 0.0f}, masterRelease[2] = {100.0f, 100.0f};
  bool soloSidechain[2] = {false, false}, autoGain[2] = {true, true};
  unsigned knee[2] = {kBalanced, kBalanced};
  unsigned midSide = 0, visibleMeter = 0;

  // Wrapper parameter indices per path.
  unsigned wThreshold[2] = {0, 0}, wSoftKnee[2] = {0, 0}, wRelease[2] = {0, 0}, wLongRelease[2] = {0, 0};
};

// The order of the steps matters: the wrapper comes first, then the meters, then the wrapper
// indices, and only then the parameters whose bindings and callbacks use them.
TavroVintageCompressor::TavroVintageCompressor(ElementHost* host, const String& name, float sampleRate,
                                               ChannelConfig config)
    : TavroChainElement(host, name, config, kOwnParamCount, 0, 0, 1, sampleRate), impl_(new Impl) {
  Impl& m = *impl_;
  AuxProcessingElementWrapper::ModeChangeBypassOptions options;
  options.fadeOutMs = 30.0f;
  options.holdMs = 100.0f;
  options.fadeInMs = 150.0f;
  m.wrapper = std::make_shared<AuxProcessingElementWrapper>(
      host, name, sampleRate, config,
      [](ElementHost* h, const String&, float rate, ChannelConfig c) -> std::shared_ptr<ElementDispatcher> {
        return std::make_shared<Engine>(h, rate, c);
      },
      1, options);
  AttachElement(m.wrapper.get());
  AuxProcessingElementWrapper* wrapper = m.wrapper.get();
  for (int p = 0; p < 2; ++p) {
    m.minMax[p].reset(new Meter::MinMax(host, sampleRate, config));
    AttachElement(m.minMax[p].get());
  }
  // Both delegates get the same wrapper and the same settings; only the name differs.
  for (int p = 0; p < 2; ++p) {
    Shared::ZAV::DefaultMeteringDelegate::Config settings;
    settings.levelPeakHoldMs = 0.0f;
    settings.gainReductionPeakHoldMs = 250.0f;
    settings.levelPeakReleaseMs = 300.0f;
    settings.maxCharacter = 10.0f;
    settings.reducedOversampling = false;
    settings.fixedMaxCharacter = true;
    settings.name = String(p == 0 ? "Vintage Compressor Main" : "Vintage Compressor Aux");
    settings.gainReductionPeakReleaseMs = 100.0f;
    m.metering[p].init(wrapper, GetMaxBlockSize(), settings);
  }
  for (int p = 0; p < 2; ++p) {
    // Main parameters carry the plain name in the wrapper and aux ones the prefixed name, so one
    // loop can resolve both paths.
    auto engineName = [p](const char* n) { return p == 0 ? String(n) : AuxName(String(n)); };
    m.wThreshold[p] = wrapper->GetParamIndexForID(engineName("Threshold"));
    m.wSoftKnee[p] = wrapper->GetParamIndexForID(engineName("Soft Knee"));
    m.wRelease[p] = wrapper->GetParamIndexForID(engineName("Release"));
    m.wLongRelease[p] = wrapper->GetParamIndexForID(engineName("Long Release"));
  }

  // Threshold is not bound directly, because the value sent also depends on the knee mode;
  // ApplyThreshold combines the two.
  const String threshold("Threshold");
  for (int p = 0; p < 2; ++p)
    registerFloatParam(kThreshold + p * kAuxOffset, p == 0 ? threshold : AuxName(threshold),
                       value_range<float>(-60.0f, 0.0f), -12.0f, &m.threshold[p], [this, p](float) { ApplyThreshold(p); })
        .SetUnits(String("dB"));
  m.linked.push_back({threshold, AuxName(threshold)});

  // From here to "Auto Gain Compensation" the parameters need no calculation of their own, so each
  // call registers, binds and links a pair.
  registerAndBindMainAndAuxFloatParam(kRatio, String("Ratio"), value_range<float>(1.0f, 20.0f), 2.4f, &m.ratio[0],
                                      &m.ratio[1], value_range<float>(1.0f, 20.0f));
  registerAndBindMainAndAuxFloatParam(kAttack, String("Attack"), value_range<float>(0.1f, 100.0f), 24.0f,
                                      &m.attack[0], &m.attack[1], value_range<float>(0.1f, 100.0f));
  registerAndBindMainAndAuxFloatParam(kSidechainHighpassFrequency, String("Sidechain Highpass Frequency"),
                                      value_range<float>(40.0f, 400.0f), 200.0f, &m.hp[0], &m.hp[1],
                                      value_range<float>(40.0f, 400.0f));
  registerAndBindMainAndAuxFloatParam(kSidechainHighShelfFrequency, String("Sidechain High Shelf Frequency"),
                                      value_range<float>(4000.0f, 12000.0f), 6000.0f, &m.shelfFrequency[0],
                                      &m.shelfFrequency[1], value_range<float>(4000.0f, 12000.0f));
  registerAndBindMainAndAuxFloatParam(kSidechainHighShelfGain, String("Sidechain High Shelf Gain"),
                                      value_range<float>(-8.0f, 8.0f), 0.0f, &m.shelfGain[0], &m.shelfGain[1],
                                      value_range<float>(-8.0f, 8.0f));
  registerAndBindMainAndAuxFloatParam(kSidechainBellFrequency, String("Sidechain Bell Frequency"),
                                      value_range<float>(800.0f, 9000.0f), 2000.0f, &m.bellFrequency[0],
                                      &m.bellFrequency[1], value_range<float>(800.0f, 9000.0f));
  registerAndBindMainAndAuxFloatParam(kSidechainBellGain, String("Sidechain Bell Gain"),
                                      value_range<float>(-8.0f, 8.0f), 0.0f, &m.bellGain[0], &m.bellGain[1],
                                      value_range<float>(-8.0f, 8.0f));
  registerAndBindMainAndAuxFloatParam(kSidechainBellQ, String("Sidechain Bell Q"), value_range<float>(0.1f, 3.0f),
                                      0.3f, &m.bellQ[0], &m.bellQ[1], value_range<float>(0.1f, 3.0f));
  registerAndBindMainAndAuxFloatParam(kMakeupGain, String("Makeup Gain"), value_range<float>(-30.0f, 30.0f), 0.0f,
                                      &m.makeup[0], &m.makeup[1], value_range<float>(-30.0f, 30.0f));
  registerAndBindMainAndAuxBoolParam(kSoloSidechain, String("Solo Sidechain"), false, &m.soloSidechain[0],
                                     &m.soloSidechain[1]);
  registerAndBindMainAndAuxBoolParam(kAutoGainCompensation, String("Auto Gain Compensation"), true, &m.autoGain[0],
                                     &m.autoGain[1]);

  const String knee("Knee Mode");
  for (int p = 0; p < 2; ++p)
    registerEnumParam(kKneeMode + p * kAuxOffset, p == 0 ? knee : AuxName(knee), value_range<unsigned>(0, 2),
                      kBalanced, kKneeLabels, &m.knee[p], [this, p](unsigned v) {
                        // Soft knee amounts for Sharp, Balanced and Smooth. A value past the end
                        // falls back to 70, the Balanced entry.
                        static const float kSoftKnee[3] = {14.0f, 70.0f, 100.0f};
                        impl_->wrapper->SetFloatParam(kDSPThread, impl_->wSoftKnee[p], kSoftKnee[v < 3 ? v : 1]);
                        // The knee mode shifts the threshold, so that has to be sent again.
                        // ApplyThreshold reads the stored knee and not v, so the stored value must
                        // already be the new one when this callback runs.
                        ApplyThreshold(p);
                      });
  m.linked.push_back({knee, AuxName(knee)});

  // One knob drives two wrapper parameters, which a plain binding to a single index could not do.
  const String release("Master Release");
  for (int p = 0; p < 2; ++p)
    registerFloatParam(kMasterRelease + p * kAuxOffset, p == 0 ? release : AuxName(release),
                       value_range<float>(30.0f, 150.0f), 100.0f, &m.masterRelease[p],
                       [this, p](float v) {
                         Impl& s = *impl_;
                         // The release takes the knob value as it is, in milliseconds.
                         s.wrapper->SetFloatParam(kDSPThread, s.wRelease[p], v);
                         // Long release spreads the knob's 30 to 150 over 2000 to 12000. The
                         // default of 100 gives 2000 + 10000 * 70 / 120, about 7833.
                         s.wrapper->SetFloatParam(kDSPThread, s.wLongRelease[p],
                                                  2000.0f + (12000.0f - 2000.0f) * (v - 30.0f) / (150.0f - 30.0f));
                       })
        .SetUnits(String("ms"));
  m.linked.push_back({release, AuxName(release)});

  // The wrapper owns this setting and the range given here is 0 to 1. ProcessDSP reads it back and
  // meters mid and side separately when it is 1.
  registerForwardedParam(kProcessingMode, String("Processing Mode"), wrapper, String("Processing Mode"),
                         value_range<unsigned>(0, 1), checked_value<unsigned>());
  registerForwardedParam(kSoloMain, String("Solo Main"), wrapper, String("Solo Main"));
  registerForwardedParam(kSoloAux, String("Solo Aux"), wrapper, String("Solo Aux"));
  registerForwardedParam(kBypassMain, String("Bypass Main"), wrapper, String("Bypass Main"));
  registerForwardedParam(kBypassAux, String("Bypass Aux"), wrapper, String("Bypass Aux"));
  registerForwardedParam(kLinkProcessingModeControls, String("Link Processing Mode Controls"), wrapper,
                         String("Link Processing Mode Controls"));
  // The four values follow kMeterLabels: 0 and 1 are the sidechain filters, 2 and 3 the gain
  // reduction traces.
  registerEnumParam(kCurrentlyVisibleMeter, String("Currently Visible Meter"), value_range<unsigned>(0, 3), 0,
                    kMeterLabels, &m.visibleMeter);
  registerEnumParam(kMidSideSelection, String("Mid/Side Selection"), value_range<unsigned>(0, 1), 0, kMidSideLabels,
                    &m.midSide);

  for (int p = 0; p < 2; ++p) {
    // The wrapper hands out its children by a general type, so the cast finds the engine. A child
    // of another type is skipped, and its path then gets no gain reduction data.
    Engine* engine = dynamic_cast<Engine*>(wrapper->GetChild(p));
    if (!engine) continue;
    // The delegate lives in the heap-allocated Impl, so this pointer stays valid until the
    // destructor, which removes the callback first.
    Shared::ZAV::DefaultMeteringDelegate* delegate = &m.metering[p];
    engine->SetGainReductionCallback([delegate](unsigned frames, const float* gains) {
      Shared::ZAV::MaximizerMeteringDelegate::GainBlock block;
      block.values = gains;
      block.count = frames;
      delegate->OnGain(frames, block);
    });
  }

  finishParamRegistration();
  // The maximum latency comes from the wrapper, which has to be built before this call.
  ReservePreMeterDelay();
}

// The engines hold raw pointers to the delegates, which Impl destroys before it releases the
// wrapper. The wrapper is also shared, so another owner could keep it alive longer; clearing the
// callbacks covers both cases.
TavroVintageCompressor::~TavroVintageCompressor() {
  if (!impl_ || !impl_->wrapper) return;
  for (int p = 0; p < 2; ++p)
    if (Engine* engine = dynamic_cast<Engine*>(impl_->wrapper->GetChild(p)))
      engine->SetGainReductionCallback(Engine::GainReductionCallback());
}

// Registers a main parameter at index and its aux twin at index + kAuxOffset, with the same range,
// default and mapping. The name doubles as the wrapper's identifier, so a name the wrapper does
// not use cannot be bound properly.
void TavroVintageCompressor::registerAndBindMainAndAuxFloatParam(unsigned index, const String& name,
                                                                 value_range<float> range, float defaultValue,
                                                                 float* mainValue, float* auxValue,
                                                                 value_range<float> engineRange) {
  AuxProcessingElementWrapper* wrapper = impl_->wrapper.get();
  // The ranges are captured by value, since the bindings keep using the mapping after this call
  // returns.
  auto map = [range, engineRange](float v) { return MapRange(v, range, engineRange); };
  registerFloatParam(index, name, range, defaultValue, mainValue)
      .Bind(wrapper, wrapper->GetParamIndexForID(name), std::function<float(float)>(map));
  const String aux = AuxName(name);
  registerFloatParam(index + kAuxOffset, aux, range, defaultValue, auxValue)
      .Bind(wrapper, wrapper->GetParamIndexForID(aux), std::function<float(float)>(map));
  // Main goes first in the pair, as in the groups added by hand for threshold, knee and release.
  impl_->linked.push_back({name, aux});
}

// Works like the float version, but a bool needs no range mapping.
void TavroVintageCompressor::registerAndBindMainAndAuxBoolParam(unsigned index, const String& name, bool defaultValue,
                                                                bool* mainValue, bool* auxValue) {
  AuxProcessingElementWrapper* wrapper = impl_->wrapper.get();
  registerBoolParam(index, name, defaultValue, mainValue).Bind(wrapper, wrapper->GetParamIndexForID(name));
  const String aux = AuxName(name);
  registerBoolParam(index + kAuxOffset, aux, defaultValue, auxValue).Bind(wrapper, wrapper->GetParamIndexForID(aux));
  impl_->linked.push_back({name, aux});
}

// Sends the stored threshold of one path, raised by 10 dB when its knee is Smooth: -12 dB goes out
// as -2 dB while the parameter itself stays at -12. Both the threshold and the knee callback end
// here, so either change sends the combined value.
void TavroVintageCompressor::ApplyThreshold(unsigned path) {
  Impl& m = *impl_;
  const float offset = m.knee[path] == kSmooth ? 10.0f : 0.0f;
  m.wrapper->SetFloatParam(kDSPThread, m.wThreshold[path], m.threshold[path] + offset);
}

// Returns a copy, so callers cannot alter the groups held here.
std::vector<std::vector<String>> TavroVintageCompressor::GetLinkedParamGroups() const { return impl_->linked; }
AuxProcessingElementWrapper* TavroVintageCompressor::GetWrapper() const { return impl_->wrapper.get(); }

// The flag picks the path in this and the following getters: false is index 0, main, and true is
// index 1, aux.
Shared::ZAV::LimiterTraceStream* TavroVintageCompressor::GetGainReductionTraceStream(bool aux) const {
  return impl_->metering[aux ? 1 : 0].GetGainReductionTraceStream();
}
Shared::ZAV::LimiterValueStream* TavroVintageCompressor::GetLevelPeakHoldValueStream(bool aux) const {
  return impl_->metering[aux ? 1 : 0].GetLevelPeakHoldValueStream();
}
Shared::ZAV::LimiterValueStream* TavroVintageCompressor::GetGainReductionValueStream(bool aux) const {
  return impl_->metering[aux ? 1 : 0].GetGainReductionValueStream();
}
Shared::ZAV::LimiterValueStream* TavroVintageCompressor::GetGainReductionPeakHoldValueStream(bool aux) const {
  return impl_->metering[aux ? 1 : 0].GetGainReductionPeakHoldValueStream();
}
Meter::MinMax* TavroVintageCompressor::GetMinMaxMeter(bool aux) const { return impl_->minMax[aux ? 1 : 0].get(); }

// Fills in only the settings that belong to the requested band and leaves the others at their
// defaults. The highpass ignores gain and q, and the shelf ignores q. The bool in the result tells
// whether the band type was known.
std::pair<std::vector<double>, bool> TavroVintageCompressor::GetSidechainBandCoefficients(unsigned bandType,
                                                                                         float sampleRate,
                                                                                         float frequency, float gain,
                                                                                         float q) {
  Shared::VintageDynamics::SidechainFilterSettings settings;
  unsigned chainBand;
  switch (bandType) {
    case 0:
      settings.highpassFrequency = frequency;
      // The chain numbers its bands differently from bandType: highpass 0 maps to 1, bell 1 maps
      // to 0, and shelf 2 stays 2.
      chainBand = 1;
      break;
    case 1:
      settings.bellFrequency = frequency;
      settings.bellGain = gain;
      settings.bellQ = q;
      chainBand = 0;
      break;
    case 2:
      settings.shelfFrequency = frequency;
      settings.shelfGain = gain;
      chainBand = 2;
      break;
    default:
      // An unknown type gives no coefficients, and the false flag keeps callers from using the
      // empty list.
      return std::make_pair(std::vector<double>(), false);
  }
  return std::make_pair(Shared::VintageDynamics::MakeSidechainFilterChain(chainBand, settings, sampleRate), true);
}

Controller::FilterCurveDescription TavroVintageCompressor::getSidechainFilterDescription(unsigned bandType,
                                                                                       float sampleRate,
                                                                                       float frequency, float gain,
                                                                                       float q) const {
  Controller::FilterCurveDescription d;
  std::pair<std::vector<double>, bool> band = GetSidechainBandCoefficients(bandType, sampleRate, frequency, gain, q);
  // For an unknown band the description keeps its default state. The coefficients are moved out,
  // as band is not used again.
  if (band.second) d.iir = IIRCoefficients(std::move(band.first));
  return d;
}

// Passes on the wrapper's latency with no test of whether the module is active.
unsigned TavroVintageCompressor::ComputeLatency(ElementThreadID thread) { return impl_->wrapper->GetLatency(thread); }
unsigned TavroVintageCompressor::ComputeMaxLatency() { return impl_->wrapper->GetMaxLatency(); }

// Matches the scratch memory ProcessDSP takes for a full block: 512 stereo frames need 512 * 2 * 8
// = 8192 bytes, which is four float buffers of 512.
unsigned TavroVintageCompressor::GetExtraPoolMemorySize() { return GetMaxBlockSize() * GetNumChannels() * 8; }

void TavroVintageCompressor::ResetDSP() {
  impl_->wrapper->Reset();
  TavroChainElement::ResetDSP();
}

void TavroVintageCompressor::ProcessDSP(unsigned frames, float** channels) {
  Impl& m = *impl_;
  ProcessPreElementMeter(frames, channels);
  const unsigned numChannels = GetNumChannels();
  ElementHost* host = GetHost();
  // Separate mid and side metering needs exactly two channels, a host to allocate from and at
  // least one frame; anything else takes the plain branch.
  if (GetEnumParam(kDSPThread, kProcessingMode) == 1 && numChannels == 2 && host && frames > 0) {
    // For two channels this is 16 bytes a frame, room for the four floats laid out below.
    const unsigned bytes = frames * numChannels * 8;
    float* memory = static_cast<float*>(host->Allocate(bytes));
    // The block is cut into four runs of frames floats: mid, its silent second channel, side, and
    // its silent second channel.
    float* mid[2] = {memory, memory + frames};
    float* side[2] = {memory + 2 * frames, memory + 3 * frames};
    // Left 1.0 and right 0.5 give mid 0.75 and side 0.25, while equal channels give a side of
    // zero. The meters take two channels, so the second one is filled with zeros. The input itself
    // is only read.
    for (unsigned n = 0; n < frames; ++n) {
      const float l = channels[0][n], r = channels[1][n];
      mid[0][n] = (l + r) * 0.5f;
      side[0][n] = (l - r) * 0.5f;
      mid[1][n] = side[1][n] = 0.0f;
    }
    m.metering[0].OnInput(frames, mid);
    m.minMax[0]->Process(frames, mid);
    m.metering[1].OnInput(frames, side);
    m.minMax[1]->Process(frames, side);
    // Freed only after the last meter has read it, and with the same byte count as the allocation.
    host->Free(memory, bytes);
  } else {
    // Without the split, the main meters take the whole signal and the aux meters get no input for
    // this block.
    m.metering[0].OnInput(frames, channels);
    m.minMax[0]->Process(frames, channels);
  }
  // Runs after the measurements because it overwrites the channels in place.
  m.wrapper->Process(frames, channels);
  ProcessPostElementMeter(frames, channels);
}

}  // namespace DSP
