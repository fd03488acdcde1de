/*
 * Runs two passive equaliser engines behind one set of knobs and translates the knob scales to the
 * 0 to 1 controls the engines take. The constructor builds the wrapper first, then registers every
 * path control twice and binds both copies to wrapper parameters by name, so the names tie the two
 * layers together. Mode, solo and bypass are forwarded, while the Mid/Side and Left/Right
 * selections decide which path the displayed settings describe. Audio passes through the wrapper
 * in place, between the input and output meters. The settings getters apply the same knob map as
 * the bindings, so both give equal values.
 */
#include "dsp/modules/TavroVintageEQ.h"

#include "dsp/chain/wrappers/AuxProcessingElementWrapper.h"

namespace DSP {

namespace {

typedef Shared::PassiveEQ::PassiveEQ Engine;

// Each list ends in nullptr and holds one label per position of the range it is registered with,
// here five for 0 to 4. Adding or removing a label means changing that range too.
const char* const kEQPLowLabels[] = {"20 Hz", "30 Hz", "45 Hz", "60 Hz", "100 Hz", nullptr};
const char* const kEQPHighBoostLabels[] = {"3000 Hz", "4000 Hz", "5000 Hz", "8000 Hz", "10000 Hz", "12000 Hz",
                                           "16000 Hz", nullptr};
const char* const kEQPHighAttenLabels[] = {"5000 Hz", "10000 Hz", "20000 Hz", nullptr};
const char* const kMEQLowLabels[] = {"200 Hz", "300 Hz", "500 Hz", "700 Hz", "1000 Hz", nullptr};
const char* const kMEQMidLabels[] = {"200 Hz",  "300 Hz",  "500 Hz",  "700 Hz",  "1000 Hz", "1500 Hz",
                                     "2000 Hz", "3000 Hz", "4000 Hz", "5000 Hz", "7000 Hz", nullptr};
const char* const kMEQHighLabels[] = {"1500 Hz", "2000 Hz", "3000 Hz", "4000 Hz", "5000 Hz", nullptr};
const char* const kMidSideLabels[] = {"Mid", "Side", nullptr};
const char* const kLeftRightLabels[] = {"Left", "Right", nullptr};

// The prefix must match the wrapper's names for the second path, since bindings look parameters up
// by it: "EQP Low Boost" becomes "Aux: EQP Low Boost".
String AuxPrefix() { return String("%1: ").Arg(String("Aux")); }
String Join(const String& prefix, const String& name) { return String("%1%2").Arg(prefix).Arg(name); }

// Linear map of the module range onto the engine range, reversed when inverted.
float MapKnob(float v, value_range<float> from, value_range<float> to, bool inverted) {
  // Inversion only swaps the target's ends. From 0..10 to 0..1, a knob at 2.5 gives 0.25, or 0.75
  // inverted. The value is not clamped, so 12 would give 1.2.
  const float lo = inverted ? to.max : to.min;
  const float hi = inverted ? to.min : to.max;
  // A source range of zero width would divide by zero below, so the end that from.min maps to is
  // returned.
  if (from.max == from.min) return lo;
  return lo + (hi - lo) * (v - from.min) / (from.max - from.min);
}

const value_range<float> kKnob(0.0f, 10.0f);
const value_range<float> kUnit(0.0f, 1.0f);

// These must equal the registered names, because the linked groups are built from them. The fixed
// size matches kPathParamCount; a shorter list would still compile and leave null pointers at its
// end.
const char* const kControlNames[15] = {"EQP Low Frequency",  "EQP Low Boost",       "EQP Low Atten",
                                       "EQP High Boost Frequency", "EQP High Boost", "EQP High Boost Q",
                                       "EQP High Atten Frequency", "EQP High Atten", "MEQ Low Frequency",
                                       "MEQ Low Boost",      "MEQ Mid Frequency",   "MEQ Mid Cut",
                                       "MEQ Mid Bandwidth",  "MEQ High Frequency",  "MEQ High Boost"};

}  // namespace

// Holds the storage that the registered parameters point into, so it has to stay at one address
// for the life of the module. The first index of both arrays is the path: 0 main, 1 aux.
struct TavroVintageEQ::Impl {
  std::shared_ptr<AuxProcessingElementWrapper> wrapper;
  // Columns run in registration order: EQP low, high boost and high atten, then MEQ low, mid and
  // high. The starting values repeat the defaults passed at registration, so a change to one needs
  // the other changed too.
  unsigned enums[2][6] = {{2, 3, 1, 2, 5, 2}, {2, 3, 1, 2, 5, 2}};
  // Column 7 is the MEQ Mid Bandwidth, the one knob whose default is not 0.
  float knobs[2][9] = {{0, 0, 0, 0, 0, 0, 0, 0.7f, 0}, {0, 0, 0, 0, 0, 0, 0, 0.7f, 0}};
  unsigned midSide = 0, leftRight = 0;
};

TavroVintageEQ::TavroVintageEQ(ElementHost* host, const String& name, float sampleRate, ChannelConfig config)
    : TavroChainElement(host, name, config, kOwnParamCount, 0, 0, 1, sampleRate), impl_(new Impl) {
  Impl& m = *impl_;
  AuxProcessingElementWrapper::ModeChangeBypassOptions options;
  options.fadeOutMs = 30.0f;
  options.holdMs = 100.0f;
  options.fadeInMs = 50.0f;
  // The wrapper makes its engines through this factory, which drops the name it is handed because
  // the engine's constructor takes none.
  m.wrapper = std::make_shared<AuxProcessingElementWrapper>(
      host, name, sampleRate, config,
      [](ElementHost* h, const String&, float rate, ChannelConfig c) -> std::shared_ptr<ElementDispatcher> {
        return std::make_shared<Engine>(h, rate, c);
      },
      1, options);
  // Attached by raw pointer, so ownership stays with Impl. The wrapper must exist before the
  // registrations below, which ask it for parameter indices.
  AttachElement(m.wrapper.get());

  // The default is a position, not a frequency: 2 selects "45 Hz" here, and 3 selects "8000 Hz"
  // for the high boost.
  registerAndBindMainAndAuxEnumParam(kEQPLowFrequency, String("EQP Low Frequency"), value_range<unsigned>(0, 4), 2,
                                     kEQPLowLabels, &m.enums[0][0], &m.enums[1][0]);
  registerAndBindMainAndAuxFloatParam(kEQPLowBoost, String("EQP Low Boost"), String(), kKnob, 0.0f, &m.knobs[0][0],
                                      &m.knobs[1][0], kUnit, false);
  registerAndBindMainAndAuxFloatParam(kEQPLowAtten, String("EQP Low Atten"), String(), kKnob, 0.0f, &m.knobs[0][1],
                                      &m.knobs[1][1], kUnit, false);
  registerAndBindMainAndAuxEnumParam(kEQPHighBoostFrequency, String("EQP High Boost Frequency"),
                                     value_range<unsigned>(0, 6), 3, kEQPHighBoostLabels, &m.enums[0][1],
                                     &m.enums[1][1]);
  registerAndBindMainAndAuxFloatParam(kEQPHighBoost, String("EQP High Boost"), String(), kKnob, 0.0f, &m.knobs[0][2],
                                      &m.knobs[1][2], kUnit, false);
  // The module shows a Q while the engine takes a bandwidth, hence the second name and the
  // inverted map: Q 0 gives bandwidth 1, Q 10 gives 0.
  registerAndBindMainAndAuxFloatParam(kEQPHighBoostQ, String("EQP High Boost Q"), String("EQP High Boost Bandwidth"),
                                      kKnob, 0.0f, &m.knobs[0][3], &m.knobs[1][3], kUnit, true);
  registerAndBindMainAndAuxEnumParam(kEQPHighAttenFrequency, String("EQP High Atten Frequency"),
                                     value_range<unsigned>(0, 2), 1, kEQPHighAttenLabels, &m.enums[0][2],
                                     &m.enums[1][2]);
  registerAndBindMainAndAuxFloatParam(kEQPHighAtten, String("EQP High Atten"), String(), kKnob, 0.0f, &m.knobs[0][4],
                                      &m.knobs[1][4], kUnit, false);
  registerAndBindMainAndAuxEnumParam(kMEQLowFrequency, String("MEQ Low Frequency"), value_range<unsigned>(0, 4), 2,
                                     kMEQLowLabels, &m.enums[0][3], &m.enums[1][3]);
  registerAndBindMainAndAuxFloatParam(kMEQLowBoost, String("MEQ Low Boost"), String(), kKnob, 0.0f, &m.knobs[0][5],
                                      &m.knobs[1][5], kUnit, false);
  registerAndBindMainAndAuxEnumParam(kMEQMidFrequency, String("MEQ Mid Frequency"), value_range<unsigned>(0, 10), 5,
                                     kMEQMidLabels, &m.enums[0][4], &m.enums[1][4]);
  registerAndBindMainAndAuxFloatParam(kMEQMidCut, String("MEQ Mid Cut"), String(), kKnob, 0.0f, &m.knobs[0][6],
                                      &m.knobs[1][6], kUnit, false);
  // This knob already runs from 0 to 1, so its map changes nothing and 0.7 arrives as 0.7.
  // GetMEQSettings reads it with the same range.
  registerAndBindMainAndAuxFloatParam(kMEQMidBandwidth, String("MEQ Mid Bandwidth"), String(), kUnit, 0.7f,
                                      &m.knobs[0][7], &m.knobs[1][7], kUnit, false);
  registerAndBindMainAndAuxEnumParam(kMEQHighFrequency, String("MEQ High Frequency"), value_range<unsigned>(0, 4), 2,
                                     kMEQHighLabels, &m.enums[0][5], &m.enums[1][5]);
  registerAndBindMainAndAuxFloatParam(kMEQHighBoost, String("MEQ High Boost"), String(), kKnob, 0.0f, &m.knobs[0][8],
                                      &m.knobs[1][8], kUnit, false);

  AuxProcessingElementWrapper* wrapper = m.wrapper.get();
  // The forwarded controls exist once for the whole module and need no storage in Impl.
  registerForwardedParam(kProcessingMode, String("Processing Mode"), wrapper, String("Processing Mode"));
  registerForwardedParam(kSoloMain, String("Solo Main"), wrapper, String("Solo Main"));
  registerForwardedParam(kSoloAux, String("Solo Aux"), wrapper, String("Solo Aux"));
  registerForwardedParam(kBypassMain, String("Bypass Main"), wrapper, String("Bypass Main"));
  registerForwardedParam(kBypassAux, String("Bypass Aux"), wrapper, String("Bypass Aux"));
  registerForwardedParam(kLinkProcessingModeControls, String("Link Processing Mode Controls"), wrapper,
                         String("Link Processing Mode Controls"));
  // Neither selection is bound to the wrapper. DisplayPrefix reads them, so they change which path
  // is shown and not how audio is routed.
  registerEnumParam(kMidSideSelection, String("Mid/Side Selection"), value_range<unsigned>(0, 1), 0, kMidSideLabels,
                    &m.midSide);
  registerEnumParam(kLeftRightSelection, String("Left/Right Selection"), value_range<unsigned>(0, 1), 0,
                    kLeftRightLabels, &m.leftRight);

  // Comes after the last registration; a new parameter belongs above this call.
  finishParamRegistration();
  ReservePreMeterDelay();
}

// Defined here because the unique_ptr needs the complete Impl to destroy it, and the header only
// declares that type.
TavroVintageEQ::~TavroVintageEQ() = default;

// Registers the main copy at index and the aux copy at index + kAuxOffset, with the same range,
// default and map. EQP Low Boost therefore takes indices 1 and 16.
void TavroVintageEQ::registerAndBindMainAndAuxFloatParam(unsigned index, const String& name,
                                                         const String& engineName, value_range<float> range,
                                                         float defaultValue, float* mainValue, float* auxValue,
                                                         value_range<float> engineRange, bool inverted) {
  AuxProcessingElementWrapper* wrapper = impl_->wrapper.get();
  // An empty engine name means that the engine parameter is called the same as the module's.
  const String target = engineName.IsEmpty() ? name : engineName;
  // Captures by value, since the binding keeps the map after this call has returned and its
  // arguments are gone.
  std::function<float(float)> map = [range, engineRange, inverted](float v) {
    return MapKnob(v, range, engineRange, inverted);
  };
  registerFloatParam(index, name, range, defaultValue, mainValue).Bind(wrapper, wrapper->GetParamIndexForID(target), map);
  registerFloatParam(index + kAuxOffset, Join(AuxPrefix(), name), range, defaultValue, auxValue)
      .Bind(wrapper, wrapper->GetParamIndexForID(Join(AuxPrefix(), target)), map);
}

// Same pairing as for the knobs, but with no map: a position goes to the engine by number, so the
// label order has to follow the engine's own numbering.
void TavroVintageEQ::registerAndBindMainAndAuxEnumParam(unsigned index, const String& name,
                                                        value_range<unsigned> range, unsigned defaultValue,
                                                        const char* const* labels, unsigned* mainValue,
                                                        unsigned* auxValue) {
  AuxProcessingElementWrapper* wrapper = impl_->wrapper.get();
  registerEnumParam(index, name, range, defaultValue, labels, mainValue)
      .Bind(wrapper, wrapper->GetParamIndexForID(name));
  registerEnumParam(index + kAuxOffset, Join(AuxPrefix(), name), range, defaultValue, labels, auxValue)
      .Bind(wrapper, wrapper->GetParamIndexForID(Join(AuxPrefix(), name)));
}

// The name must already carry the path prefix. Range and inversion have to repeat those given at
// registration, or the result would differ from what the engine receives.
float TavroVintageEQ::ReadKnob(const String& name, value_range<float> range, bool inverted) const {
  return MapKnob(GetFloatParam(kUIThread, GetParamIndexForID(name)), range, kUnit, inverted);
}

void TavroVintageEQ::GetEQPSettings(ElementThreadID thread, Shared::PassiveEQ::EQPSettings& out,
                                    const String& prefix) const {
  // The lambdas below read the UI thread's values whatever the argument says, so other threads are
  // turned away first.
  if (thread != kUIThread) return;
  auto position = [&](const char* n) { return GetEnumParam(kUIThread, GetParamIndexForID(Join(prefix, String(n)))); };
  auto knob = [&](const char* n, bool inverted) { return ReadKnob(Join(prefix, String(n)), kKnob, inverted); };
  out.lowFrequency = position("EQP Low Frequency");
  out.highBoostFrequency = position("EQP High Boost Frequency");
  out.highAttenFrequency = position("EQP High Atten Frequency");
  out.lowBoost = knob("EQP Low Boost", false);
  out.lowAtten = knob("EQP Low Atten", false);
  out.highBoost = knob("EQP High Boost", false);
  // Inverted as in the binding, because the field is a bandwidth: a Q of 2 gives 0.8.
  out.highBoostBandwidth = knob("EQP High Boost Q", true);
  out.highAtten = knob("EQP High Atten", false);
}

void TavroVintageEQ::GetMEQSettings(ElementThreadID thread, Shared::PassiveEQ::MEQSettings& out,
                                    const String& prefix) const {
  if (thread != kUIThread) return;
  auto position = [&](const char* n) { return GetEnumParam(kUIThread, GetParamIndexForID(Join(prefix, String(n)))); };
  auto knob = [&](const char* n) { return ReadKnob(Join(prefix, String(n)), kKnob, false); };
  out.lowFrequency = position("MEQ Low Frequency");
  out.midFrequency = position("MEQ Mid Frequency");
  out.highFrequency = position("MEQ High Frequency");
  out.lowBoost = knob("MEQ Low Boost");
  out.midCut = knob("MEQ Mid Cut");
  out.highBoost = knob("MEQ High Boost");
  // Read outside the knob lambda, which assumes 0 to 10 and would turn 0.7 into 0.07.
  out.midBandwidth = ReadKnob(Join(prefix, String("MEQ Mid Bandwidth")), kUnit, false);
}

// Mode 1 follows the Mid/Side selection and mode 2 the Left/Right one, where 1 picks the aux path.
// In other modes the main path is shown, and the selections are ignored.
String TavroVintageEQ::DisplayPrefix(ElementThreadID thread) const {
  switch (GetEnumParam(thread, kProcessingMode)) {
    case 1:
      return GetEnumParam(thread, kMidSideSelection) == 1 ? AuxPrefix() : String("");
    case 2:
      return GetEnumParam(thread, kLeftRightSelection) == 1 ? AuxPrefix() : String("");
    default:
      return String("");
  }
}

Shared::PassiveEQ::EQPSettings TavroVintageEQ::GetDisplayedEQPSettings(ElementThreadID thread) const {
  Shared::PassiveEQ::EQPSettings s;
  GetEQPSettings(thread, s, DisplayPrefix(thread));
  return s;
}

Shared::PassiveEQ::MEQSettings TavroVintageEQ::GetDisplayedMEQSettings(ElementThreadID thread) const {
  Shared::PassiveEQ::MEQSettings s;
  GetMEQSettings(thread, s, DisplayPrefix(thread));
  return s;
}

std::vector<std::vector<String>> TavroVintageEQ::GetLinkedParamGroups() const {
  std::vector<std::vector<String>> groups;
  // Gives one pair per control, main name first, such as "MEQ Mid Cut" with "Aux: MEQ Mid Cut".
  for (const char* n : kControlNames) groups.push_back({String(n), Join(AuxPrefix(), String(n))});
  return groups;
}

AuxProcessingElementWrapper* TavroVintageEQ::GetWrapper() const { return impl_->wrapper.get(); }

unsigned TavroVintageEQ::ComputeLatency(ElementThreadID thread) {
  // Latency drops to 0 only when the module is inactive and has no bypass crossfade; with the
  // crossfade enabled, the wrapper's latency is still reported.
  if (!IsActive(thread) && !IsBypassCrossfadeEnabled()) return 0;
  return impl_->wrapper->GetLatency(thread);
}

unsigned TavroVintageEQ::ComputeMaxLatency() { return impl_->wrapper->GetMaxLatency(); }

// Clears the wrapper along with the base element's own state, so both start afresh together.
void TavroVintageEQ::ResetDSP() {
  impl_->wrapper->Reset();
  TavroChainElement::ResetDSP();
}

void TavroVintageEQ::ProcessDSP(unsigned frames, float** channels) {
  // The wrapper overwrites the channel buffers, so the input has to be metered before it runs and
  // the output after.
  ProcessPreElementMeter(frames, channels);
  impl_->wrapper->Process(frames, channels);
  ProcessPostElementMeter(frames, channels);
}

}  // namespace DSP
