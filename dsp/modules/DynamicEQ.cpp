/*
 * Runs a multiband dynamic equaliser in which a band's detected level sets a gain per frame and
 * that gain drives the band's filter. ProcessDSP goes through detectors, gain computers and
 * meters, takes the square root of the gains, calls filterIIR or filterFIR, and ends with the
 * crossfade switch. Parameter callbacks reach the processing objects directly, except that filter
 * shape and filter mode wait until the switch's callback sets switchReady_ and ProcessBus applies
 * them. Scratch comes from the host's pool and goes back in reverse order, and poolBytesNeeded has
 * to cover what the processing methods take.
 */
#include "dsp/modules/DynamicEQ.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "dsp/modules/DynEqAutoAttackRelease.h"
#include "dsp/modules/DynEqDetectorLanes.h"
#include "math/IPP.h"

namespace DSP {
namespace Shared {
namespace DynamicEQ {

namespace {

// Doubles from 8, so the result is never below 8. At 48000 Hz the constructor's 2800 becomes an L_
// of 4096 and its 336 an H_ of 512.
unsigned powerOfTwoAtLeast(double x) {
  unsigned n = 8;
  while (double(n) < x) n <<= 1;
  return n;
}

unsigned roundedSamples(double x) { return unsigned(std::lround(x)); }

const char* const kFilterModeItems[] = {"IIR", "FIR"};
const char* const kLevelModeItems[] = {"Relative", "Absolute"};
const char* const kDetectionItems[] = {"RMS", "Envelope", "Peak", "Disabled"};
const char* const kShapeItems[] = {"Peaking",     "Proportional Q", "Band Shelf", "Baxandall Bass", "Baxandall Treble",
                                   "High Shelf", "Low Shelf",      "High Pass",  "Low Pass"};

// Side-chain filter rows run side by side (four vectors of four).
constexpr unsigned kLanes = 16;

String bandName(const char* format, unsigned b) { return String(format).Arg(b + 1); }

// Scratch taken from the host pool and given back in reverse order.
struct Scratch {
  ProcessingMemoryPool* pool;
  void* p;
  unsigned bytes;
  Scratch(ProcessingMemoryPool* h, unsigned n) : pool(h), p(h->Allocate(n)), bytes(n) {}
  ~Scratch() { pool->Free(p, bytes); }
  float* floats() const { return static_cast<float*>(p); }
};

}  // namespace

// The delay starts at gain one, so the first FIR hops read neutral gains. qGlide is a one-pole
// step with a time constant of 50 ms: at 48000 Hz each frame covers about 1/2400 of the distance
// left.
BandState::BandState(unsigned channels, bool resonant, double sampleRate, unsigned delayLength)
    : detector(channels, resonant, sampleRate),
      gainComputer(sampleRate),
      filters(channels, sampleRate),
      gainDelay(delayLength, 1.0f),
      qGlide(float(1.0 - std::exp(-1.0 / (0.05 * sampleRate)))) {}

DynamicEQ::DynamicEQ(ElementHost* host, float sampleRate, ChannelConfig config, unsigned bandCount)
    : DynamicEQ(host, sampleRate, config, bandCount, Options()) {}

DynamicEQ::DynamicEQ(ElementHost* host, float sampleRate, ChannelConfig config, unsigned bandCount, Options options)
    : ElementDispatcher(host, String("DynamicEQ"), config, 0, 0, sampleRate, 1),
      MultibandParamMapper(bandCount, 1, kTemplateCount),
      options_(options),
      L_(powerOfTwoAtLeast(0.058333334 * sampleRate)),
      H_(powerOfTwoAtLeast(0.007 * sampleRate)),
      switch_(GetChannelCount(config), roundedSamples(0.1 * sampleRate), roundedSamples(0.2 * sampleRate),
              roundedSamples(0.05 * sampleRate)),
      convolver_(GetChannelCount(config)),
      designer_(host) {
  const unsigned channels = GetChannelCount(config);
  for (unsigned b = 0; b < bandCount; ++b)
    bands_.emplace_back(new BandState(channels, options_.resonantSidechain, sampleRate, L_ / 2 - 1));
  // The callback only raises a flag; the change itself is made at the start of a ProcessBus call,
  // so shape and mode hold still while a block is filtered.
  switch_.SetSwitchCallback([this]() { switchReady_ = true; });

  registerEnumParam(kFilterModeParam, String("Filter Mode"), value_range<unsigned>(0, 1), kModeIIR, kFilterModeItems,
                    &filterMode_, [this](unsigned mode) {
                      // activeMode_ keeps its old value here, and the audio stays in the old mode
                      // until applyPendingChanges runs.
                      requestedMode_ = mode;
                      modeChangePending_ = true;
                      switch_.Trigger();
                      // The delay follows the parameter at once (the dry path
                      // and the host's compensation), not the crossfade's end.
                      if (ElementHost* host = GetHost()) host->NotifyProcessingSideChange();
                    });
  for (unsigned b = 0; b < bandCount; ++b) registerBandParams(b);

  // Processing objects agree with the registered defaults from the start.
  for (unsigned b = 0; b < bandCount; ++b) {
    BandState& s = *bands_[b];
    s.detector.setFrequency(s.frequency);
    s.detector.setQ(s.q);
    s.detector.setAbsolute(s.levelMode == 1);
    s.detector.setDetectionMode(s.detectionMode);
    s.detector.setSidechainType(sidechainTypeForShape(s.shape));
    s.gainComputer.setGain(s.gain);
    s.gainComputer.setStaticGain(s.staticGain);
    s.gainComputer.setThreshold(s.threshold);
    s.gainComputer.setLinkThreshold(s.linkThreshold);
    s.gainComputer.setLinkFactor(s.linkFactor);
    s.gainComputer.setKnee(s.softKnee);
    s.gainComputer.setMode(s.expansionMode ? 1 : 0);
    s.qTarget = s.qCurrent = s.q;
    s.requestedShape = s.activeShape = s.shape;
    updateBandAttack(b);
    updateBandRelease(b);
  }

  convolver_.configure(L_, H_);
  designer_.PrepareRealPair(L_);
  // The length and the 9 must match what filterFIR hands to the designer.
  designer_.PrepareWindow(L_, 9.0f);
  unitCircle_ = buildUnitCircleTable(L_);

  finishParamRegistration();
  ReserveFixedBlockSize(H_);
}

DynamicEQ::~DynamicEQ() = default;

void DynamicEQ::registerBandParams(unsigned b) {
  BandState& s = *bands_[b];
  auto idx = [this, b](unsigned t) { return GetBandParamIndex(b, t); };
  // The automatic attack and release times depend on the frequency, so both are worked out again.
  registerFloatParam(idx(kFrequency), bandName("Band %1 Frequency", b), value_range<float>(20.0f, 20000.0f), 1000.0f,
                     &s.frequency, [this, b](float f) {
                       bands_[b]->detector.setFrequency(f);
                       updateBandAttack(b);
                       updateBandRelease(b);
                     })
      .SetUnits(String("Hz"));
  registerFloatParam(idx(kGain), bandName("Band %1 Gain", b), value_range<float>(-30.0f, 15.0f), 0.0f, &s.gain,
                     [this, b](float g) { bands_[b]->gainComputer.setGain(g); })
      .SetUnits(String("dB"));
  registerFloatParam(idx(kStaticGain), bandName("Band %1 Static Gain", b), value_range<float>(-30.0f, 15.0f), 0.0f,
                     &s.staticGain, [this, b](float g) { bands_[b]->gainComputer.setStaticGain(g); })
      .SetUnits(String("dB"));
  registerFloatParam(idx(kQ), bandName("Band %1 Q", b), value_range<float>(0.1f, 40.0f), 2.0f, &s.q,
                     [this, b](float q) {
                       BandState& band = *bands_[b];
                       band.detector.setQ(q);
                       // While audio runs only the target moves, and filterIIR glides towards it.
                       // After ResetDSP, until filterIIR next runs the band, qJump is set and a
                       // new value is taken at once.
                       band.qTarget = q;
                       if (band.qJump) band.qCurrent = q;
                     });
  registerFloatParam(idx(kAttack), bandName("Band %1 Attack", b), value_range<float>(0.0f, 100.0f), 10.0f, &s.attack,
                     [this, b](float) { updateBandAttack(b); })
      .SetUnits(String("ms"));
  registerFloatParam(idx(kRelease), bandName("Band %1 Release", b), value_range<float>(0.0f, 1000.0f), 100.0f,
                     &s.release, [this, b](float) { updateBandRelease(b); })
      .SetUnits(String("ms"));
  registerFloatParam(idx(kThreshold), bandName("Band %1 Threshold", b), value_range<float>(-130.0f, 0.0f), 0.0f,
                     &s.threshold, [this, b](float t) { bands_[b]->gainComputer.setThreshold(t); })
      .SetUnits(String("dB"));
  registerBoolParam(idx(kLinkThreshold), bandName("Band %1 Link Threshold", b), true, &s.linkThreshold,
                    [this, b](bool on) { bands_[b]->gainComputer.setLinkThreshold(on); });
  registerFloatParam(idx(kLinkFactor), bandName("Band %1 Link Factor", b), value_range<float>(0.25f, 4.0f), 2.0f,
                     &s.linkFactor, [this, b](float f) { bands_[b]->gainComputer.setLinkFactor(f); });
  registerBoolParam(idx(kAutoAttackRelease), bandName("Band %1 Auto Attack/Release", b), true, &s.autoAttackRelease,
                    [this, b](bool) {
                      updateBandAttack(b);
                      updateBandRelease(b);
                    });
  registerEnumParam(idx(kLevelMode), bandName("Band %1 Level Mode", b), value_range<unsigned>(0, 1), 0,
                    kLevelModeItems, &s.levelMode,
                    [this, b](unsigned v) { bands_[b]->detector.setAbsolute(v == 1); });
  registerEnumParam(idx(kDetectionMode), bandName("Band %1 Detection Mode", b), value_range<unsigned>(0, 3), 0,
                    kDetectionItems, &s.detectionMode,
                    [this, b](unsigned v) { bands_[b]->detector.setDetectionMode(v); });
  registerBoolParam(idx(kExpansionMode), bandName("Band %1 Expansion Mode", b), false, &s.expansionMode,
                    [this, b](bool on) { bands_[b]->gainComputer.setMode(on ? 1 : 0); });
  registerEnumParam(idx(kShape), bandName("Band %1 Shape", b), value_range<unsigned>(0, kShapeCount - 1), kPeaking,
                    kShapeItems, &s.shape, [this, b](unsigned shape) {
                      // The audio filter keeps activeShape until the switch is ready, while the
                      // detector's side-chain filter changes type at once.
                      bands_[b]->requestedShape = shape;
                      switch_.Trigger();
                      bands_[b]->detector.setSidechainType(sidechainTypeForShape(shape));
                    });
  registerFloatParam(idx(kSoftKnee), bandName("Band %1 Soft Knee", b), value_range<float>(0.0f, 10.0f), 0.0f,
                     &s.softKnee, [this, b](float k) { bands_[b]->gainComputer.setKnee(k); })
      .SetUnits(String("dB"));
  registerBoolParam(idx(kEnable), bandName("Band %1 Enable", b), true, &s.enable, [this, b](bool on) {
    // The states left from before the band was disabled belong to old audio, so the filters start
    // again from clear ones.
    if (on) bands_[b]->filters.clear();
  });
  registerFloatParam(idx(kAutoAttackScale), bandName("Band %1 Auto Attack Scale", b),
                     value_range<float>(0.000001f, 1000000.0f), 1.0f, &s.autoAttackScale,
                     [this, b](float) { updateBandAttack(b); });
  registerFloatParam(idx(kAutoReleaseScale), bandName("Band %1 Auto Release Scale", b),
                     value_range<float>(0.000001f, 1000000.0f), 1.0f, &s.autoReleaseScale,
                     [this, b](float) { updateBandRelease(b); });
}

void DynamicEQ::updateBandAttack(unsigned b) {
  BandState& s = *bands_[b];
  s.gainComputer.setAttackTime(effectiveAttackMs(s.autoAttackRelease, s.frequency, s.autoAttackScale, s.attack));
}

void DynamicEQ::updateBandRelease(unsigned b) {
  BandState& s = *bands_[b];
  s.gainComputer.setReleaseTime(effectiveReleaseMs(s.autoAttackRelease, s.frequency, s.autoReleaseScale, s.release));
}

void DynamicEQ::setAppliedGainDelegate(AppliedGainDelegate* delegate) {
  appliedGainDelegate_ = delegate;
  if (delegate) ReserveFixedBlockSize(H_);
}

void DynamicEQ::setDetectedLevelDelegate(DetectedLevelDelegate* delegate) { detectedLevelDelegate_ = delegate; }

// Answers from the parameter as the thread sees it, not from activeMode_. With an L_ of 4096 and
// an H_ of 512, FIR mode gives 512 + 2048 - 2 = 2558 frames.
unsigned DynamicEQ::ComputeLatency(ElementThreadID thread) {
  return GetEnumParam(thread, kFilterModeParam) == kModeFIR ? H_ + L_ / 2 - 2 : 0;
}

unsigned DynamicEQ::ComputeMaxLatency() { return H_ + L_ / 2 - 2; }

// Adds what is held throughout, one block per band for the gains, to the largest of three phases
// that follow one another: detection, IIR filtering and FIR filtering. A phase gives its scratch
// back before the next starts, so the maximum is enough. A new or larger allocation in ProcessDSP
// or its helpers must be counted here too.
unsigned DynamicEQ::poolBytesNeeded() const {
  // FIR mode runs in hops of H, which may exceed the host's block size.
  const unsigned M = std::max(const_cast<DynamicEQ*>(this)->GetMaxBlockSize(), H_);
  const unsigned C = GetNumChannels();
  const unsigned N = GetNumBands();
  const unsigned block = 4 * M + 8;
  const unsigned D = appliedGainDelegate_ ? appliedGainDelegate_->requiredMemory(M) : 0;
  // One set of kLanes rows holds side-chain filter outputs, two more hold levels and references.
  // On top comes the larger of the detector's own scratch and the gain delegate's, which counts on
  // the two not being held together.
  const unsigned bandPhase = 3 * kLanes * block + std::max(block * C + block, D);
  const unsigned iir = (4 * C * M + 64) + block;
  const unsigned fir = (4 * (L_ / 2 + 1) + 8) + (4 * L_ + 8) + (8 * L_ + 8);
  return block * N + std::max(bandPhase, std::max(iir, fir)) + 64;
}

unsigned DynamicEQ::GetExtraPoolMemorySize() {
  const unsigned M = GetMaxBlockSize();
  const unsigned C = GetNumChannels();
  const unsigned N = GetNumBands();
  const unsigned D = appliedGainDelegate_ ? appliedGainDelegate_->requiredMemory(M) : 0;
  const unsigned stated = 4 * (2 * M + L_ + L_ / 2) + ((4 * M + 8) * C + 4 * M) + D + (4 * M + 8) * N +
                          (C * M > 0 ? 4 * C * M + 64 : 0) + 4;
  // The kernel designer's own scratch comes from the same pool.
  return std::max(stated, poolBytesNeeded());
}

void DynamicEQ::ResetDSP() {
  for (auto& p : bands_) {
    BandState& s = *p;
    s.gainComputer.reset();
    s.detector.reset();
    s.filters.clear();
    std::fill(s.gainDelay.begin(), s.gainDelay.end(), 1.0f);
    s.gainDelayPosition = 0;
    // A running Q glide is dropped, and qJump lets the next Q value in without one.
    s.qCurrent = s.qTarget;
    s.qJump = true;
  }
  convolver_.reset();
  switch_.Reset();
}

void DynamicEQ::ProcessBus(unsigned bus, unsigned frames, float** channels) {
  // Pending changes go in before the base class handles the frames, because a new mode also
  // changes the fixed block size. The switch is told only once the change is made.
  if (switchReady_) {
    switchReady_ = false;
    applyPendingChanges();
    switch_.MarkChanged();
  }
  ElementDispatcher::ProcessBus(bus, frames, channels);
}

void DynamicEQ::applyPendingChanges() {
  for (auto& p : bands_) {
    BandState& s = *p;
    if (s.requestedShape != s.activeShape) {
      // States built up by one shape do not fit another, so the band's filters restart; bands
      // whose shape stayed the same keep theirs.
      s.activeShape = s.requestedShape;
      s.filters.clear();
    }
  }
  if (!modeChangePending_) return;
  activeMode_ = requestedMode_;
  modeChangePending_ = false;
  if (activeMode_ == kModeIIR) {
    SetFixedBlockSize(0);
  } else {
    SetFixedBlockSize(H_);
    for (auto& p : bands_) {
      // Gains left from an earlier stretch in FIR mode would otherwise come out of the delay into
      // the first hops.
      std::fill(p->gainDelay.begin(), p->gainDelay.end(), 1.0f);
      p->gainDelayPosition = 0;
    }
  }
  if (ElementHost* host = GetHost()) host->NotifyProcessingSideChange();
}

void DynamicEQ::ProcessDSP(unsigned n, float** channels) {
  ElementHost* host = GetHost();
  if (!host || n == 0) return;
  const unsigned N = GetNumBands();
  const unsigned block = 4 * n + 8;
  float* amps[64];
  bool flat[64];  // one gain for the whole block
  bool unread[64] = {};  // gains that nothing takes (left unwritten)
  // The local arrays hold 64 bands; bands past that are neither detected nor filtered.
  const unsigned bandsUsed = std::min(N, 64u);
  for (unsigned b = 0; b < bandsUsed; ++b) amps[b] = static_cast<float*>(host->Allocate(block));
  // What is read of each band: its levels and gains by the meters, and a
  // disabled band's detector only while the host shows meters or its level
  // is read.
  const bool shown = host->IsMeteringEnabled();
  bool levelsPosted[64], gainsPosted[64], measured[64];
  for (unsigned b = 0; b < bandsUsed; ++b) {
    BandState& s = *bands_[b];
    levelsPosted[b] = detectedLevelDelegate_ && detectedLevelDelegate_->readsLevels(b);
    gainsPosted[b] = appliedGainDelegate_ && appliedGainDelegate_->readsGains(b);
    measured[b] = s.enable || shown || levelsPosted[b];
    if (!measured[b]) {
      s.detectorIdle = true;
    } else {
      // A detector that sat out some blocks still holds states from old audio, so it restarts.
      if (s.detectorIdle) s.detector.reset();
      s.detectorIdle = false;
      ++s.detectorBlocks;
    }
  }

  // Bands in groups of at most kLanes whose side-chain filters fill at most
  // kLanes rows; each group's filters, then its RMS followers, run side by
  // side before the rest of its bands' detectors.
  const unsigned C = GetNumChannels();
  // With two channels, eight bands that filter fill the 16 rows. Bands that are unmeasured or
  // unfiltered take no rows but still count towards the 16 bands of a group.
  for (unsigned first = 0; first < bandsUsed;) {
    unsigned last = first, rowsUsed = 0;
    while (last < bandsUsed && last - first < kLanes &&
           (!measured[last] || !bands_[last]->detector.filters() || rowsUsed + C <= kLanes)) {
      if (measured[last] && bands_[last]->detector.filters()) rowsUsed += C;
      ++last;
    }
    if (last == first) last = first + 1;  // more channels than lanes: the filters run one by one
    Scratch rows(host, kLanes * block);
    float* table[kLanes];
    Simd::SvfLane lanes[kLanes];
    unsigned laneCount = 0, row = 0;
    float* const* filtered[64] = {};
    // A band whose detector a block moves as it moves an earlier one's (the
    // same settings and states) runs none of its own and takes that one's.
    int twin[kLanes];
    for (unsigned b = first; b < last; ++b) {
      twin[b - first] = -1;
      BandLevelDetector& d = bands_[b]->detector;
      if (!measured[b] || !d.filters()) continue;
      // Only a band that runs its own filters can be the source, so a twin never points at another
      // twin and its source has levels of its own to copy.
      for (unsigned a = first; a < b && twin[b - first] < 0; ++a)
        if (filtered[a] && twin[a - first] < 0 && d.sameBlock(bands_[a]->detector)) twin[b - first] = int(a);
      if (twin[b - first] >= 0 || row + C > kLanes) continue;
      for (unsigned c = 0; c < C; ++c) table[row + c] = rows.floats() + size_t(row + c) * (n + 2);
      d.filterLanes(n, channels, table + row, lanes, laneCount);
      filtered[b] = table + row;
      row += C;
    }
    // Only the first group makes this call: aheadLanes looks at no band past the 16th, and it must
    // compare states before the detector lanes move them.
    if (first == 0) aheadLanes(n, channels, row < kLanes ? rows.floats() + size_t(row) * (n + 2) : nullptr, lanes,
                               laneCount);
    // Their RMS followers (the bands' own and the references) side by side,
    // with the filters; their levels only where a band reads them.
    Scratch levels(host, 2 * kLanes * block);
    Simd::MeanSquareLane followers[2 * kLanes];
    bool followed[kLanes] = {};
    unsigned followerCount = 0;
    for (unsigned b = first; b < last; ++b) {
      float* lv = levels.floats() + size_t(b - first) * 2 * (n + 2);
      if (!measured[b] || twin[b - first] >= 0) continue;
      const unsigned before = followerCount;
      // A band owns two neighbouring rows, its levels and then the reference levels, n + 2 floats
      // apart.
      bands_[b]->detector.rmsLanes(channels, filtered[b], lv, lv + n + 2, followers, followerCount);
      followed[b - first] = followerCount > before;
    }
    bool levelsRead = false;
    for (unsigned b = first; b < last; ++b)
      levelsRead = levelsRead || (measured[b] && ((bands_[b]->enable && bands_[b]->gainComputer.readsLevels()) ||
                                                  levelsPosted[b]));
    runDetectorLanes(lanes, laneCount, followers, followerCount, LevelFollower::kRmsScale, n, levelsRead);
    // The twins' states and levels (before any band turns its own into dB).
    for (unsigned b = first; b < last; ++b) {
      const int a = twin[b - first];
      if (a < 0) continue;
      BandState& s = *bands_[b];
      s.detector.takeBlock(bands_[unsigned(a)]->detector);
      ++s.sharedBlocks;
      // sameBlock holds only for RMS detectors with lanes, so the twin goes on to finish rather
      // than process.
      followed[b - first] = true;
      if ((s.enable && s.gainComputer.readsLevels()) || levelsPosted[b])
        std::memcpy(levels.floats() + size_t(b - first) * 2 * (n + 2),
                    levels.floats() + size_t(unsigned(a) - first) * 2 * (n + 2), 2 * (n + 2) * sizeof(float));
    }
    for (unsigned b = first; b < last; ++b) {
      BandState& s = *bands_[b];
      float* lv = levels.floats() + size_t(b - first) * 2 * (n + 2);
      if (!measured[b]) {
        // Only the FIR design takes an unmeasured band's gains.
        unread[b] = activeMode_ == kModeIIR;
        // filterFIR sends the gains of disabled bands through their delays as well, so these need
        // real values.
        if (!unread[b]) std::fill(amps[b], amps[b] + n, 1.0f);
        flat[b] = true;
        continue;
      }
      // The followers of a measured band advance; their levels in dB only
      // where a gain computer or the meter reads them.
      const bool read = (s.enable && s.gainComputer.readsLevels()) || levelsPosted[b];
      if (followed[b - first]) {
        // The meter shows true levels, so with it there is no floor. Without it, levels at or
        // under the gain computer's floor need not be exact, since they all yield the same static
        // gain.
        if (read)
          s.detector.finish(n, lv, lv + n + 2,
                            levelsPosted[b] ? -std::numeric_limits<float>::infinity() : s.gainComputer.levelFloorDb());
      } else {
        s.detector.process(n, channels, lv, host, filtered[b], read);
      }
      if (s.enable) {
        // Where the gain computer does not read levels, lv may hold values that are not in dB.
        flat[b] = s.gainComputer.process(n, lv, amps[b]);
      } else {
        std::fill(amps[b], amps[b] + n, 1.0f);
        flat[b] = true;
      }
      if (gainsPosted[b]) appliedGainDelegate_->onAppliedGain(b, amps[b], n, host);
      if (levelsPosted[b]) {
        // Goes from dB back to linear in place, which is possible because the gain computer has
        // already read lv. A level of -20 dB becomes about 0.1.
        for (unsigned i = 0; i < n; ++i) lv[i] = lv[i] < -400.0f ? 0.0f : std::exp(lv[i] * 0.115129255f);
        detectedLevelDelegate_->onDetectedLevel(b, lv, n);
      }
    }
    first = last;
  }
  // The filters take the square root of the gain: 4 becomes 2, and filterFIR squares it again for
  // its mean. A flat block needs one root instead of n.
  for (unsigned b = 0; b < bandsUsed; ++b) {
    if (unread[b]) continue;
    if (flat[b])
      std::fill(amps[b], amps[b] + n, std::sqrt(amps[b][0]));
    else
      for (unsigned i = 0; i < n; ++i) amps[b][i] = std::sqrt(amps[b][i]);
  }

  // A FIR hop must be H_ frames, the size convolver_ was configured for; in that mode a block of
  // another length is left unfiltered.
  if (activeMode_ == kModeIIR)
    filterIIR(n, channels, amps, flat);
  else if (n == H_)
    filterFIR(n, channels, amps);

  switch_.Process(n, channels);
  for (unsigned b = bandsUsed; b-- > 0;) host->Free(amps[b], block);
}

void DynamicEQ::aheadLanes(unsigned n, float* const* channels, float* spare, Simd::SvfLane* lanes,
                           unsigned& count) {
  std::fill(aheadSlot_, aheadSlot_ + 64, kNotAhead);
  const unsigned C = GetNumChannels();
  if (activeMode_ != kModeIIR || n == 0) return;
  const unsigned N = std::min(GetNumBands(), 64u);
  // The enabled bands up to the first one of another shape or with a gliding
  // Q: each of them filters the block as it comes in while the ones before
  // it are neutral.
  for (unsigned b = 0, slot = 0; b < N && b < 16; ++b) {
    BandState& s = *bands_[b];
    if (!s.enable) continue;
    // The search stops here instead of skipping the band, because later bands would filter this
    // one's output and not the block's input.
    if (s.activeShape != kPeaking && s.activeShape != kProportionalQ) break;
    if (s.qCurrent != s.qTarget) break;
    const double g = s.filters.peakingG(s.frequency);
    // The damping rests on Q alone, with no gain in it, which fits because filterIIR uses the
    // result only when the band's gains are all one.
    const double k = 1.0 / (double(s.qCurrent) * 1.0);
    const double* states = s.filters.peakingStates(s.activeShape);
    // Its detector's band-pass runs that recursion on these frames this
    // block (an enabled band's detector runs): from the same states, the
    // band takes the detector's.
    bool same = true;
    for (unsigned c = 0; c < C && same; ++c) {
      double dg = 0.0, dk = 0.0;
      const double* ds = nullptr;
      // Coefficients must be equal and states equal to the bit, since after a near match the band
      // would drift from what its own filter gives.
      same = s.detector.bandPass(c, dg, dk, ds) && dg == g && dk == k &&
             std::memcmp(ds, states + 2 * c, 2 * sizeof(double)) == 0;
    }
    if (same) {
      aheadSlot_[b] = kFromDetector;
      continue;
    }
    if (!spare || count + C > kLanes || slot + C > kAheadLanes) break;
    aheadSlot_[b] = int(slot);
    for (unsigned c = 0; c < C; ++c, ++slot) {
      // The lanes advance copies, so a band that turns out not to be neutral still has its own
      // states to filter from. Only these states matter, so the outputs can all go to the one
      // spare row.
      aheadStates_[slot][0] = states[2 * c];
      aheadStates_[slot][1] = states[2 * c + 1];
      lanes[count++] = Simd::SvfLane{g, k, aheadStates_[slot], channels[c], spare, Simd::kSvfBandTimesK};
    }
  }
}

// Skips the leading bands that leave the frames alone, then runs the rest in order on one
// interleaved buffer. When no band is left to run, the channels stay untouched and the
// interleaving is saved.
void DynamicEQ::filterIIR(unsigned n, float** channels, float* const* amps, const bool* flat) {
  ElementHost* host = GetHost();
  const unsigned C = GetNumChannels();
  const unsigned N = std::min(GetNumBands(), 64u);
  bool any = false;
  for (unsigned b = 0; b < N; ++b) any = any || bands_[b]->enable;
  if (!any || C == 0) return;
  // While the bands before are neutral, a neutral band whose states moved
  // ahead takes them and leaves the frames as they are.
  bool ahead = true;
  const auto takesAhead = [&](unsigned b) {
    BandState& t = *bands_[b];
    // Once one band fails, ahead stays false: the bands after it get changed input, so states
    // moved ahead on the raw input no longer fit them.
    if (!ahead || aheadSlot_[b] == kNotAhead || t.qCurrent != t.qTarget) return ahead = false;
    for (unsigned i = 0; i < (flat[b] ? 1 : n); ++i)
      if (amps[b][i] != 1.0f) return ahead = false;
    double* states = t.filters.peakingStates(t.activeShape);
    for (unsigned c = 0; c < C; ++c) {
      if (aheadSlot_[b] == kFromDetector) {
        double g, k;
        const double* moved = nullptr;
        t.detector.bandPass(c, g, k, moved);
        states[2 * c] = moved[0];
        states[2 * c + 1] = moved[1];
        continue;
      }
      states[2 * c] = aheadStates_[aheadSlot_[b] + c][0];
      states[2 * c + 1] = aheadStates_[aheadSlot_[b] + c][1];
    }
    t.qJump = false;
    return true;
  };
  unsigned start = 0;
  while (start < N && (!bands_[start]->enable || takesAhead(start))) ++start;
  if (start == N) return;
  ahead = false;
  Scratch inter(host, 4 * C * n + 64);
  // Rounds up to a multiple of 16, for which the 64 extra bytes leave room; an address 4 past a
  // multiple moves up by 12.
  float* buffer = reinterpret_cast<float*>((reinterpret_cast<uintptr_t>(inter.p) + 15) & ~uintptr_t(15));
  IPP::Interleave(C, n, channels, buffer);
  Scratch values(host, 4 * n + 8);
  float* m = values.floats();
  BandFilterStates::PeakingBand series[64];
  for (unsigned b = start; b < N; ++b) {
    BandState& s = *bands_[b];
    if (!s.enable) continue;
    if (s.activeShape == kPeaking || s.activeShape == kProportionalQ) {
      // This band and the enabled peaking bands after it, side by side.
      unsigned count = 0, next = b;
      for (; next < N; ++next) {
        BandState& t = *bands_[next];
        if (!t.enable) continue;
        if (t.activeShape != kPeaking && t.activeShape != kProportionalQ) break;
        t.qJump = false;
        series[count++] = BandFilterStates::PeakingBand{&t.filters, t.activeShape, amps[next], t.frequency,
                                                        &t.qCurrent, t.qTarget, t.qGlide};
      }
      BandFilterStates::processPeakingSeries(series, count, buffer, n);
      // next is the first band outside the series, and the loop's own increment takes b there.
      b = next - 1;
      continue;
    }
    const float* A = amps[b];
    for (unsigned i = 0; i < n; ++i) {
      s.qJump = false;
      if (s.qCurrent != s.qTarget) {
        // Each frame covers a fixed share of the distance left: from 2 towards 4 at 48000 Hz the
        // first step gives about 2.0008. When a step is too small to change the float, Q is set to
        // the target, which ends the glide.
        const float q = s.qCurrent + (s.qTarget - s.qCurrent) * s.qGlide;
        s.qCurrent = q == s.qCurrent ? s.qTarget : q;
      }
      m[i] = BandFilterStates::shapeValue(s.activeShape, s.qCurrent, A[i]);
    }
    s.filters.process(s.activeShape, buffer, n, A, m, s.frequency);
  }
  IPP::Deinterleave(C, n, buffer, channels);
}

// Reduces a hop to one kernel: the gains pass through a delay, each enabled band's mean gain
// shapes the common magnitude, and the kernel designed from it filters all channels.
void DynamicEQ::filterFIR(unsigned n, float** channels, float* const* amps) {
  ElementHost* host = GetHost();
  const unsigned N = std::min(GetNumBands(), 64u);
  for (unsigned b = 0; b < N; ++b) {
    BandState& s = *bands_[b];
    const unsigned len = unsigned(s.gainDelay.size());
    if (!len) continue;
    float* A = amps[b];
    for (unsigned i = 0; i < n; ++i) {
      // The swap stores the new gain and hands back the one from len frames ago, 2047 with an L_
      // of 4096. Disabled bands take part too, so their delays are current when they are enabled.
      std::swap(A[i], s.gainDelay[s.gainDelayPosition]);
      if (++s.gainDelayPosition == len) s.gainDelayPosition = 0;
    }
  }
  const unsigned bins = L_ / 2 + 1;
  Scratch magnitudes(host, 4 * bins + 8);
  float* M = magnitudes.floats();
  std::fill(M, M + bins, 1.0f);
  const double fs = GetSampleRate();
  for (unsigned b = 0; b < N; ++b) {
    BandState& s = *bands_[b];
    if (!s.enable) continue;
    double sum = 0.0;
    for (unsigned i = 0; i < n; ++i) {
      // Squaring undoes the root taken in ProcessDSP. If half the frames have a gain of 1 and half
      // 0.25, the mean is about -6 dB. The -400 floor keeps a zero gain from making the sum
      // infinite.
      const double g = double(amps[b][i]) * amps[b][i];
      sum += g < 1e-20 ? -400.0 : 20.0 * std::log10(g);
    }
    const double mu = sum / n;
    BandSections sections;
    // Takes the Q parameter itself and not the gliding qCurrent, which only filterIIR advances.
    designBandSections(s.activeShape, fs, s.frequency, mu < -400 ? -400.0 : mu, s.q, sections);
    if (sections.firstOrder) {
      const double* v = sections.values;
      // Zeros in the third and sixth places widen the first-order section to the six values that
      // applySectionMagnitude is given for the other shapes.
      const double first[6] = {v[0], v[1], 0.0, v[2], v[3], 0.0};
      applySectionMagnitude(M, L_, first, unitCircle_.data());
    } else {
      for (unsigned k = 0; k + 6 <= sections.count; k += 6)
        applySectionMagnitude(M, L_, sections.values + k, unitCircle_.data());
    }
  }
  Scratch kernel(host, 4 * L_ + 8);
  designer_.DesignFromMagnitude(M, L_, kernel.floats(), nullptr, 0, 9.0f);
  convolver_.process(channels, kernel.floats());
}

}  // namespace DynamicEQ
}  // namespace Shared
}  // namespace DSP
