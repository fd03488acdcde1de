#include "dsp/modules/FIREqualizer.h"

#include <algorithm>
#include <cmath>

namespace DSP {
namespace Shared {
namespace EqualizerFIR {

const char* const kModeNames[] = {"Analog", "Surgical"};
const char* const kPhaseNames[] = {"Minimum", "Linear", "Mixed"};
const char* const kResolutionNames[] = {"48 Hz", "24 Hz", "12 Hz", "6 Hz", "3 Hz"};
const char* const kBufferNames[] = {"128", "256", "512", "1024", "2048", "4096", "8192"};
const char* const kAmountNames[] = {"Boost/Flatten", "Smoothing"};

namespace {

const float kResolutions[5] = {48.0f, 24.0f, 12.0f, 6.0f, 3.0f};
const unsigned kSubBlocks[7] = {128, 256, 512, 1024, 2048, 4096, 8192};

unsigned PowerOfTwoAtLeast(float x) {
  unsigned n = 8;
  while (float(n) < x) n *= 2;
  return n;
}

String BandName(const char* pattern, unsigned band) { return String(pattern).Arg(band + 1); }

}  // namespace

EqualizerFIR::EqualizerFIR(ElementHost* host, float sampleRate, ChannelConfig config, unsigned bandCount,
                           FirSet* firs)
    : ElementDispatcher(host, String("EqualizerFIR"), config, 0, 0, sampleRate, 1),
      MultibandParamMapper(bandCount, kFirstBandParam, kKindsPerBand) {
  init(firs);
}

EqualizerFIR::EqualizerFIR(ElementHost* host, float sampleRate, ChannelConfig config, const BandLayout& layout,
                           FirSet* firs)
    : ElementDispatcher(host, String("EqualizerFIR"), config, 0, 0, sampleRate, 1),
      MultibandParamMapper(layout.bands, kFirstBandParam, kKindsPerBand),
      ranges_(layout.ranges) {
  init(firs);
}

EqualizerFIR::~EqualizerFIR() {
  // Commands still queued (an engine made and dropped before any idle pass)
  // finish while the engine they change is whole.
  RunDirectCommands();
  RunUICommands();
  DeleteQueuedCommands();
}

unsigned EqualizerFIR::fftSize(unsigned resolution) const {
  const float r = kResolutions[std::min(resolution, 4u)];
  return PowerOfTwoAtLeast((1.0f / r) * 0.7f * GetSampleRate());
}

unsigned EqualizerFIR::maxFFTSize() const { return PowerOfTwoAtLeast(GetSampleRate() * 0.23333333f); }

unsigned EqualizerFIR::fftSizeFor(ElementThreadID thread) const { return fftSize(GetEnumParam(thread, kResolution)); }

unsigned EqualizerFIR::subBlockSize(ElementThreadID thread) const {
  return kSubBlocks[std::min(GetEnumParam(thread, kBufferSize), 6u)];
}

void EqualizerFIR::init(FirSet* firs) {
  ElementHost* host = GetHost();
  bands_.resize(GetNumBands());
  // The processing context draws its scratch from the host's processing
  // pool; the UI context must not share that pool with the audio thread.
  if (firs && firs->first && firs->second) {
    ctx_[1].fir = firs->first;
    ctx_[0].fir = firs->second;
  } else {
    ctx_[1].fir = std::make_shared<::Fir>(nullptr);
    ctx_[0].fir = std::make_shared<::Fir>(host);
  }
  newSpectrum_ = false;
  const unsigned nMax = maxFFTSize();
  for (Context& cx : ctx_) {
    for (unsigned r = 0; r < 5; ++r) {
      const unsigned N = fftSize(r);
      cx.fir->PrepareRealPair(N);
      cx.fir->PrepareComplex(4 * N);
      cx.fir->PrepareWindow(N, 9.0f);
      if (&cx == &ctx_[1]) cx.fir->PrepareWindow(N, 18.0f);
    }
    cx.fir->ReserveMemory();
    cx.minimum.reserve(nMax / 2 + 1);
    cx.linear.reserve(nMax / 2 + 1);
    cx.maximum.reserve(nMax / 2 + 1);
    cx.work.reserve(nMax / 2 + 1);
    for (auto& v : cx.state.v) v.reserve(nMax + 1);
    for (auto& v : cx.input.v) v.reserve(nMax + 1);
  }
  tapsDSP_.reserve(nMax);
  tapsUI_.reserve(nMax);
  displayUI_.reserve(nMax);
  for (unsigned c = 0; c < GetNumChannels(); ++c)
    convolvers_.emplace_back(new PartConvNoLock(65536, 1, 1, 10, 10, host, true));
  registerParams();
  ReserveFixedBlockSize(8192);
  computeMatchingCurve(ctx_[1].input, ctx_[1].state, fftSizeFor(kUIThread), GetSampleRate(),
                       GetFloatParam(kUIThread, kSmoothing));
  for (int i = 0; i < 4; ++i) {
    ctx_[0].input.v[i] = ctx_[1].input.v[i];
    ctx_[0].state.v[i] = ctx_[1].state.v[i];
    spectrumBuffers_.v[i].reserve(nMax);
  }
  PostCommand(new SetMatchingSpectrumCommand(this, nMax));
  designFilter(kDSPThread, tapsDSP_, false);
  loadTaps(tapsDSP_, false);
  initialised_ = true;
  updateProcessingLayout();
  if (host) host->Reserve(GetPoolMemorySize());
}

void EqualizerFIR::registerGlobal(unsigned index, const char* name, float lo, float hi, float def, float* var) {
  registerFloatParam(index, String(name), value_range<float>(lo, hi), def, var,
                     [this, index](float) {
                       if (!initialised_) return;
                       if (index == kMatchingAmount || index == kSmoothing)
                         onMatchingParamChangedDSP();
                       else
                         reloadFilterDSP();
                     },
                     [this, index](float v) { postGlobal(index, v); });
}

void EqualizerFIR::registerParams() {
  registerBoolParam(kBypass, String("Bypass"), true, &bypass_,
                    [this](bool on) {
                      if (!initialised_) return;
                      if (on)
                        for (auto& c : convolvers_) c->Reset();
                      updateProcessingLayout();
                    },
                    [this](bool v) { postGlobal(kBypass, v ? 1.0f : 0.0f); });
  registerBoolParam(kMatching, String("Matching"), false, &matching_,
                    [this](bool) {
                      if (initialised_) onMatchingParamChangedDSP();
                    },
                    [this](bool v) { postGlobal(kMatching, v ? 1.0f : 0.0f); });
  registerGlobal(kBoostFlatten, "Boost/Flatten Gain", 0, 200, 100, &boost_);
  registerGlobal(kNarrowWiden, "Narrow/Widen Q", 0, 200, 100, &narrow_);
  registerGlobal(kAmountPercent, "EQ Module Amount Percent", 0, 200, 100, &amountPercent_);
  registerGlobal(kMatchingAmount, "EQ: Matching Amount", 0, 100, 10, &matchingAmount_);
  registerGlobal(kSmoothing, "EQ: Smoothing Amount", 0, 1, 0.5f, &smoothing_);
  struct EnumParam {
    unsigned index;
    const char* name;
    unsigned max, def;
    const char* const* labels;
    unsigned* var;
  };
  const EnumParam enums[] = {{kEQMode, "EQ Mode", 1, 0, kModeNames, &eqMode_},
                             {kPhaseMode, "Phase Mode", 2, 1, kPhaseNames, &phaseMode_},
                             {kResolution, "EQ Resolution", 4, 2, kResolutionNames, &resolution_},
                             {kBufferSize, "Buffer Size", 6, 3, kBufferNames, &bufferSize_},
                             {kAmountConfig, "EQ Module Amount Config", 1, 0, kAmountNames, &amountConfig_}};
  for (const EnumParam& p : enums) {
    const unsigned index = p.index;
    registerEnumParam(index, String(p.name), value_range<unsigned>(0, p.max), p.def, p.labels, p.var,
                      [this, index](unsigned) {
                        if (!initialised_) return;
                        if (index != kBufferSize) reloadFilterDSP();
                        if (index == kPhaseMode || index == kResolution || index == kBufferSize)
                          updateProcessingLayout();
                      },
                      [this, index](unsigned v) { postGlobal(index, float(v)); });
  }
  auto bandDSP = [this](float) { onBandChangedDSP(); };
  for (unsigned b = 0; b < GetNumBands(); ++b) {
    BandState& s = bands_[b];
    registerFloatParam(paramIndex(b, kFrequency), BandName("Band %1 Freq", b),
                       value_range<float>(ranges_.frequencyMin, ranges_.frequencyMax), 1000.0f, &s.frequency, bandDSP,
                       [this, b](float v) { postBand(b, kFrequency, v); });
    registerFloatParam(paramIndex(b, kQ), BandName("Band %1 Q", b), value_range<float>(ranges_.qMin, ranges_.qMax),
                       0.707f, &s.q, bandDSP, [this, b](float v) { postBand(b, kQ, v); });
    registerFloatParam(paramIndex(b, kGain), BandName("Band %1 Gain", b),
                       value_range<float>(ranges_.gainMin, ranges_.gainMax), 0.0f, &s.gain, bandDSP,
                       [this, b](float v) { postBand(b, kGain, v); });
    registerFloatParam(paramIndex(b, kPhase), BandName("Band %1 Phase", b), value_range<float>(-1.0f, 1.0f), 0.0f,
                       &s.phase, bandDSP, [this, b](float v) { postBand(b, kPhase, v); });
    registerBoolParam(paramIndex(b, kEnable), BandName("Band %1 Enable", b), false, &s.enable,
                      [this](bool) { onBandChangedDSP(); },
                      [this, b](bool v) { postBand(b, kEnable, v ? 1.0f : 0.0f); });
    registerEnumParam(paramIndex(b, kShape), BandName("Band %1 Shape", b),
                      value_range<unsigned>(0, EqualizerIIR::kShapeCount - 1), 0, EqualizerIIR::kShapeNames,
                      &s.shape, [this](unsigned) { onBandChangedDSP(); },
                      [this, b](unsigned v) { postBand(b, kShape, float(v)); });
  }
  finishParamRegistration();
}

void EqualizerFIR::onBandChangedDSP() {
  if (initialised_) reloadFilterDSP();
}

void EqualizerFIR::postGlobal(unsigned index, float v) {
  GlobalParamsChange c;
  switch (index) {
    case kBypass: c.bypass.set(v != 0); break;
    case kMatching: c.matching.set(v != 0); break;
    case kBoostFlatten: c.boost.set(v); break;
    case kNarrowWiden: c.narrow.set(v); break;
    case kAmountPercent: c.amountPercent.set(v); break;
    case kMatchingAmount: c.matchingAmount.set(v); break;
    case kSmoothing: c.smoothing.set(v); break;
    case kEQMode: c.eqMode.set(unsigned(v)); break;
    case kPhaseMode: c.phaseMode.set(unsigned(v)); break;
    case kResolution: c.resolution.set(unsigned(v)); break;
    case kBufferSize: c.bufferSize.set(unsigned(v)); break;
    case kAmountConfig: c.amountConfig.set(unsigned(v)); break;
    default: return;
  }
  PostCommand(new SetGlobalParamsCommand(this, c));
}

void EqualizerFIR::postBand(unsigned band, unsigned kind, float v) {
  BandParamsChange c;
  switch (kind) {
    case kFrequency: c.frequency.set(v); break;
    case kGain: c.gain.set(v); break;
    case kQ: c.q.set(v); break;
    case kPhase: c.phase.set(v); break;
    case kEnable: c.enable.set(v != 0); break;
    case kShape: c.shape.set(unsigned(v)); break;
    default: return;
  }
  PostCommand(new SetBandParamsCommand(this, band, c));
}

bool EqualizerFIR::IsActive(ElementThreadID thread) const noexcept {
  if (!IsParamRegistrationFinished()) return !bypass_;
  return !GetBoolParam(thread, kBypass);
}

unsigned EqualizerFIR::getFilterDelay(ElementThreadID thread) const {
  return GetEnumParam(thread, kPhaseMode) == kPhaseMinimum ? 0 : fftSizeFor(thread) / 2 - 1;
}

unsigned EqualizerFIR::ComputeLatency(ElementThreadID thread) {
  if (!IsActive(thread)) return 0;
  return subBlockSize(thread) - 1 + getFilterDelay(thread);
}

unsigned EqualizerFIR::ComputeMaxLatency() { return maxFFTSize() / 2 + 8191; }

void EqualizerFIR::ResetDSP() {
  for (auto& c : convolvers_) c->Reset();
}

void EqualizerFIR::ProcessDSP(unsigned frames, float** channels) {
  if (!IsActive(kDSPThread) || !channels) return;
  for (unsigned c = 0; c < GetNumChannels() && c < convolvers_.size(); ++c) convolvers_[c]->Process(frames, channels[c]);
}

unsigned EqualizerFIR::GetExtraPoolMemorySize() {
  return convolvers_.empty() ? 0 : convolvers_.front()->ScratchBytes();
}

void EqualizerFIR::loadTaps(const std::vector<float>& taps, bool keepState) {
  if (taps.empty()) return;
  float* response = const_cast<float*>(taps.data());
  for (auto& c : convolvers_) c->SetImpulseResponse(unsigned(taps.size()), &response, keepState, true);
}

void EqualizerFIR::reloadFilterDSP() {
  if (designsHeld_ && !tapsDSP_.empty()) {
    dspDesignHeld_ = true;
    lastHeldOnDSPSide_ = true;
    ++heldDesigns_;
    return;
  }
  designFilter(kDSPThread, tapsDSP_, false);
  loadTaps(tapsDSP_, true);
}

void EqualizerFIR::ReleaseDesigns() {
  if (!designsHeld_) return;
  designsHeld_ = false;
  // Where both sides settled on the same values (matching, whose curves
  // each side keeps, aside) the processing side's design is the UI side's:
  // it is made once.
  const bool shared = dspDesignHeld_ && uiDesignHeld_ && sidesDesignAlike();
  if (shared) designUI();
  // The convolvers end with the taps of the side that asked last, as they
  // would have; a change made on the UI side brings its taps by a command.
  auto designUISide = [this] {
    if (uiDesignHeld_) PostCommand(new SetGlobalParamsCommand(this, GlobalParamsChange()));
  };
  auto designDSPSide = [this, shared] {
    if (!dspDesignHeld_) return;
    if (!shared) {
      reloadFilterDSP();
      return;
    }
    tapsDSP_ = tapsUI_;
    ++sharedDesigns_;
    loadTaps(tapsDSP_, true);
  };
  if (lastHeldOnDSPSide_) designUISide();
  designDSPSide();
  if (!lastHeldOnDSPSide_) designUISide();
  dspDesignHeld_ = uiDesignHeld_ = lastHeldOnDSPSide_ = false;
}

void EqualizerFIR::updateProcessingLayout() {
  SetFixedBlockSize(IsActive(kDSPThread) ? subBlockSize(kDSPThread) : 0);
  Reset();
  if (ElementHost* host = GetHost()) host->NotifyProcessingSideChange();
}

void EqualizerFIR::designUI() {
  if (designsHeld_ && !(tapsUI_.empty() && tapsDSP_.empty())) {
    // The commands made meanwhile carry taps (they bring their values to
    // the processing side only with taps): the processing side's until the
    // release.
    if (tapsUI_.empty()) {
      tapsUI_ = tapsDSP_;
      uiDesignCurrent_ = false;
    }
    uiDesignHeld_ = true;
    lastHeldOnDSPSide_ = false;
    ++heldDesigns_;
    return;
  }
  // A bracket that closes over no change (each sealing of an element that
  // wraps the engine) asks again for the design the UI side holds.
  if (uiDesignInputsUnchanged()) {
    ++reusedUIDesigns_;
    return;
  }
  designUIFromParams();
}

bool EqualizerFIR::sidesDesignAlike() const {
  if (GetBoolParam(kUIThread, kMatching) || GetBoolParam(kDSPThread, kMatching)) return false;
  const DispatchTable& table = GetDispatchTable();
  for (unsigned i = 0; i < table.GetNumParams(); ++i)
    if (!(table.GetValue(kUIThread, i) == table.GetValue(kDSPThread, i))) return false;
  return true;
}

bool EqualizerFIR::uiDesignInputsUnchanged() const {
  if (!uiDesignCurrent_ || tapsUI_.empty() || uiDesignRate_ != GetSampleRate()) return false;
  const DispatchTable& table = GetDispatchTable();
  const unsigned n = table.GetNumParams();
  if (uiDesignParams_.size() != n) return false;
  for (unsigned i = 0; i < n; ++i)
    if (!(table.GetValue(kUIThread, i) == uiDesignParams_[i])) return false;
  if (!GetBoolParam(kUIThread, kMatching)) return uiDesignCurve_.empty();
  return uiDesignCurve_ == ctx_[1].state.v[0];
}

void EqualizerFIR::keepUIDesignInputs() {
  const DispatchTable& table = GetDispatchTable();
  const unsigned n = table.GetNumParams();
  uiDesignParams_.resize(n);
  for (unsigned i = 0; i < n; ++i) uiDesignParams_[i] = table.GetValue(kUIThread, i);
  if (GetBoolParam(kUIThread, kMatching))
    uiDesignCurve_ = ctx_[1].state.v[0];
  else
    uiDesignCurve_.clear();
  uiDesignRate_ = GetSampleRate();
  uiDesignCurrent_ = true;
}

void EqualizerFIR::designUIFromParams() {
  designFilter(kUIThread, tapsUI_, false);
  // Where the module amount leaves every band's values as they are, the
  // design without it is the same: the display and the bands' display taps
  // of the other kind are copies.
  const unsigned designed = std::min<unsigned>(GetNumBands(), kMaxDesignedBands);
  bool amountNeutral = true;
  for (unsigned b = 0; b < designed && amountNeutral; ++b)
    amountNeutral = effectiveFrequency(kUIThread, b) == GetFloatParam(kUIThread, paramIndex(b, kFrequency)) &&
                    effectiveGain(kUIThread, b) == GetFloatParam(kUIThread, paramIndex(b, kGain)) &&
                    effectiveQ(kUIThread, b) == GetFloatParam(kUIThread, paramIndex(b, kQ));
  if (!amountNeutral) {
    designFilter(kUIThread, displayUI_, true);
    keepUIDesignInputs();
    return;
  }
  displayUI_ = tapsUI_;
  const bool surgical = GetEnumParam(kUIThread, kEQMode) == kModeSurgical;
  for (unsigned b = 0; b < designed && b < bands_.size(); ++b) {
    const unsigned shape = GetEnumParam(kUIThread, paramIndex(b, kShape));
    BandState& s = bands_[b];
    if (surgical || shape == EqualizerIIR::kBrickwallLowPass || shape == EqualizerIIR::kBrickwallHighPass)
      s.displayFirst = s.displaySecond;
    else if (GetBoolParam(kUIThread, paramIndex(b, kEnable)))
      s.displaySecond = s.displayFirst;
  }
  keepUIDesignInputs();
}

void EqualizerFIR::OnParamsChanged(bool changed) {
  if (!changed || !initialised_) return;
  bool allPending = true;
  for (unsigned i = kBoostFlatten; i <= kAmountPercent; ++i) allPending = allPending && HasPendingCommands(i);
  if (allPending) return;
  updateMatchingCurveUI();
  designUI();
}

void EqualizerFIR::OnEndParamChanges() {
  if (!initialised_ || IsInParamChanges()) return;
  updateMatchingCurveUI();
  PostCommand(new SetGlobalParamsCommand(this, GlobalParamsChange()));
}

GlobalParams EqualizerFIR::snapshotGlobalParams(ElementThreadID t) const {
  GlobalParams g;
  g.boost = GetFloatParam(t, kBoostFlatten);
  g.narrow = GetFloatParam(t, kNarrowWiden);
  g.amountPercent = GetFloatParam(t, kAmountPercent);
  g.eqMode = GetEnumParam(t, kEQMode);
  g.phaseMode = GetEnumParam(t, kPhaseMode);
  g.resolution = GetEnumParam(t, kResolution);
  g.bufferSize = GetEnumParam(t, kBufferSize);
  g.amountConfig = GetEnumParam(t, kAmountConfig);
  g.bypass = GetBoolParam(t, kBypass);
  g.matching = GetBoolParam(t, kMatching);
  return g;
}

BandState EqualizerFIR::snapshotBand(ElementThreadID t, unsigned b) const {
  BandState s;
  if (b >= GetNumBands()) return s;
  s.enable = GetBoolParam(t, paramIndex(b, kEnable));
  s.shape = GetEnumParam(t, paramIndex(b, kShape));
  s.frequency = GetFloatParam(t, paramIndex(b, kFrequency));
  s.gain = GetFloatParam(t, paramIndex(b, kGain));
  s.q = GetFloatParam(t, paramIndex(b, kQ));
  s.phase = GetFloatParam(t, paramIndex(b, kPhase));
  return s;
}

bool EqualizerFIR::usesAnalogPath(ElementThreadID t, unsigned b) const {
  const unsigned shape = GetEnumParam(t, paramIndex(b, kShape));
  return GetEnumParam(t, kEQMode) == kModeAnalog && shape != EqualizerIIR::kBrickwallLowPass &&
         shape != EqualizerIIR::kBrickwallHighPass;
}

const std::vector<float>& EqualizerFIR::getBandDisplayTaps(unsigned band) const {
  return bands_[std::min<size_t>(band, bands_.size() - 1)].displaySecond;
}

const std::vector<float>& EqualizerFIR::getBandTaps(unsigned band, bool second) const {
  const BandState& s = bands_[std::min<size_t>(band, bands_.size() - 1)];
  return second ? s.displaySecond : s.displayFirst;
}

// ---- Commands ----

SetBandParamsCommand::SetBandParamsCommand(EqualizerFIR* engine, unsigned band, const BandParamsChange& change)
    : engine_(engine), band_(band), change_(change) {
  EqualizerFIR& e = *engine_;
  auto mark = [&](bool flagged, unsigned kind) {
    if (flagged) e.AddPendingCommand(e.paramIndex(band, kind));
  };
  mark(change_.frequency.changed, EqualizerFIR::kFrequency);
  mark(change_.gain.changed, EqualizerFIR::kGain);
  mark(change_.q.changed, EqualizerFIR::kQ);
  mark(change_.phase.changed, EqualizerFIR::kPhase);
  mark(change_.enable.changed, EqualizerFIR::kEnable);
  mark(change_.shape.changed, EqualizerFIR::kShape);
  if (change_.shape.changed) e.SetEnumParamUIValueQuietly(e.paramIndex(band, EqualizerFIR::kShape), change_.shape.value);
  if (change_.frequency.changed)
    e.SetFloatParamUIValueQuietly(e.paramIndex(band, EqualizerFIR::kFrequency), change_.frequency.value);
  if (change_.gain.changed) e.SetFloatParamUIValueQuietly(e.paramIndex(band, EqualizerFIR::kGain), change_.gain.value);
  if (change_.q.changed) e.SetFloatParamUIValueQuietly(e.paramIndex(band, EqualizerFIR::kQ), change_.q.value);
  if (change_.phase.changed) e.SetFloatParamUIValueQuietly(e.paramIndex(band, EqualizerFIR::kPhase), change_.phase.value);
  if (change_.enable.changed) e.SetBoolParamUIValueQuietly(e.paramIndex(band, EqualizerFIR::kEnable), change_.enable.value);
  // Inside a change bracket the design waits for the bracket's end, whose
  // command loads it; a shape change still brings the taps that reset the
  // convolvers.
  valuesOnly_ = e.IsInParamChanges() && !change_.shape.changed;
  if (valuesOnly_) return;
  if (!e.IsInParamChanges()) e.designUI();
  taps_ = e.tapsUI_;
}

SetBandParamsCommand::~SetBandParamsCommand() { release(); }

void SetBandParamsCommand::release() {
  if (released_) return;
  released_ = true;
  EqualizerFIR& e = *engine_;
  auto unmark = [&](bool flagged, unsigned kind) {
    if (flagged) e.RemovePendingCommand(e.paramIndex(band_, kind));
  };
  unmark(change_.frequency.changed, EqualizerFIR::kFrequency);
  unmark(change_.gain.changed, EqualizerFIR::kGain);
  unmark(change_.q.changed, EqualizerFIR::kQ);
  unmark(change_.phase.changed, EqualizerFIR::kPhase);
  unmark(change_.enable.changed, EqualizerFIR::kEnable);
  unmark(change_.shape.changed, EqualizerFIR::kShape);
}

bool SetBandParamsCommand::ExecuteDSP() {
  EqualizerFIR& e = *engine_;
  if (!taps_.empty() || valuesOnly_) {
    const unsigned b = band_;
    bool shapeChanged = false;
    if (change_.shape.changed) {
      shapeChanged = e.bands_[b].shape != change_.shape.value;
      e.SetEnumParamDSPValueQuietly(e.paramIndex(b, EqualizerFIR::kShape), change_.shape.value);
    }
    if (change_.frequency.changed)
      e.SetFloatParamDSPValueQuietly(e.paramIndex(b, EqualizerFIR::kFrequency), change_.frequency.value);
    if (change_.gain.changed) e.SetFloatParamDSPValueQuietly(e.paramIndex(b, EqualizerFIR::kGain), change_.gain.value);
    if (change_.q.changed) e.SetFloatParamDSPValueQuietly(e.paramIndex(b, EqualizerFIR::kQ), change_.q.value);
    if (change_.phase.changed)
      e.SetFloatParamDSPValueQuietly(e.paramIndex(b, EqualizerFIR::kPhase), change_.phase.value);
    if (change_.enable.changed)
      e.SetBoolParamDSPValueQuietly(e.paramIndex(b, EqualizerFIR::kEnable), change_.enable.value);
    if (!valuesOnly_) e.loadTaps(taps_, !shapeChanged);
  }
  release();
  return false;
}

SetGlobalParamsCommand::SetGlobalParamsCommand(EqualizerFIR* engine, const GlobalParamsChange& change)
    : engine_(engine), change_(change) {
  EqualizerFIR& e = *engine_;
  forEachFlag(&EqualizerFIR::AddPendingCommand);
  const GlobalParamsChange& c = change_;
  if (c.boost.changed) e.SetFloatParamUIValueQuietly(EqualizerFIR::kBoostFlatten, c.boost.value);
  if (c.narrow.changed) e.SetFloatParamUIValueQuietly(EqualizerFIR::kNarrowWiden, c.narrow.value);
  if (c.amountPercent.changed) e.SetFloatParamUIValueQuietly(EqualizerFIR::kAmountPercent, c.amountPercent.value);
  if (c.matchingAmount.changed) e.SetFloatParamUIValueQuietly(EqualizerFIR::kMatchingAmount, c.matchingAmount.value);
  if (c.smoothing.changed) e.SetFloatParamUIValueQuietly(EqualizerFIR::kSmoothing, c.smoothing.value);
  if (c.eqMode.changed) e.SetEnumParamUIValueQuietly(EqualizerFIR::kEQMode, c.eqMode.value);
  if (c.phaseMode.changed) e.SetEnumParamUIValueQuietly(EqualizerFIR::kPhaseMode, c.phaseMode.value);
  if (c.resolution.changed) e.SetEnumParamUIValueQuietly(EqualizerFIR::kResolution, c.resolution.value);
  if (c.bufferSize.changed) e.SetEnumParamUIValueQuietly(EqualizerFIR::kBufferSize, c.bufferSize.value);
  if (c.amountConfig.changed) e.SetEnumParamUIValueQuietly(EqualizerFIR::kAmountConfig, c.amountConfig.value);
  if (c.bypass.changed) e.SetBoolParamUIValueQuietly(EqualizerFIR::kBypass, c.bypass.value);
  if (c.matching.changed) e.SetBoolParamUIValueQuietly(EqualizerFIR::kMatching, c.matching.value);
  if (c.matching.changed || c.matchingAmount.changed || c.smoothing.changed) e.updateMatchingCurveUI();
  if (!e.IsInParamChanges()) e.designUI();
  // What is heard is the design with the module amount, as on the
  // processing side; the display keeps the design without it.
  taps_ = e.tapsUI_;
  const unsigned nMax = e.maxFFTSize();
  for (int i = 0; i < 4; ++i) {
    state_.v[i].reserve(nMax + 1);
    state_.v[i] = e.ctx_[1].state.v[i];
  }
}

SetGlobalParamsCommand::~SetGlobalParamsCommand() {
  if (!released_) forEachFlag(&EqualizerFIR::RemovePendingCommand);
}

void SetGlobalParamsCommand::forEachFlag(void (EqualizerFIR::*op)(unsigned)) {
  EqualizerFIR& e = *engine_;
  const GlobalParamsChange& c = change_;
  const std::pair<bool, unsigned> flags[] = {
      {c.boost.changed, EqualizerFIR::kBoostFlatten},       {c.narrow.changed, EqualizerFIR::kNarrowWiden},
      {c.amountPercent.changed, EqualizerFIR::kAmountPercent}, {c.matchingAmount.changed, EqualizerFIR::kMatchingAmount},
      {c.smoothing.changed, EqualizerFIR::kSmoothing},      {c.eqMode.changed, EqualizerFIR::kEQMode},
      {c.phaseMode.changed, EqualizerFIR::kPhaseMode},      {c.resolution.changed, EqualizerFIR::kResolution},
      {c.bufferSize.changed, EqualizerFIR::kBufferSize},    {c.amountConfig.changed, EqualizerFIR::kAmountConfig},
      {c.bypass.changed, EqualizerFIR::kBypass},            {c.matching.changed, EqualizerFIR::kMatching}};
  for (const auto& f : flags)
    if (f.first) (e.*op)(f.second);
}

bool SetGlobalParamsCommand::ExecuteDSP() {
  EqualizerFIR& e = *engine_;
  if (!taps_.empty()) {
    const GlobalParamsChange& c = change_;
    if (c.boost.changed) e.SetFloatParamDSPValueQuietly(EqualizerFIR::kBoostFlatten, c.boost.value);
    if (c.narrow.changed) e.SetFloatParamDSPValueQuietly(EqualizerFIR::kNarrowWiden, c.narrow.value);
    if (c.amountPercent.changed) e.SetFloatParamDSPValueQuietly(EqualizerFIR::kAmountPercent, c.amountPercent.value);
    if (c.matchingAmount.changed)
      e.SetFloatParamDSPValueQuietly(EqualizerFIR::kMatchingAmount, c.matchingAmount.value);
    if (c.smoothing.changed) e.SetFloatParamDSPValueQuietly(EqualizerFIR::kSmoothing, c.smoothing.value);
    if (c.eqMode.changed) e.SetEnumParamDSPValueQuietly(EqualizerFIR::kEQMode, c.eqMode.value);
    if (c.phaseMode.changed) e.SetEnumParamDSPValueQuietly(EqualizerFIR::kPhaseMode, c.phaseMode.value);
    if (c.resolution.changed) e.SetEnumParamDSPValueQuietly(EqualizerFIR::kResolution, c.resolution.value);
    if (c.bufferSize.changed) e.SetEnumParamDSPValueQuietly(EqualizerFIR::kBufferSize, c.bufferSize.value);
    if (c.amountConfig.changed) e.SetEnumParamDSPValueQuietly(EqualizerFIR::kAmountConfig, c.amountConfig.value);
    if (c.bypass.changed) e.SetBoolParamDSPValueQuietly(EqualizerFIR::kBypass, c.bypass.value);
    if (c.matching.changed) e.SetBoolParamDSPValueQuietly(EqualizerFIR::kMatching, c.matching.value);
    if (c.bypass.changed && c.bypass.value)
      for (auto& conv : e.convolvers_) conv->Reset();
    if (c.eqMode.changed || c.phaseMode.changed || c.resolution.changed || c.bufferSize.changed ||
        c.bypass.changed || c.matching.changed)
      e.updateProcessingLayout();
    for (int i = 0; i < 4; ++i) e.ctx_[0].state.v[i].swap(state_.v[i]);
    e.loadTaps(taps_, true);
  }
  released_ = true;
  forEachFlag(&EqualizerFIR::RemovePendingCommand);
  return false;
}

}  // namespace EqualizerFIR
}  // namespace Shared
}  // namespace DSP
