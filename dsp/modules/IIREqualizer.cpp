/*
 * Runs a multiband equalizer as cascades of second-order sections, with parameter values kept
 * apart for the processing side and the UI side. A change made on the UI side becomes a command:
 * its constructor stores the UI values and designs the coefficients, and its ExecuteDSP later
 * stores the same values on the processing side and loads the finished block. A change that starts
 * on the processing side goes through the parameter handlers to updateBandFilters, which designs
 * into a shared scratch vector. Pending marks span the time between the two halves of a command.
 * ProcessDSP filters the audio in place with the bank that fits each enabled band's shape.
 */
#include "dsp/modules/IIREqualizer.h"

#include <algorithm>

#include "dsp/modules/EqualizerControllers.h"

namespace DSP {
namespace Shared {
namespace EqualizerIIR {

namespace {
// Section counts for which each band gets filters up front. A shape whose section count is not
// listed finds no bank: updateBandFilters loads nothing for it and ProcessDSP passes the band
// over.
const unsigned kBankSizes[4] = {1, 2, 4, 6};

// Bands count from 0 in the code and from 1 in names, so band 0 gives "Band 1 Gain".
String BandName(const char* pattern, unsigned band) { return String(pattern).Arg(band + 1); }
}  // namespace

EqualizerIIR::EqualizerIIR(ElementHost* host, ChannelConfig config, unsigned bandCount, IIRDesignSet* designs,
                           float sampleRate)
    : ElementDispatcher(host, String("EqualizerIIR"), config, 0, 0, sampleRate, 1),
      MultibandParamMapper(bandCount, kFirstBandParam, kKindsPerBand) {
  construct(host, designs);
}

EqualizerIIR::EqualizerIIR(ElementHost* host, ChannelConfig config, const BandLayout& layout, IIRDesignSet* designs,
                           float sampleRate)
    : ElementDispatcher(host, String("EqualizerIIR"), config, 0, 0, sampleRate, 1),
      MultibandParamMapper(layout.bands, kFirstBandParam, kKindsPerBand),
      ranges_(layout.ranges) {
  construct(host, designs);
}

EqualizerIIR::~EqualizerIIR() {
  // A queued band command gives its pending marks back when deleted: it
  // goes while the engine it marks is whole.
  DeleteQueuedCommands();
}

void EqualizerIIR::construct(ElementHost* host, IIRDesignSet* designs) {
  const unsigned n = GetNumBands();
  // Both vectors get their final size before registration, which hands out the addresses of fields
  // in states_. A later resize could move them and leave the parameters bound to freed memory.
  states_.assign(n, BandState());
  bands_.resize(n);
  const float fs = GetSampleRate();
  // Each side has its own design object, so a UI design and a processing-side design do not share
  // one. Without a design set the engine makes a private pair.
  if (designs) {
    designDSP_ = designs->GetDesign(fs);
    designUI_ = designs->GetSecondaryDesign(fs);
  } else {
    designDSP_ = std::make_shared<IIRDesign>(fs);
    designUI_ = std::make_shared<IIRDesign>(fs);
  }
  const unsigned channels = GetNumChannels();
  for (Band& band : bands_)
    for (unsigned s : kBankSizes) {
      // One filter per channel for every section count, made here so that a shape change while
      // audio runs only picks another bank.
      FilterBank& bank = band.banks[s];
      for (unsigned c = 0; c < channels; ++c) bank.push_back(std::make_shared<SmoothIIRFilter>(2, nullptr, s, fs));
    }
  // Room for the largest bank, 6 sections of 6 values, so that a design on the processing side
  // need not grow the vector.
  scratch_.reserve(36);
  // Banks and design objects have to exist by now, because finishing the registration runs
  // handlers that load filters.
  registerParams();
  // Sealing ran every processing-side handler with its default, so the
  // filters already describe the defaults; the UI side follows here.
  for (unsigned b = 0; b < n; ++b) designBandUI(b, uiBandState(b), Percentages());
  if (host) host->Reserve(8192);
}

void EqualizerIIR::registerParams() {
  const unsigned n = GetNumBands();
  const value_range<float> percent(0.0f, 200.0f);
  // The first handler redesigns directly on the processing side; the second takes a UI-side change
  // and posts it as a command. Both percentages enter every band's design, hence the full
  // redesign.
  registerFloatParam(kBoostFlatten, String("Boost/Flatten Gain"), percent, 100.0f, &percentages_.gain,
                     [this](float) { redesignAllBandsDSP(nullptr); },
                     [this](float v) {
                       GlobalParamsChange c;
                       c.gain.set(v);
                       setGlobalParams(true, c);
                     });
  registerFloatParam(kNarrowWiden, String("Narrow/Widen Q"), percent, 100.0f, &percentages_.q,
                     [this](float) { redesignAllBandsDSP(nullptr); },
                     [this](float v) {
                       GlobalParamsChange c;
                       c.q.set(v);
                       setGlobalParams(true, c);
                     });
  // Bypass and the band enables change no coefficients, so they have no handler that posts a
  // command.
  registerBoolParam(kBypass, String("Bypass"), true, &bypass_, [this](bool on) { onBypassDSP(on); });
  for (unsigned b = 0; b < n; ++b) {
    BandState& s = states_[b];
    registerFloatParam(paramIndex(b, kFrequency), BandName("Band %1 Frequency", b),
                       value_range<float>(ranges_.frequencyMin, ranges_.frequencyMax), 1000.0f, &s.frequency,
                       [this, b](float) { updateBandFilters(b, nullptr); },
                       [this, b](float v) { postBandChange(b, kFrequency, v); });
    registerFloatParam(paramIndex(b, kGain), BandName("Band %1 Gain", b),
                       value_range<float>(ranges_.gainMin, ranges_.gainMax), 0.0f, &s.gain,
                       [this, b](float) { updateBandFilters(b, nullptr); },
                       [this, b](float v) { postBandChange(b, kGain, v); });
    registerFloatParam(paramIndex(b, kQ), BandName("Band %1 Q", b), value_range<float>(ranges_.qMin, ranges_.qMax),
                       0.707f, &s.q, [this, b](float) { updateBandFilters(b, nullptr); },
                       [this, b](float v) { postBandChange(b, kQ, v); });
    registerBoolParam(paramIndex(b, kEnable), BandName("Band %1 Enable", b), false, &s.enabled,
                      [this, b](bool on) { onEnableDSP(b, on); });
    registerEnumParam(paramIndex(b, kShape), BandName("Band %1 Shape", b), value_range<unsigned>(0, kShapeCount - 1),
                      0, kShapeNames, &s.shape, [this, b](unsigned) { updateBandFilters(b, nullptr); },
                      [this, b](unsigned v) { postBandChange(b, kShape, float(v)); });
  }
  finishParamRegistration();
}

bool EqualizerIIR::IsActive(ElementThreadID thread) const noexcept {
  // Until registration is finished the bound field answers instead of the parameter; its initial
  // true means inactive.
  if (!IsParamRegistrationFinished()) return !bypass_;
  return !GetBoolParam(thread, kBypass);
}

void EqualizerIIR::postBandChange(unsigned band, unsigned kind, float value) {
  BandParamsChange c;
  switch (kind) {
    case kFrequency:
      c.frequency.set(value);
      break;
    case kGain:
      c.gain.set(value);
      break;
    case kQ:
      c.q.set(value);
      break;
    case kShape:
      // The shape id arrives as a float; ids up to 19 convert there and back exactly.
      c.shape.set(unsigned(value));
      break;
    // kEnable ends here too, as a band change has no field for it.
    default:
      return;
  }
  setBandParams(band, c);
}

void EqualizerIIR::setBandParams(unsigned band, const BandParamsChange& change) {
  // The range check has to come before the command is made, since its constructor already marks
  // parameters and designs the band.
  if (band >= GetNumBands()) return;
  PostCommand(new SetBandParamsCommand(this, band, change));
}

void EqualizerIIR::setGlobalParams(bool post, const GlobalParamsChange& change) {
  if (post) {
    PostCommand(new SetGlobalParamsCommand(this, change));
    return;
  }
  // Direct path for the processing thread: both values are stored first, then one redesign covers
  // them, as updateBandFilters reads percentages_.
  if (change.gain.changed) SetFloatParamDSPValueQuietly(kBoostFlatten, change.gain.value);
  if (change.q.changed) SetFloatParamDSPValueQuietly(kNarrowWiden, change.q.value);
  redesignAllBandsDSP(nullptr);
}

void EqualizerIIR::redesignAllBandsDSP(const std::vector<const std::vector<double>*>* blocks) {
  // A missing list, a list shorter than the band count and a null entry all lead to a design from
  // the stored values. Two blocks for three bands leave band 2 to be designed here.
  for (unsigned b = 0; b < GetNumBands(); ++b)
    updateBandFilters(b, blocks && b < blocks->size() ? (*blocks)[b] : nullptr);
}

void EqualizerIIR::updateBandFilters(unsigned band, const std::vector<double>* block) {
  if (band >= bands_.size()) return;
  const BandState& state = states_[band];
  if (!block) {
    designBand(scratch_, state, percentages_, *designDSP_, ranges_);
    block = &scratch_;
  }
  Band& b = bands_[band];
  // The processing-side shape decides the bank, so a caller that changes the shape must have
  // stored it in states_ before this.
  const unsigned s = shapeSectionCount(state.shape);
  auto it = b.banks.find(s);
  if (it == b.banks.end()) return;
  // A bank with another section count is reset before use, since its filters may hold state from
  // the last time the band used it. Going from 2 sections to 4 resets the 4-section bank; staying
  // at 2 leaves the running state alone.
  if (b.initialised && b.sections != s) resetBank(band, s);
  b.sections = s;
  b.initialised = true;
  // A bank of 4 sections needs 24 values; with a shorter block the filters keep the coefficients
  // they have.
  if (block->size() < 6 * s) return;
  for (auto& filter : it->second) filter->SetCoefficients(block->data());
}

void EqualizerIIR::resetBank(unsigned band, unsigned sections) {
  auto it = bands_[band].banks.find(sections);
  if (it == bands_[band].banks.end()) return;
  for (auto& filter : it->second) filter->Reset();
}

void EqualizerIIR::onBypassDSP(bool on) {
  // Only switching bypass on resets. ProcessDSP stops feeding the filters then, and they would
  // otherwise resume with state from before the pause.
  if (!on) return;
  for (unsigned b = 0; b < bands_.size(); ++b) resetBank(b, bands_[b].sections);
}

void EqualizerIIR::onEnableDSP(unsigned band, bool on) {
  // ProcessDSP skips disabled bands, so the reset at switch-off keeps a later enable from picking
  // up old filter state.
  if (!on) resetBank(band, bands_[band].sections);
}

BandState EqualizerIIR::uiBandState(unsigned band) const { return snapshotBand(kUIThread, band); }

void EqualizerIIR::designBandUI(unsigned band, const BandState& state, Percentages percentages) {
  if (band >= bands_.size()) return;
  // The scaled set is what the commands copy and carry to the processing side; the display set
  // shows the band as if both percentages were 100.
  designBand(bands_[band].scaled, state, percentages, *designUI_, ranges_);
  designBand(bands_[band].display, state, Percentages(), *designUI_, ranges_);
}

void EqualizerIIR::designBandUIFromValues(unsigned band) {
  designBandUI(band, uiBandState(band), snapshotGlobalParams(kUIThread));
}

const std::vector<double>& EqualizerIIR::getBandCoefficients(unsigned band) const {
  // An out-of-range band falls back to band 0, so the engine needs at least one band. The next UI
  // design of the band overwrites the vector behind this reference.
  return bands_[band < bands_.size() ? band : 0].scaled;
}

const std::vector<double>& EqualizerIIR::getBandDisplayCoefficients(unsigned band) const {
  return bands_[band < bands_.size() ? band : 0].display;
}

const FilterBank& EqualizerIIR::getBandFilters(unsigned band) const {
  const Band& b = bands_[band < bands_.size() ? band : 0];
  // The lookup finds its key because sections starts at 1, which is a bank size, and
  // updateBandFilters changes it only after finding the bank.
  return b.banks.at(b.sections);
}

BandState EqualizerIIR::snapshotBand(ElementThreadID thread, unsigned band) const {
  BandState s;
  // An out-of-range band yields the default state: disabled, shape 0 and zeros for the values.
  if (band >= GetNumBands()) return s;
  s.enabled = GetBoolParam(thread, GetBandParamIndex(band, kEnable));
  s.shape = GetEnumParam(thread, GetBandParamIndex(band, kShape));
  s.frequency = GetFloatParam(thread, GetBandParamIndex(band, kFrequency));
  s.gain = GetFloatParam(thread, GetBandParamIndex(band, kGain));
  s.q = GetFloatParam(thread, GetBandParamIndex(band, kQ));
  return s;
}

Percentages EqualizerIIR::snapshotGlobalParams(ElementThreadID thread) const {
  Percentages p;
  p.gain = GetFloatParam(thread, kBoostFlatten);
  p.q = GetFloatParam(thread, kNarrowWiden);
  return p;
}

float EqualizerIIR::getEffectiveFrequency(ElementThreadID thread, unsigned band) const {
  const BandState s = snapshotBand(thread, band);
  // The gain percentage, not the Q percentage, enters the effective frequency. Passing ranges_
  // makes custom limits apply instead of the default ones.
  return effectiveFrequency(s.shape, s.frequency, snapshotGlobalParams(thread).gain, ranges_);
}

float EqualizerIIR::getEffectiveGain(ElementThreadID thread, unsigned band) const {
  const BandState s = snapshotBand(thread, band);
  return effectiveGain(s.shape, s.gain, snapshotGlobalParams(thread).gain, ranges_);
}

float EqualizerIIR::getEffectiveQ(ElementThreadID thread, unsigned band) const {
  return effectiveQ(snapshotBand(thread, band).q, snapshotGlobalParams(thread).q, ranges_);
}

bool EqualizerIIR::isBandNeutral(ElementThreadID thread, unsigned band) const {
  if (band >= GetNumBands()) return true;
  const BandState s = snapshotBand(thread, band);
  if (!s.enabled) return true;
  // A gain shape is neutral only at exactly 0 dB, judged by the set gain before the percentage.
  // Other shapes count as active whenever they are enabled.
  return isGainShape(s.shape) && s.gain == 0.0f;
}

void EqualizerIIR::ResetDSP() {
  // Only the bank of the current shape is reset; another one is reset when updateBandFilters
  // switches to it.
  for (unsigned b = 0; b < bands_.size(); ++b) resetBank(b, shapeSectionCount(states_[b].shape));
}

void EqualizerIIR::ProcessDSP(unsigned frames, float** channels) {
  // Bypass is this early return: the samples stay as they came in.
  if (!IsActive(kDSPThread) || frames == 0) return;
  ElementHost* host = GetHost();
  if (!host) return;
  // While no band changes its coefficients, all bands of two channels at a
  // time in one pass.
  constexpr unsigned kMaxChainFilters = 64;
  const unsigned n = GetNumBands(), C = GetNumChannels();
  // The chain array has a fixed size on the stack. 32 bands in stereo fill its 64 slots exactly;
  // 33 bands go straight to the loop further down.
  if (n * C <= kMaxChainFilters) {
    SmoothIIRFilter* chain[kMaxChainFilters];
    for (unsigned b = 0; b < n; ++b) {
      const Band& band = bands_[b];
      auto it = band.banks.find(shapeSectionCount(states_[b].shape));
      const bool used = states_[b].enabled && it != band.banks.end();
      // Slots run by band, then by channel: in stereo, band 3 on channel 1 is slot 7. A null slot
      // stands for a band that does not filter.
      for (unsigned c = 0; c < C; ++c) chain[b * C + c] = used && c < it->second.size() ? it->second[c].get() : nullptr;
    }
    // A false result must leave the samples as they were, because the loop below then filters the
    // same block from the start.
    if (SmoothIIRFilter::ProcessSettledChains(chain, n, C, frames, channels)) return;
  }
  const unsigned bytes = frames * unsigned(sizeof(double));
  double* scratch = static_cast<double*>(host->Allocate(bytes));
  for (unsigned c = 0; c < C; ++c) {
    float* data = channels[c];
    // The whole cascade runs in double and is rounded to float once, after the last band.
    for (unsigned i = 0; i < frames; ++i) scratch[i] = data[i];
    for (unsigned b = 0; b < n; ++b) {
      if (!states_[b].enabled) continue;
      const Band& band = bands_[b];
      auto it = band.banks.find(shapeSectionCount(states_[b].shape));
      if (it == band.banks.end() || c >= it->second.size()) continue;
      it->second[c]->Process(frames, scratch);
    }
    for (unsigned i = 0; i < frames; ++i) data[i] = static_cast<float>(scratch[i]);
  }
  host->Free(scratch, bytes);
}

void EqualizerIIR::OnParamsChanged(bool changed) {
  if (!changed) return;
  // With commands in flight for both percentages, whose constructors designed the UI side of every
  // band, there is nothing to redesign here.
  if (HasPendingCommands(kBoostFlatten) && HasPendingCommands(kNarrowWiden)) return;
  for (unsigned b = 0; b < GetNumBands(); ++b) {
    bool allPending = true;
    for (unsigned k = kFrequency; k <= kShape; ++k) allPending = allPending && HasPendingCommands(paramIndex(b, k));
    if (!allPending) designBandUIFromValues(b);
  }
}

// Eight bytes a frame cover the one buffer of doubles in ProcessDSP, which serves the channels in
// turn: 512 frames need 4096 bytes.
unsigned EqualizerIIR::GetExtraPoolMemorySize() { return GetMaxBlockSize() * 8; }

Controller::ControllerSet* EqualizerIIR::CreateControllerSet() {
  return new Controller::Equalizer::ControllerSet(this, false);
}

// ---- Commands ----

SetBandParamsCommand::SetBandParamsCommand(EqualizerIIR* engine, unsigned band, const BandParamsChange& change)
    : engine_(engine), band_(band), change_(change) {
  EqualizerIIR& e = *engine_;
  const unsigned iShape = e.paramIndex(band, EqualizerIIR::kShape), iFreq = e.paramIndex(band, EqualizerIIR::kFrequency),
                 iGain = e.paramIndex(band, EqualizerIIR::kGain), iQ = e.paramIndex(band, EqualizerIIR::kQ);
  // Marks come first, then the values, then the design, which reads the UI values just stored.
  // Fields that did not change keep their UI values and still enter the block.
  if (change_.shape.changed) e.AddPendingCommand(iShape);
  if (change_.frequency.changed) e.AddPendingCommand(iFreq);
  if (change_.gain.changed) e.AddPendingCommand(iGain);
  if (change_.q.changed) e.AddPendingCommand(iQ);
  if (change_.shape.changed) e.SetEnumParamUIValueQuietly(iShape, change_.shape.value);
  if (change_.frequency.changed) e.SetFloatParamUIValueQuietly(iFreq, change_.frequency.value);
  if (change_.gain.changed) e.SetFloatParamUIValueQuietly(iGain, change_.gain.value);
  if (change_.q.changed) e.SetFloatParamUIValueQuietly(iQ, change_.q.value);
  e.designBandUIFromValues(band);
  // This is a copy, since a later change of the same band overwrites the engine's vector while the
  // command waits.
  block_ = e.getBandCoefficients(band);
}

SetBandParamsCommand::~SetBandParamsCommand() { releasePending(); }

void SetBandParamsCommand::releasePending() {
  // Both ExecuteDSP and the destructor come through here. The flag makes each mark go back exactly
  // once, whether the command ran or was deleted in the queue.
  if (released_) return;
  released_ = true;
  EqualizerIIR& e = *engine_;
  if (change_.shape.changed) e.RemovePendingCommand(e.paramIndex(band_, EqualizerIIR::kShape));
  if (change_.frequency.changed) e.RemovePendingCommand(e.paramIndex(band_, EqualizerIIR::kFrequency));
  if (change_.gain.changed) e.RemovePendingCommand(e.paramIndex(band_, EqualizerIIR::kGain));
  if (change_.q.changed) e.RemovePendingCommand(e.paramIndex(band_, EqualizerIIR::kQ));
}

bool SetBandParamsCommand::ExecuteDSP() {
  EqualizerIIR& e = *engine_;
  if (!block_.empty()) {
    // Being a reference, s shows the shape stored a line later, which the size test below relies
    // on.
    const BandState& s = e.states_[band_];
    if (change_.shape.changed) e.SetEnumParamDSPValueQuietly(e.paramIndex(band_, EqualizerIIR::kShape), change_.shape.value);
    if (change_.frequency.changed)
      e.SetFloatParamDSPValueQuietly(e.paramIndex(band_, EqualizerIIR::kFrequency), change_.frequency.value);
    if (change_.gain.changed) e.SetFloatParamDSPValueQuietly(e.paramIndex(band_, EqualizerIIR::kGain), change_.gain.value);
    if (change_.q.changed) e.SetFloatParamDSPValueQuietly(e.paramIndex(band_, EqualizerIIR::kQ), change_.q.value);
    // The block was designed for the shape the UI side had at that time. If the processing-side
    // shape needs another size, say 12 values where the block has 24, the band is designed here
    // from the stored values.
    const bool fits = block_.size() == 6 * EqualizerIIR::shapeSectionCount(s.shape);
    e.updateBandFilters(band_, fits ? &block_ : nullptr);
  }
  releasePending();
  return false;
}

SetGlobalParamsCommand::SetGlobalParamsCommand(EqualizerIIR* engine, const GlobalParamsChange& change)
    : engine_(engine), change_(change) {
  EqualizerIIR& e = *engine_;
  if (change_.gain.changed) e.AddPendingCommand(EqualizerIIR::kBoostFlatten);
  if (change_.q.changed) e.AddPendingCommand(EqualizerIIR::kNarrowWiden);
  if (change_.gain.changed) e.SetFloatParamUIValueQuietly(EqualizerIIR::kBoostFlatten, change_.gain.value);
  if (change_.q.changed) e.SetFloatParamUIValueQuietly(EqualizerIIR::kNarrowWiden, change_.q.value);
  const unsigned n = e.GetNumBands();
  // Both vectors reach their final size before addresses are taken. The copies assigned in the
  // loop replace the contents of the elements without moving them, so the pointers hold.
  blocks_.resize(n);
  pointers_.resize(n);
  for (unsigned b = 0; b < n; ++b) {
    e.designBandUIFromValues(b);
    blocks_[b] = e.getBandCoefficients(b);
    pointers_[b] = &blocks_[b];
  }
}

SetGlobalParamsCommand::~SetGlobalParamsCommand() { releasePending(); }

void SetGlobalParamsCommand::releasePending() {
  if (released_) return;
  released_ = true;
  if (change_.gain.changed) engine_->RemovePendingCommand(EqualizerIIR::kBoostFlatten);
  if (change_.q.changed) engine_->RemovePendingCommand(EqualizerIIR::kNarrowWiden);
}

bool SetGlobalParamsCommand::ExecuteDSP() {
  EqualizerIIR& e = *engine_;
  if (!pointers_.empty()) {
    // The percentages go in before the loop, because a band whose block does not fit is designed
    // from them.
    if (change_.gain.changed) e.SetFloatParamDSPValueQuietly(EqualizerIIR::kBoostFlatten, change_.gain.value);
    if (change_.q.changed) e.SetFloatParamDSPValueQuietly(EqualizerIIR::kNarrowWiden, change_.q.value);
    for (unsigned b = 0; b < e.GetNumBands() && b < blocks_.size(); ++b) {
      const bool fits = blocks_[b].size() == 6 * EqualizerIIR::shapeSectionCount(e.states_[b].shape);
      e.updateBandFilters(b, fits ? pointers_[b] : nullptr);
    }
  }
  // The marks go back only after values and coefficients are in place.
  releasePending();
  return false;
}

}  // namespace EqualizerIIR
}  // namespace Shared
}  // namespace DSP
