/*
 * Splits the input into up to four bands with analog-style IIR filters, FIR convolution or a chain
 * of two-band splits. A parameter edit on the UI side builds a command that designs the new
 * filters and their display curves in its constructor, then installs them on the processing side
 * in ExecuteDSP. IIR and split filters live in two sets: a change is written to one while the
 * other still sounds, and ProcessDSP fades between them. The processing-side handlers can also
 * redesign by themselves, and they raise flags that the UI update turns into signals. Latency and
 * fixed block size follow from type, band count and buffer size, so they are recomputed after a
 * change.
 */
#include "dsp/modules/MultibandCrossoverElement.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/blocks/IIRFilter.h"
#include "dsp/kernels/PartConvNoLock.h"
#include "dsp/modules/TwoBandCrossover.h"
#include "math/Simd.h"

namespace DSP {
namespace CrossOver {

namespace {
const char* const kTypeLabels[] = {"Analog", "Digital", "Hybrid"};
const char* const kBandLabels[] = {"1", "2", "3", "4"};
const char* const kBufferLabels[] = {"128", "256", "512", "1024", "2048", "4096", "8192"};
const double kIdentity12[12] = {1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0};

// Zero and negative input give 0, which keeps the cast to unsigned defined. The fade length uses
// it: 48000 * 64 / 44100 = 69.66 becomes 70 samples.
unsigned RoundHalfAway(double v) { return v <= 0 ? 0u : unsigned(std::floor(v + 0.5)); }

// Sums the power series of the modified Bessel function of order zero, deriving each term from the
// last by the factor (x / 2k) squared. At the largest argument used here, 9, the factor is 1.27 at
// k = 4 and 0.81 at k = 5, so the terms shrink from there on and 49 of them are ample.
double BesselI0(double x) {
  double sum = 1, term = 1;
  for (int k = 1; k < 50; ++k) {
    term *= (x / (2 * k)) * (x / (2 * k));
    sum += term;
  }
  return sum;
}
}  // namespace

// All the filter state needed to play one IIR or split design. The element owns two of these, so
// an old design can go on running with its own history while a new one fades in.
struct CrossOver::FilterSet {
  FilterSet(unsigned channels, unsigned maxBlock, unsigned flags, float fs) {
    first.resize(channels);
    second.resize(channels);
    gainA.assign(channels, std::vector<float>(4, 1.0f));
    gainB.assign(channels, std::vector<float>(4, 1.0f));
    for (unsigned c = 0; c < channels; ++c) {
      for (unsigned b = 0; b < 4; ++b) {
        first[c].emplace_back(new IIRFilter(2, kIdentity12, 2, 1, 0));
        first[c].back()->ReserveScratch(maxBlock);
        // Bands 1 and 2 can have a crossover on both sides and so need a second filter. The outer
        // bands get a null entry instead, which keeps the band index valid; code that walks the
        // second filters has to test for it.
        if (b == 1 || b == 2) {
          second[c].emplace_back(new IIRFilter(2, kIdentity12, 2, 1, 0));
          second[c].back()->ReserveScratch(maxBlock);
        } else {
          second[c].emplace_back(nullptr);
        }
      }
    }
    // Three splits are enough for four bands. With flag 2 the list stays empty, and ProcessIIR
    // then takes the plain filter path even if the type is hybrid.
    if (!(flags & 2))
      for (int s = 0; s < 3; ++s) splits.emplace_back(new Crossover2band(channels, int(maxBlock), fs));
  }
  std::vector<std::vector<std::unique_ptr<IIRFilter>>> first, second;
  std::vector<std::vector<float>> gainA, gainB;
  std::vector<std::unique_ptr<Crossover2band>> splits;
  bool hasFirstSplit = false;
};

CrossOver::CrossOver(ElementHost* host, ChannelConfig config, const CrossOverSetup& setup,
                     const float* defaultCutoffs, float sampleRate)
    : ElementDispatcher(host, String("CrossOver"), config, 0, std::min(4u, setup.maxBandCount), sampleRate,
                        std::min(4u, setup.maxBandCount)),
      setup_(setup) {
  maxBands_ = std::max(1u, std::min(4u, setup.maxBandCount));
  channels_ = GetNumChannels();
  maxBlock_ = host ? host->GetMaxBlockSize() : 8192;
  for (int i = 0; i < 3; ++i) defaultCutoffs_[i] = cutoffs_[i] = defaultCutoffs[i];
  type_ = setup.defaultType;
  bandCount_ = std::min(setup.defaultBandCount, maxBands_);
  // Flag 1 leaves this list empty, and an empty list is how the rest of the code knows that FIR
  // processing is unavailable. Otherwise there is one convolver per band, each covering all
  // channels.
  if (!(setup.flags & 1))
    for (unsigned b = 0; b < 4; ++b)
      convolvers_.emplace_back(new PartConvNoLock(kKernelLength, channels_, 1, 10, 10, host, false));
  kernels_.assign(4, std::vector<float>(kKernelLength, 0.0f));
  analog_.assign(4, std::vector<double>());
  // 24 is the longest list SetAnalogBand reads: 12 coefficients for the first filter and 12 for
  // the second. A split reads 12.
  for (auto& v : analog_) v.reserve(24);
  hybrid_.assign(3, std::vector<double>());
  for (auto& v : hybrid_) v.reserve(12);
  gainA_.assign(4, 1.0f);
  gainB_.assign(4, 1.0f);
  own_.assign(3, 0);
  alignment_.assign(3, 0);
  pre_.assign(3, 0);
  displayFrequencies_.assign(kCurveLength, 0.0f);
  curves_.assign(4, std::vector<float>(kCurveLength, 0.0f));
  sets_[0].reset(new FilterSet(channels_, maxBlock_, setup.flags, sampleRate));
  sets_[1].reset(new FilterSet(channels_, maxBlock_, setup.flags, sampleRate));
  designChanged_.forwardTo(anyChange_);
  kernelsChanged_.forwardTo(anyChange_);
  // Samples in one band over all channels. The tables point into one flat block per purpose: with
  // 2 channels and blocks of 512, per is 1024 and band 2 of channel 1 starts at (2 * 2 + 1) * 512
  // = 2560. The pointers stay valid only while these vectors are not resized.
  const size_t per = size_t(channels_) * maxBlock_;
  bandStorage_.assign(4 * per, 0.0f);
  fadeStorage_.assign(5 * per, 0.0f);
  scratchStorage_.assign(per, 0.0f);
  bandTables_.assign(4, std::vector<float*>(channels_));
  fadeTables_.assign(5, std::vector<float*>(channels_));
  // The fifth group holds no band. It keeps the copy of the input that the outgoing filter set
  // reads during a fade.
  for (unsigned c = 0; c < channels_; ++c) fadeTables_[4][c] = fadeStorage_.data() + (4 * channels_ + c) * size_t(maxBlock_);
  for (unsigned b = 0; b < 4; ++b)
    for (unsigned c = 0; c < channels_; ++c) {
      bandTables_[b][c] = bandStorage_.data() + (b * channels_ + c) * size_t(maxBlock_);
      fadeTables_[b][c] = fadeStorage_.data() + (b * channels_ + c) * size_t(maxBlock_);
      if (b < maxBands_) flatTable_.push_back(bandTables_[b][c]);
    }
  for (unsigned c = 0; c < channels_; ++c) scratchTable_.push_back(scratchStorage_.data() + c * size_t(maxBlock_));
  for (auto& t : outTables_) t.assign(channels_, nullptr);
  cosTable_.resize(kKernelLength);
  for (unsigned k = 0; k < kKernelLength; ++k) cosTable_[k] = std::cos(2.0 * M_PI * k / kKernelLength);
  // A Kaiser window with parameter 9, one sample shorter than the kernel. t runs from -1 to 1, so
  // the window peaks at 1 where t is 0 and falls to 1 / I0(9) at both ends. The max with 0 guards
  // the square root against a tiny negative value from rounding.
  kaiser_.resize(kKernelLength - 1);
  const double i0 = BesselI0(9.0);
  for (unsigned i = 0; i + 1 < kKernelLength; ++i) {
    const double t = 2.0 * i / double(kKernelLength - 2) - 1.0;
    kaiser_[i] = float(BesselI0(9.0 * std::sqrt(std::max(0.0, 1.0 - t * t))) / i0);
  }
  // The registration uses maxBands_, bandCount_ and the default cutoffs as set above, and the
  // design below reads its inputs back through the registered parameters, so this call has to stay
  // between the two.
  RegisterParams();
  // At least one sample, and set before the first design: SwitchSetForChange relies on a nonzero
  // length to see that a change is already under way. With 0 every band of one design would flip
  // the sets again.
  fadeLength_ = std::max(1u, RoundHalfAway(double(sampleRate) * 64.0 / 44100.0));
  fadeIn_.resize(fadeLength_);
  fadeOut_.resize(fadeLength_);
  for (unsigned i = 0; i < fadeLength_; ++i) {
    // Half a raised cosine sampled at midpoints. The outgoing weight is one minus the incoming
    // one, so two equal signals pass through the fade unchanged.
    fadeIn_[i] = float(0.5 * (1.0 - std::cos((i + 0.5) * M_PI / fadeLength_)));
    fadeOut_[i] = 1.0f - fadeIn_[i];
  }
  DesignFilters();
  if (type_ == kDigital && !convolvers_.empty()) UpdateFirKernels(true);
  if (!(setup.flags & 1)) ReserveFixedBlockSize(8192);
  UpdateFixedBlockSize();
  UpdateLatency();
  // The design above has started a fade, but there is no earlier sound to fade from, so it is
  // cancelled.
  fadeRemaining_ = 0;
  firstBlock_ = true;
}

CrossOver::~CrossOver() = default;

void CrossOver::RegisterParams() {
  // Parameters that shape the filters carry two callbacks: one acts on the processing side, the
  // other posts a complete new design from the UI. The values are bound to the element's own
  // fields, which the audio code reads directly.
  registerFloatParam(kQ, String("Crossover Q"), value_range<float>(1.0f, 40.0f), 5.0f, &q_,
                     [this](float) { OnQDSP(); }, [this](float v) { PostDesign(kQ, v, true); })
      .SetUnitKind(22);
  for (unsigned i = 0; i < 3; ++i)
    registerFloatParam(kCutoff1 + i, String("Cutoff %1").Arg(int(i + 1)), value_range<float>(20.0f, 20000.0f),
                       defaultCutoffs_[i], &cutoffs_[i], [this](float) { OnDesignParamDSP(); },
                       [this, i](float v) { PostDesign(kCutoff1 + i, v, true); })
        .SetUnitKind(16)
        .SetUnits(String("Hz"));
  for (unsigned b = 0; b < 4; ++b)
    registerBoolParam(kBypass1 + b, String("Band %1 Bypass").Arg(int(b + 1)), false, &bypass_[b]);
  for (unsigned b = 0; b < 4; ++b) {
    auto h = registerBoolParam(kMute1 + b, String("Band %1 Mute").Arg(int(b + 1)), false, &mute_[b]);
    if (!setup_.persistBandMute) h.DontSerialize();
  }
  auto type = registerEnumParam(kType, String("Type"), value_range<unsigned>(0, 2), setup_.defaultType, kTypeLabels,
                                &type_, [this](unsigned) { OnTypeDSP(); },
                                [this](unsigned v) { PostDesign(kType, float(v), false); });
  if (setup_.flags & 3) type.DontSerialize();
  registerEnumParam(kBandCount, String("Number of Bands"), value_range<unsigned>(1, maxBands_), bandCount_,
                    kBandLabels, &bandCount_, [this](unsigned) { OnTypeDSP(); },
                    [this](unsigned v) { PostDesign(kBandCount, float(v), false); });
  registerEnumParam(kBufferSize, String("Buffer Size"), value_range<unsigned>(0, 6), 3, kBufferLabels,
                    &bufferSizeIndex_, [this](unsigned) { OnBufferSizeDSP(); })
      .SerializeToConfig();
  finishParamRegistration();
}

// ---- Queries ----

unsigned CrossOver::GetEffectiveType(ElementThreadID thread) const {
  // Falls back to analog where the convolvers or splits do not exist. ProcessDSP behaves alike,
  // since its digital branch also requires convolvers.
  const unsigned t = GetEnumParam(thread, kType);
  if (t == kDigital && convolvers_.empty()) return kAnalog;
  if (t == kHybrid && IsHybridUnavailable()) return kAnalog;
  return t;
}

// Checks just the cutoffs in use: three bands look at the first two and ignore the third. Equal
// neighbours pass; a falling pair does not.
bool CrossOver::AreCutoffsValid(ElementThreadID thread) const {
  const unsigned n = GetEnumParam(thread, kBandCount);
  if (n == 0) return false;
  if (n == 1) return true;
  if (GetFloatParam(thread, kCutoff1) <= 0) return false;
  for (unsigned i = 1; i + 1 < n; ++i)
    if (GetFloatParam(thread, kCutoff1 + i) < GetFloatParam(thread, kCutoff1 + i - 1)) return false;
  return true;
}

// Counts the bands that can really be filtered, stopping at the first cutoff at or above half the
// sample rate. At 32000 Hz, cutoffs of 120, 2000 and 18000 give 3 of 4 bands, because 2 * 18000
// exceeds the rate. Cutoffs out of order collapse the result to one band; the result is at least
// 1.
unsigned CrossOver::GetActiveBandCount(ElementThreadID thread) const {
  if (!AreCutoffsValid(thread)) return 1;
  const unsigned n = GetEnumParam(thread, kBandCount);
  unsigned active = 1;
  for (unsigned i = 0; i + 1 < n; ++i)
    if (2.0f * GetFloatParam(thread, kCutoff1 + i) < GetSampleRate()) ++active;
    else break;
  return active;
}

// A single band is copied through without any filter, so it adds no delay whatever the type.
unsigned CrossOver::ComputeLatency(ElementThreadID thread) {
  return GetEnumParam(thread, kBandCount) < 2 ? 0 : latency_;
}

unsigned CrossOver::ComputeMaxLatency() {
  const FilterSet& s = *sets_[activeSet_];
  const unsigned split = s.splits.empty() ? 0 : s.splits[0]->GetLatency();
  // 8702 is the digital latency at the largest buffer setting: 128 << 6 is 8192, plus the 510 that
  // UpdateLatency adds.
  return std::max(8702u, split);
}

void CrossOver::UpdateFixedBlockSize() {
  // The convolvers run on fixed blocks, but one band bypasses them and needs none. Index 3, the
  // default, gives 128 << 3 = 1024 samples.
  if (type_ == kDigital && !convolvers_.empty() && bandCount_ >= 2) SetFixedBlockSize(128u << bufferSizeIndex_);
  else if (!convolvers_.empty()) SetFixedBlockSize(0);
}

// Call this after the filters are in place, because the hybrid case asks the first split of the
// active set and reports 0 until that split has been set up. The digital case with the default
// buffer gives 1024 + 510 = 1534.
void CrossOver::UpdateLatency() {
  switch (type_) {
    case kAnalog:
      latency_ = 0;
      break;
    case kDigital:
      latency_ = convolvers_.empty() ? 0 : (128u << bufferSizeIndex_) + 510;
      break;
    case kHybrid: {
      const FilterSet& s = *sets_[activeSet_];
      latency_ = (s.splits.empty() || !s.hasFirstSplit) ? 0 : s.splits[0]->GetLatency();
      break;
    }
    default:
      break;
  }
}

// ---- Audio-side actions ----

void CrossOver::OnQDSP() {
  if (type_ == kDigital && !convolvers_.empty()) {
    UpdateFirKernels(false);
    UpdateLatency();
    if (ElementHost* h = GetHost()) h->NotifyProcessingSideChange();
  }
}

void CrossOver::OnDesignParamDSP() {
  DesignFilters();
  if (type_ == kDigital && !convolvers_.empty()) UpdateFirKernels(true);
  UpdateLatency();
  if (ElementHost* h = GetHost()) h->NotifyProcessingSideChange();
}

void CrossOver::OnTypeDSP() {
  UpdateFixedBlockSize();
  DesignFilters();
  if (type_ == kDigital && !convolvers_.empty()) UpdateFirKernels(false);
  UpdateLatency();
  if (ElementHost* h = GetHost()) h->NotifyProcessingSideChange();
}

void CrossOver::OnBufferSizeDSP() {
  UpdateFixedBlockSize();
  UpdateLatency();
  if (ElementHost* h = GetHost()) h->NotifyProcessingSideChange();
}

// Moves to the idle set for the first write of a change and stays there for the rest. Designing
// three bands calls this three times: the first call flips the set and makes the count nonzero,
// the other two just refill it. A change that arrives in mid-fade therefore writes to the set
// already fading in and restarts the count.
void CrossOver::SwitchSetForChange() {
  if (fadeRemaining_ == 0) activeSet_ ^= 1u;
  fadeRemaining_ = fadeLength_;
}

void CrossOver::SetAnalogBand(const std::vector<double>& c, unsigned band, bool reset, float gainA, float gainB) {
  if (c.empty() || band >= 4) return;
  SwitchSetForChange();
  // Drops any wait left by an earlier split design, so the fade to these filters can begin at
  // once.
  pendingHybrid_ = 0;
  FilterSet& s = *sets_[activeSet_];
  for (unsigned ch = 0; ch < channels_; ++ch) {
    s.first[ch][band]->SetCoefficients(c.data(), !reset);
    if (c.size() >= 24 && s.second[ch][band]) s.second[ch][band]->SetCoefficients(c.data() + 12, !reset);
    // The curve shows gain A; the band is played at gain B, which lifts a
    // narrow middle band so that the bands sum closer to flat.
    s.gainA[ch][band] = gainA;
    s.gainB[ch][band] = gainB;
  }
}

// The checks come before the switch, so a refused call leaves both sets and the fade alone. The
// set pointer is fetched again afterwards because the switch may have changed which set is active.
void CrossOver::SetHybridSplit(const std::vector<double>& c, unsigned own, unsigned alignment, unsigned pre,
                               unsigned point) {
  FilterSet* s = sets_[activeSet_].get();
  if (s->splits.empty() || point >= 3 || c.size() < 12) return;
  SwitchSetForChange();
  s = sets_[activeSet_].get();
  s->splits[point]->Setup(c.data(), int(own), int(alignment), int(pre), true);
  if (point == 0) s->hasFirstSplit = true;
  // The new splits need this many samples before their delayed output arrives. ProcessDSP plays
  // the old set for that long and starts the fade afterwards.
  pendingHybrid_ = s->splits[0]->GetLatency();
}

// Refreshes the analog filters whatever the type, and the splits where they are available, all in
// the same set. The analog bands must go first: SetAnalogBand clears pendingHybrid_, which would
// wipe out the wait set by the splits. It also means hasFirstSplit is cleared in the newly chosen
// set.
void CrossOver::DesignFilters() {
  activeCount_ = GetActiveBandCount(kDSPThread);
  DesignAnalogBands(analog_, gainA_, gainB_, kDSPThread);
  for (unsigned j = 0; j < activeCount_; ++j) SetAnalogBand(analog_[j], j, false, gainA_[j], gainB_[j]);
  if (!IsHybridUnavailable()) {
    DesignHybridSplits(activeCount_, hybrid_, own_, alignment_, pre_, kDSPThread);
    sets_[activeSet_]->hasFirstSplit = false;
    for (unsigned i = 0; i + 1 < activeCount_; ++i) SetHybridSplit(hybrid_[i], own_[i], alignment_[i], pre_[i], i);
  }
  Announce(designChanged_, designPending_, kDSPThread);
}

void CrossOver::SetFirKernels(float* const* kernels, bool keep) {
  for (unsigned b = 0; b < convolvers_.size(); ++b) {
    float* k[1] = {kernels[b]};
    // A null kernel leaves that band's convolver with the response it has.
    if (k[0]) convolvers_[b]->SetImpulseResponse(kKernelLength, k, keep, false);
  }
}

void CrossOver::UpdateFirKernels(bool keep) {
  if (convolvers_.empty()) return;
  for (unsigned b = 0; b < 4; ++b) DesignFirBand(kernels_[b], b, kDSPThread);
  float* k[4] = {kernels_[0].data(), kernels_[1].data(), kernels_[2].data(), kernels_[3].data()};
  SetFirKernels(k, keep);
  Announce(kernelsChanged_, kernelsPending_, kDSPThread);
}

// Marks the six design parameters as in flight. The command's constructor calls this and its
// ExecuteDSP calls EndPendingChange, so the two lists must name the same parameters or a mark
// would stay behind.
void CrossOver::BeginPendingChange() {
  for (unsigned i : {unsigned(kBandCount), unsigned(kType), unsigned(kCutoff1), kCutoff1 + 1, kCutoff1 + 2,
                     unsigned(kQ)})
    AddPendingCommand(i);
}

void CrossOver::EndPendingChange() {
  for (unsigned i : {unsigned(kBandCount), unsigned(kType), unsigned(kCutoff1), kCutoff1 + 1, kCutoff1 + 2,
                     unsigned(kQ)})
    RemovePendingCommand(i);
}

// ---- Reset and processing ----

void CrossOver::ResetDSP() {
  pendingHybrid_ = 0;
  fadeRemaining_ = 0;
  firstBlock_ = true;
  FilterSet& s = *sets_[activeSet_];
  for (unsigned c = 0; c < channels_; ++c)
    for (unsigned b = 0; b < 4; ++b) {
      s.first[c][b]->Reset();
      if (s.second[c][b]) s.second[c][b]->Reset();
    }
  for (auto& split : s.splits) split->Reset();
  // Spares the reset of all convolvers when none has run since the last one.
  if (convolverUsed_) {
    for (auto& conv : convolvers_) conv->Reset();
    convolverUsed_ = false;
  }
}

namespace {
constexpr unsigned kMaxLanes = 16;

// The guard offsets of a counter that wraps every 256 samples, for a run of
// up to 256 samples from any start: entry j is +v while int8_t(j) is not
// negative, else -v.
struct GuardRow {
  // 512 entries let a run start anywhere in the cycle without wrapping inside the loop: the last
  // index is at most 255 + 255 = 510.
  float v[512];
  constexpr explicit GuardRow(float size) : v{} {
    for (unsigned j = 0; j < 512; ++j) v[j] = int8_t(uint8_t(j)) >= 0 ? size : -size;
  }
};
constexpr GuardRow kGuardOne(1e-10f), kGuardTwo(2e-10f);

// row[k] = (row[k] + guard offset of counter + k) * g, or without the
// scaling; a sum and a product, which round alike in every variant.
TAVRO_SIMD_KERNEL void AddGuard(float* row, unsigned n, uint8_t counter, const GuardRow& guard, bool scaled, float g) {
  for (unsigned start = 0; start < n; start += 256) {
    const unsigned m = std::min(256u, n - start);
    // Since start is a multiple of 256, the cast gives the same table entry for every piece. A
    // counter of 200 and 100 samples read entries 200 to 299: negative up to 255, then positive.
    const float* o = guard.v + uint8_t(counter + start);
    float* x = row + start;
    if (scaled)
      for (unsigned k = 0; k < m; ++k) x[k] = (x[k] + o[k]) * g;
    else
      for (unsigned k = 0; k < m; ++k) x[k] = x[k] + o[k];
  }
}
}  // namespace

void CrossOver::ProcessIIR(unsigned n, float* const* input, std::vector<float*>* bands, FilterSet& set) {
  // This writes into the caller's input buffer. A second pass over the same block therefore needs
  // its own copy, which ProcessDSP makes.
  for (unsigned c = 0; c < channels_; ++c) AddGuard(input[c], n, guard1_, (c & 1) ? kGuardTwo : kGuardOne, false, 1.0f);
  guard1_ = uint8_t(guard1_ + n);
  const unsigned A = activeCount_;
  const unsigned count = std::max(bandCount_, A);
  if (type_ == kHybrid && !set.splits.empty()) {
    if (A != 1) {
      // The splits form a chain: each writes its low part to its own band and passes the rest on
      // through the scratch rows. With three bands, split 0 turns the input into band 0 and a
      // remainder, and split 1 divides that remainder into bands 1 and 2. The last split writes
      // its high part straight to the last band.
      for (unsigned i = 0; i + 1 < A; ++i) {
        float* const* in = i == 0 ? input : scratchTable_.data();
        float* const* high = i + 2 == A ? bands[i + 1].data() : nullptr;
        set.splits[i]->Process(in, n, bands[i].data(), high, i + 2 == A ? nullptr : scratchTable_.data());
      }
    } else {
      for (unsigned c = 0; c < channels_; ++c) std::memcpy(bands[0][c], input[c], n * sizeof(float));
    }
  } else if (A == 1) {
    for (unsigned c = 0; c < channels_; ++c) std::memcpy(bands[0][c], input[c], n * sizeof(float));
    guard2_ = uint8_t(guard2_ + n);
  } else {
    // Every band of every channel side by side: the first filters from the
    // input, the gains, then the second filters of the inner bands in place.
    IIRFilter* filters[kMaxLanes];
    const float* from[kMaxLanes];
    float* to[kMaxLanes];
    unsigned count = 0;
    for (unsigned c = 0; c < channels_; ++c)
      for (unsigned j = 0; j < A; ++j) {
        filters[count] = set.first[c][j].get();
        from[count] = input[c];
        to[count] = bands[j][c];
        // A full batch is run at once and the remainder after the loop. Six channels of four bands
        // make 24 lanes: 16, then 8.
        if (++count == kMaxLanes) {
          IIRFilter::ProcessSideBySide(filters, count, n, from, to);
          count = 0;
        }
      }
    IIRFilter::ProcessSideBySide(filters, count, n, from, to);
    count = 0;
    for (unsigned c = 0; c < channels_; ++c)
      for (unsigned j = 0; j < A; ++j) {
        float* out = bands[j][c];
        const float g = set.gainB[c][j];
        AddGuard(out, n, guard2_, kGuardOne, true, g);
        // The last active band has no upper crossover, so its second filter is skipped even if it
        // exists. With three bands active, band 2 has one but runs its first filter alone.
        if (j + 1 < A && set.second[c][j]) {
          filters[count] = set.second[c][j].get();
          from[count] = to[count] = out;
          if (++count == kMaxLanes) {
            IIRFilter::ProcessSideBySide(filters, count, n, from, to);
            count = 0;
          }
        }
      }
    IIRFilter::ProcessSideBySide(filters, count, n, from, to);
    guard2_ = uint8_t(guard2_ + n);
  }
  // Bands that were asked for but cannot be filtered are silenced, so no stale samples remain in
  // them. Here count is again the outer one, the larger of requested and active bands, not the
  // lane counter of the block above.
  for (unsigned j = A; j < count && j < 4; ++j)
    for (unsigned c = 0; c < channels_; ++c) std::memset(bands[j][c], 0, n * sizeof(float));
}

void CrossOver::ProcessFir(unsigned n, float* const* input, std::vector<float*>* bands) {
  const unsigned A = activeCount_;
  const unsigned count = std::max(bandCount_, A);
  for (unsigned c = 0; c < channels_; ++c) {
    for (unsigned j = 0; j < A; ++j) std::memcpy(bands[j][c], input[c], n * sizeof(float));
    for (unsigned j = A; j < count && j < 4; ++j) std::memset(bands[j][c], 0, n * sizeof(float));
  }
  // One band leaves here as a plain copy, in line with the zero latency and the unfixed block size
  // reported for it.
  if (bandCount_ == 1) return;
  for (unsigned j = 0; j < A && j < convolvers_.size(); ++j) convolvers_[j]->Process(n, bands[j].data());
  convolverUsed_ = true;
}

void CrossOver::ProcessDSP(unsigned n, float** channels) {
  std::pair<float**, float**> tables = GetCurrentChannelTables();
  float** input = tables.first ? tables.first : channels;
  float** aux = tables.second;
  if (!input || !aux) return;
  // The fade and scratch rows hold maxBlock_ samples each, so a longer block is cut to that.
  n = std::min(n, maxBlock_);
  // The first channels_ rows of aux are not band outputs, hence j + 1: in stereo, band 1 of the
  // left channel is row 4. Bands above maxBands_ have no row there and are pointed at the
  // element's own storage below, so the tables hold a usable pointer for all four.
  for (unsigned j = 0; j < maxBands_; ++j)
    for (unsigned c = 0; c < channels_; ++c) outTables_[j][c] = aux[(j + 1) * channels_ + c];
  for (unsigned j = maxBands_; j < 4; ++j)
    for (unsigned c = 0; c < channels_; ++c) outTables_[j][c] = bandTables_[j][c];
  if (type_ == kDigital && !convolvers_.empty()) {
    ProcessFir(n, input, outTables_);
    firstBlock_ = false;
    return;
  }
  if (type_ > kHybrid) {
    firstBlock_ = false;
    return;
  }
  if (firstBlock_) {
    fadeRemaining_ = 0;
    pendingHybrid_ = 0;
    ProcessIIR(n, input, outTables_, *sets_[activeSet_]);
  } else if (fadeRemaining_ > 0 || pendingHybrid_ > 0) {
    const unsigned m = fadeRemaining_, o = pendingHybrid_;
    // The guard offsets go in once: keep a copy of the input for the other set.
    for (unsigned c = 0; c < channels_; ++c) std::memcpy(fadeTables_[4][c], input[c], n * sizeof(float));
    ProcessIIR(n, input, outTables_, *sets_[activeSet_]);
    // First a samples of the old set alone, then b samples of fade. With 100 samples to wait, a
    // fade of 64 and a block of 128, a is 100 and b is 28, leaving 0 and 36. The next block
    // resumes the fade table at 64 - 36 = 28. The old set runs for just a + b samples, as nothing
    // after that is heard.
    const unsigned a = std::min(o, n), b = std::min(n - a, m);
    std::vector<float*>* old = fadeTables_.data();
    if (a + b > 0) ProcessIIR(a + b, fadeTables_[4].data(), old, *sets_[activeSet_ ^ 1u]);
    for (unsigned c = 0; c < channels_; ++c)
      for (unsigned j = 0; j < std::min(bandCount_, 4u); ++j) {
        float* out = outTables_[j][c];
        const float* prev = old[j][c];
        std::memcpy(out, prev, a * sizeof(float));
        for (unsigned k = 0; k < b; ++k)
          out[a + k] = out[a + k] + (prev[a + k] - out[a + k]) * fadeOut_[fadeLength_ - m + k];
      }
    pendingHybrid_ = o - a;
    fadeRemaining_ = m - b;
  } else {
    ProcessIIR(n, input, outTables_, *sets_[activeSet_]);
  }
  firstBlock_ = false;
}

// ---- UI side ----

void CrossOver::PostDesign(unsigned index, float value, bool keep) {
  // A command carries the complete design, so the current UI values are gathered first and the
  // edited one is put in their place.
  unsigned n = GetEnumParam(kUIThread, kBandCount);
  unsigned type = GetEnumParam(kUIThread, kType);
  float q = GetFloatParam(kUIThread, kQ);
  float f[3] = {GetFloatParam(kUIThread, kCutoff1), GetFloatParam(kUIThread, kCutoff1 + 1),
                GetFloatParam(kUIThread, kCutoff1 + 2)};
  if (index == kQ) q = value;
  else if (index >= kCutoff1 && index < kCutoff1 + 3) f[index - kCutoff1] = value;
  else if (index == kType) type = unsigned(value);
  else if (index == kBandCount) {
    n = unsigned(value);
    // An owner forwards its own values here and never sees them rewritten:
    // sorted behind it, what it shows and saves would not be what plays.
    // The crossovers of n bands, at most the three there are.
    if (n >= 3 && !HasOwner()) std::sort(f, f + std::min(n - 1, 3u));
  }
  PostCommand(new CrossOverSetParamsCommand(this, n, f, type, keep, q));
}

void CrossOver::OnParamsChanged(bool changed) {
  if (!changed) return;
  // While all of these are in flight, a command has already computed the curves in its
  // constructor, so they are not computed again.
  if (HasPendingCommands(kBandCount) && HasPendingCommands(kType) && HasPendingCommands(kCutoff1) &&
      HasPendingCommands(kCutoff1 + 1) && HasPendingCommands(kCutoff1 + 2))
    return;
  UpdateDisplayResponses();
}

// Signals are fired on the UI thread alone. Elsewhere a flag is set, and OnAfterUpdateUI fires the
// signal later; several changes between two updates merge into one.
void CrossOver::Announce(Signal<>& signal, std::atomic<bool>& pending, ElementThreadID thread) {
  if (thread == kUIThread) signal();
  else pending.store(true, std::memory_order_release);
}

void CrossOver::OnAfterUpdateUI() {
  if (designPending_.exchange(false, std::memory_order_acq_rel)) designChanged_();
  if (kernelsPending_.exchange(false, std::memory_order_acq_rel)) kernelsChanged_();
}

void CrossOver::SetDisplayFrequencies(ElementThreadID thread, const std::vector<float>& frequencies) {
  if (thread != kUIThread) return;
  // The curves hold kCurveLength values; longer lists are cut.
  displayFrequencies_.assign(frequencies.begin(),
                             frequencies.begin() + std::min<size_t>(frequencies.size(), kCurveLength));
  UpdateDisplayResponses();
}

void CrossOver::CopyBandResponse(unsigned band, float* destination) const {
  if (band >= 4) return;
  // The destination must have room for as many values as there are display frequencies, which may
  // be fewer than the curve holds.
  std::copy(curves_[band].begin(), curves_[band].begin() + displayFrequencies_.size(), destination);
}

void CrossOver::ClearBandResponse(unsigned band) {
  if (band < 4) std::fill(curves_[band].begin(), curves_[band].end(), -400.0f);
}

void CrossOver::UpdateDisplayResponses() {
  const unsigned type = GetEnumParam(kUIThread, kType);
  const unsigned active = GetActiveBandCount(kUIThread);
  if (type == kAnalog) {
    // Local vectors keep this away from analog_ and hybrid_, which the processing side fills in
    // DesignFilters.
    std::vector<std::vector<double>> c;
    std::vector<float> a, b;
    DesignAnalogBands(c, a, b, kUIThread);
    for (unsigned j = 0; j < active; ++j) ComputeAnalogBandResponse(c[j], j, a[j], curves_[j]);
  } else if (type == kDigital) {
    std::vector<float> k;
    for (unsigned j = 0; j < 4; ++j)
      if (DesignFirBand(k, j, kUIThread)) ComputeFirBandResponse(k, curves_[j]);
  } else {
    std::vector<std::vector<double>> c;
    std::vector<unsigned> own, al, pre;
    DesignHybridSplits(active, c, own, al, pre, kUIThread);
    ComputeHybridBandResponses(active, c, own, curves_);
  }
}

CrossOverSetParamsCommand::CrossOverSetParamsCommand(CrossOver* e, unsigned bandCount, const float* frequencies,
                                                     unsigned type, bool keepState, float q)
    : element_(e), type_(type), bandCount_(bandCount), activeCount_(1), q_(q), keepState_(keepState) {
  std::copy(frequencies, frequencies + 3, frequencies_);
  kernels_.assign(4, std::vector<float>());
  // The parameters are marked as pending first, then the UI values are set quietly. This must come
  // before the design calls below, which read those UI values rather than the arguments.
  e->BeginPendingChange();
  e->SetEnumParamUIValueQuietly(CrossOver::kBandCount, bandCount);
  for (unsigned i = 0; i < 3; ++i) e->SetFloatParamUIValueQuietly(CrossOver::kCutoff1 + i, frequencies[i]);
  e->SetEnumParamUIValueQuietly(CrossOver::kType, type);
  e->SetFloatParamUIValueQuietly(CrossOver::kQ, q);
  activeCount_ = e->GetActiveBandCount(kUIThread);
  if (type == CrossOver::kDigital) {
    for (unsigned j = 0; j < 4; ++j)
      if (e->DesignFirBand(kernels_[j], j, kUIThread)) e->ComputeFirBandResponse(kernels_[j], e->curves_[j]);
  } else if (type >= CrossOver::kHybrid) {
    e->DesignHybridSplits(activeCount_, hybrid_, own_, alignment_, preDelay_, kUIThread);
    e->ComputeHybridBandResponses(activeCount_, hybrid_, own_, e->curves_);
  } else {
    e->DesignAnalogBands(analog_, gainA_, gainB_, kUIThread);
    for (unsigned j = 0; j < activeCount_; ++j) e->ComputeAnalogBandResponse(analog_[j], j, gainA_[j], e->curves_[j]);
  }
  for (unsigned j = activeCount_; j < bandCount && j < 4; ++j) e->ClearBandResponse(j);
}

// Installs what the constructor computed, without designing anything here. Band count and type are
// stored before UpdateFixedBlockSize, which reads them, and the latency is updated once the new
// splits are in.
bool CrossOverSetParamsCommand::ExecuteDSP() {
  CrossOver& e = *element_;
  e.bandCount_ = bandCount_;
  e.activeCount_ = activeCount_;
  e.type_ = type_;
  std::copy(frequencies_, frequencies_ + 3, e.cutoffs_);
  e.q_ = q_;
  e.SetEnumParamDSPValueQuietly(CrossOver::kBandCount, bandCount_);
  e.SetEnumParamDSPValueQuietly(CrossOver::kType, type_);
  for (unsigned i = 0; i < 3; ++i) e.SetFloatParamDSPValueQuietly(CrossOver::kCutoff1 + i, frequencies_[i]);
  e.SetFloatParamDSPValueQuietly(CrossOver::kQ, q_);
  e.UpdateFixedBlockSize();
  if (type_ == CrossOver::kDigital) {
    if (!e.convolvers_.empty()) {
      float* k[4];
      // A band without a kernel is passed as null, which SetFirKernels skips.
      for (unsigned j = 0; j < 4; ++j) k[j] = kernels_[j].empty() ? nullptr : kernels_[j].data();
      e.SetFirKernels(k, keepState_);
    }
  } else if (type_ >= CrossOver::kHybrid) {
    e.sets_[e.activeSet_]->hasFirstSplit = false;
    for (unsigned i = 0; i + 1 < activeCount_ && i < hybrid_.size(); ++i)
      e.SetHybridSplit(hybrid_[i], own_[i], alignment_[i], preDelay_[i], i);
  } else {
    for (unsigned j = 0; j < activeCount_ && j < analog_.size(); ++j)
      e.SetAnalogBand(analog_[j], j, true, gainA_[j], gainB_[j]);
  }
  e.UpdateLatency();
  if (ElementHost* h = e.GetHost()) h->NotifyProcessingSideChange();
  e.EndPendingChange();
  return false;
}

// ---- Static helpers ----

std::vector<unsigned> CrossOver::ResetCloseCutoffs(std::vector<float>& f, unsigned index, float minimumOctaves) {
  static const float defaults[3] = {120.0f, 2000.0f, 10000.0f};
  std::vector<bool> marked(f.size(), false);
  if (index < f.size() && index < 3) {
    f[index] = defaults[index];
    marked[index] = true;
  }
  // Resetting one cutoff can bring it too close to the next, so passes repeat until no value
  // changes. With index 1, a one-octave minimum and 120, 500, 3000, the second becomes 2000; 3000
  // is then 0.58 octaves away and is reset to 10000. The result lists indices 1 and 2. Entries
  // past the third have no default and are left as they are.
  for (size_t pass = 0; pass < f.size(); ++pass) {
    bool changed = false;
    for (size_t i = 0; i + 1 < f.size(); ++i) {
      if (std::log2(f[i + 1]) - std::log2(f[i]) < minimumOctaves) {
        for (size_t k : {i, i + 1})
          if (k < 3 && (f[k] != defaults[k] || !marked[k])) {
            changed = changed || f[k] != defaults[k];
            f[k] = defaults[k];
            marked[k] = true;
          }
      }
    }
    if (!changed) break;
  }
  std::vector<unsigned> out;
  for (size_t i = 0; i < marked.size(); ++i)
    if (marked[i]) out.push_back(unsigned(i));
  return out;
}

// Keeps a cutoff the given distance from its neighbours. Between 100 and 5000 with one octave, 150
// is raised to 200 and 4000 is lowered to 2500. The upper neighbour is applied last and wins if
// there is no room for both, and the final clamp to 20 to 20000 outranks either.
float CrossOver::ConstrainCutoff(const std::vector<float>& f, unsigned index, float frequency, float minimumOctaves) {
  frequency = std::max(20.0f, std::min(20000.0f, frequency));
  const float ratio = std::exp2(minimumOctaves);
  if (index > 0 && index - 1 < f.size() && frequency < f[index - 1] * ratio) frequency = f[index - 1] * ratio;
  if (index + 1 < f.size() && frequency > f[index + 1] / ratio) frequency = f[index + 1] / ratio;
  return std::max(20.0f, std::min(20000.0f, frequency));
}

}  // namespace CrossOver
}  // namespace DSP
