/*
 * Proposes crossover cutoffs by looking for dips in the averaged spectrum of the input. ProcessDSP
 * accumulates power per bin, smooths the search range of each cutoff, and moves the proposal a
 * limited step from the target's current cutoff toward the lowest bin. Results leave through
 * Publish and are read by GetLearnedCutoffs without a lock, guarded by a sequence counter.
 * CrossoverSpectrumCommand copies the searched part of the spectrum out for the UI side. A new
 * target or a change of settings goes through ResetLearning, which starts the average again.
 */
#include "dsp/modules/CrossoverLearning.h"

#include <algorithm>
#include <cmath>

namespace DSP {

// Smooths with a Hann-shaped window of 2W + 1 weights that sum to 1, so a flat spectrum stays
// flat. The two buffers must not overlap, because later outputs still read earlier inputs.
void smoothHannBins(const float* src, float* dst, unsigned count, unsigned halfWidth) {
  if (count <= 2 || halfWidth == 0) {
    std::copy(src, src + count, dst);
    return;
  }
  // Limiting W to less than half the count means a single reflection always lands inside the
  // array. With 10 bins, index -2 reads bin 2 and index 11 reads bin 7.
  const int W = int(std::min(halfWidth, count / 2 - 1));
  if (W <= 0) {
    std::copy(src, src + count, dst);
    return;
  }
  const int L = 2 * W + 1;
  const int n = int(count);
  for (int i = 0; i < n; ++i) {
    double acc = 0;
    for (int j = 0; j < L; ++j) {
      int k = i - W + j;
      if (k < 0) k = -k;
      if (k >= n) k = 2 * (n - 1) - k;
      acc += double(src[k]) * (1.0 - std::cos(2.0 * M_PI * (j + 0.5) / L)) / L;
    }
    dst[i] = float(acc);
  }
}

namespace CrossoverAdaptation {

namespace {
struct SearchRange {
  float lo, hi, width;
};
// Search limits and smoothing width in Hz, picked by the number of cutoffs minus one and then by
// cutoff. The zero entries pad the rows and are not read.
const SearchRange kSearch[3][3] = {
    {{250, 5000, 100}, {0, 0, 0}, {0, 0, 0}},
    {{80, 250, 20}, {3000, 6000, 100}, {0, 0, 0}},
    {{70, 200, 10}, {600, 4000, 70}, {5000, 12000, 200}},
};
unsigned RoundHalfAway(double v) { return v <= 0 ? 0u : unsigned(std::floor(v + 0.5)); }
}  // namespace

class CrossoverAdaptation::SetTargetCommand : public DSPCommand {
 public:
  SetTargetCommand(CrossoverAdaptation* e, std::shared_ptr<ElementDispatcher> t) : element_(e), target_(std::move(t)) {}
  // The previous target travels back in the command and is released on the UI side.
  bool ExecuteDSP() override {
    element_->target_.swap(target_);
    // Runs after the swap so that the proposals are seeded from the new target's cutoffs.
    element_->ResetLearning();
    return false;
  }
  bool ExecuteUI() override { return false; }

 private:
  CrossoverAdaptation* element_;
  std::shared_ptr<ElementDispatcher> target_;
};

CrossoverAdaptation::CrossoverAdaptation(ElementHost* host, ChannelConfig config,
                                         std::shared_ptr<ElementDispatcher> target, unsigned busCount,
                                         float sampleRate)
    : ElementDispatcher(host, String("CrossoverAdaptation"), config, 0, 0, sampleRate, busCount),
      target_(std::move(target)) {
  for (auto& p : published_) p.store(0.0f);
  OnReconfigured();
  // Raising the band count to at least 1 before subtracting keeps the unsigned result from
  // wrapping. Three bands give two cutoffs.
  const unsigned defaultCutoffs =
      target_ ? std::min(3u, std::max(1u, target_->GetEnumParam(kUIThread, kTargetBandCount)) - 1) : 3u;
  registerBoolParam(kEnable, String("Enable"), false, &enable_, [this](bool on) {
    if (on) ResetLearning();
    finished_.store(!on);
  }).DontSerialize();
  registerEnumParam(kNumCutoffs, String("Num Cutoffs"), value_range<unsigned>(0, 3), defaultCutoffs, nullptr,
                    &numCutoffs_, [this](unsigned) { ResetLearning(); })
      .DontSerialize();
  finishParamRegistration();
  finished_.store(false);
  ReserveFixedBlockSize(H_);
  SetFixedBlockSize(H_);
}

CrossoverAdaptation::~CrossoverAdaptation() = default;

void CrossoverAdaptation::SetTarget(std::shared_ptr<ElementDispatcher> target) {
  PostCommand(new SetTargetCommand(this, std::move(target)));
}

void CrossoverAdaptation::OnReconfigured() {
  const float fs = GetSampleRate();
  // Picks the first power of two that covers 0.14 seconds: 48 kHz needs 6720 samples and gets N_ =
  // 8192, H_ = 4096 and B_ = 4097.
  N_ = 8;
  while (double(N_) < 0.14 * double(fs)) N_ *= 2;
  B_ = N_ / 2 + 1;
  H_ = N_ / 2;
  const unsigned channels = GetNumChannels();
  filterbank_.Init(int(channels), int(fs), int(H_));
  filterbank_.ConfigureSizes(int(N_), int(H_), int(N_), -1.0f);
  frameCount_ = 0;
  finished_.store(false);
  hasData_ = false;  // the accumulation starts again below
  spectra_.assign(channels, std::vector<float>(size_t(N_) + 2, 0.0f));
  spectrumTable_.clear();
  for (auto& s : spectra_) spectrumTable_.push_back(s.data());
  power_.assign(B_, 0.0);
  averaged_.assign(B_, 0.0f);
  scratch_.assign(B_, 0.0f);
  weight_.assign(B_, 1.0f);
  // From 800 Hz upward the weight rises in proportion to frequency. At 48 kHz k0_ is 137, so bin
  // 274 counts double.
  k0_ = std::max(1u, RoundHalfAway(double(N_) * 800.0 / double(fs)));
  for (unsigned k = k0_; k < B_; ++k) weight_[k] = float(k) / float(k0_);
  // Skipped during construction, where the constructor sets the block size itself after
  // registering the parameters.
  if (IsParamRegistrationFinished()) {
    ReserveFixedBlockSize(H_);
    SetFixedBlockSize(H_);
  }
}

void CrossoverAdaptation::GetSearchBins(unsigned& first, unsigned& count) const {
  first = count = 0;
  if (!target_) return;
  const unsigned m = std::min(3u, std::max(1u, target_->GetEnumParam(kDSPThread, kTargetBandCount)) - 1);
  if (m == 0) return;
  const float fs = GetSampleRate();
  // Spans from the lowest cutoff's lower limit to the highest cutoff's upper limit. Two cutoffs at
  // 48 kHz with N_ = 8192 give bins 14 to 1024, a count of 1011.
  const unsigned F = std::min(B_ - 1, RoundHalfAway(kSearch[m - 1][0].lo * N_ / fs));
  const unsigned G = std::min(B_ - 1, RoundHalfAway(kSearch[m - 1][m - 1].hi * N_ / fs));
  if (G < F) return;
  first = F;
  count = G - F + 1;
}

unsigned CrossoverAdaptation::GetCutoffCount() const {
  if (target_) return std::max(1u, target_->GetEnumParam(kDSPThread, kTargetBandCount)) - 1;
  return numCutoffs_;
}

// The sequence is odd while values are being written, which tells readers to retry. This relies on
// one writer at a time. All three values are copied whatever the count, so p must hold three; an
// invalid result is published with a count of 0.
void CrossoverAdaptation::Publish(const float* p, unsigned count, bool valid) {
  sequence_.fetch_add(1, std::memory_order_acq_rel);
  for (unsigned i = 0; i < 3; ++i) published_[i].store(p[i], std::memory_order_relaxed);
  publishedCount_.store(valid ? count : 0u, std::memory_order_relaxed);
  sequence_.fetch_add(1, std::memory_order_acq_rel);
}

void CrossoverAdaptation::ResetLearning() {
  filterbank_.Reset();
  std::fill(power_.begin(), power_.end(), 0.0);
  unsigned m = 0;
  if (target_) {
    m = std::min(3u, std::max(1u, target_->GetEnumParam(kDSPThread, kTargetBandCount)) - 1);
    for (unsigned i = 0; i < m; ++i) proposals_[i] = target_->GetFloatParam(kDSPThread, kTargetCutoff1 + i);
  }
  frameCount_ = 0;
  finished_.store(!enable_);
  hasData_ = false;
  Publish(proposals_, m, false);
}

checked_value<bool> CrossoverAdaptation::GetLearningState() const {
  // While a change of Enable is still on its way the stored flag may be out of date, so an empty
  // value is returned.
  if (HasPendingCommands(kEnable)) return checked_value<bool>();
  return checked_value<bool>(finished_.load());
}

void CrossoverAdaptation::GetLearnedCutoffs(std::vector<float>& out) const {
  for (;;) {
    const unsigned before = sequence_.load(std::memory_order_acquire);
    if (before & 1) continue;
    const unsigned count = publishedCount_.load(std::memory_order_relaxed);
    float values[3];
    for (unsigned i = 0; i < 3; ++i) values[i] = published_[i].load(std::memory_order_relaxed);
    // A changed sequence means the values may mix two results, so they are dropped and read again.
    if (sequence_.load(std::memory_order_acquire) != before) continue;
    out.assign(values, values + count);
    return;
  }
}

void CrossoverAdaptation::ProcessDSP(unsigned n, float** channels) {
  if (!enable_ || !target_) return;
  const unsigned bands = target_->GetEnumParam(kDSPThread, kTargetBandCount);
  if (bands <= 1) return;
  const float fs = GetSampleRate();
  filterbank_.Process(channels, n, spectrumTable_.data(), 0, 0);
  ++frameCount_;
  // Six seconds of counted blocks set the flag: at 48 kHz with H_ = 4096 that is the 71st.
  // Learning itself carries on while enable_ is set.
  if (double(frameCount_) * H_ > 6.0 * fs) finished_.store(true);
  double E = 0;
  for (auto& s : spectra_)
    for (unsigned k = 0; k < B_; ++k) {
      const double P = double(s[2 * k]) * s[2 * k] + double(s[2 * k + 1]) * s[2 * k + 1];
      power_[k] += P;
      E += P;
    }
  hasData_ = true;
  // A near-silent block gives its count back, so pauses neither dilute the average nor advance the
  // six seconds. The threshold grows with the block length and the number of channels.
  if (E < double(n) * spectra_.size() * 1e-8) {
    --frameCount_;
    return;
  }
  for (unsigned k = 0; k < B_; ++k) averaged_[k] = float(power_[k] / frameCount_) * weight_[k];
  const unsigned m = std::min(3u, bands - 1);
  float current[3];
  for (unsigned i = 0; i < m; ++i) current[i] = proposals_[i] = target_->GetFloatParam(kDSPThread, kTargetCutoff1 + i);
  // Bounds the step per block to a ratio. With 4096 frames at 48 kHz h is about 1.085, so a cutoff
  // at 1000 Hz moves no further than about 921 or 1085 Hz.
  const double h = 1.0 + double(n) / fs;
  for (unsigned i = 0; i < m; ++i) {
    const SearchRange& r = kSearch[m - 1][i];
    const unsigned F = std::min(B_ - 1, RoundHalfAway(r.lo * N_ / fs));
    const unsigned G = std::min(B_ - 1, RoundHalfAway(r.hi * N_ / fs));
    unsigned W = RoundHalfAway(r.width * N_ / fs);
    if (W == 0) W = 1;
    if (G < F) continue;
    smoothHannBins(averaged_.data() + F, scratch_.data() + F, G - F + 1, W);
    unsigned K = 0;
    // The strict comparison keeps the lowest frequency when several bins tie.
    for (unsigned k = 1; k <= G - F; ++k)
      if (scratch_[F + k] < scratch_[F + K]) K = k;
    const double candidate = double(F + K) * fs / N_;
    const double c = current[i];
    proposals_[i] = float(c / h > candidate ? c / h : std::min(c * h, candidate));
  }
  // The cutoffs move independently and their ranges can meet, so the order is restored before
  // publishing.
  std::sort(proposals_, proposals_ + m);
  Publish(proposals_, m, true);
}

CrossoverSpectrumCommand::CrossoverSpectrumCommand(const CrossoverAdaptation* element, bool repeat)
    : Object(String("CrossoverSpectrumCommand")), element_(element), repeat_(repeat), spectrum_(element->B_, 0.0f) {}

bool CrossoverSpectrumCommand::ExecuteDSP() {
  unsigned first = 0, count = 0;
  element_->GetSearchBins(first, count);
  // The buffer is not grown here. The needed size goes back to ExecuteUI, which resizes and
  // returns true for another pass.
  if (count > spectrum_.size()) {
    needed_ = count;
    return true;
  }
  needed_ = 0;
  std::copy(element_->averaged_.begin() + first, element_->averaged_.begin() + first + count, spectrum_.begin());
  transformLength_ = element_->N_;
  first_ = first;
  count_ = count;
  hasData_ = element_->hasData_;
  return true;
}

bool CrossoverSpectrumCommand::ExecuteUI() {
  if (needed_ > 0) {
    spectrum_.resize(needed_, 0.0f);
    return true;
  }
  if (result.isLive() && !result.getSignal().empty()) result(transformLength_, spectrum_, count_, first_, hasData_);
  return repeat_;
}

}  // namespace CrossoverAdaptation
}  // namespace DSP
