#include "dsp/element/StateChanges.h"
#include "dsp/meters/SpectrumMeter.h"

#include <algorithm>
#include <cmath>

#include "TsBase/Util/CriticalSection.h"
#include "TsBase/Util/OneWriterCounter.h"
#include "math/IPPFFT.h"

namespace DSP {
namespace Meter {
namespace SpectrumMeter {

namespace {

const unsigned kSizes[] = {512, 1024, 2048, 4096, 8192};
const float kOverlaps[] = {0.0f, 0.5f, 0.75f, 0.875f};
const float kAverageMs[] = {0, 1000, 3000, 5000, 10000, 0};
constexpr unsigned kCapacity = 8192;
constexpr unsigned kDisplayCapacity = kCapacity / 2 + 1;

const char* const kTypeLabels[] = {"Linear", "1/3 Octave", "Critical", "Full Octave", nullptr};
const char* const kAverageLabels[] = {"Real Time", "1 sec", "3 secs", "5 secs", "10 secs", "Infinite", nullptr};
const char* const kSizeLabels[] = {"512", "1024", "2048", "4096", "8192", nullptr};
const char* const kOverlapLabels[] = {"0%", "50%", "75%", "87.5%", nullptr};
const char* const kWindowLabels[] = {"Hamming", "Blackman", "Bartlett", "Kaiser", "Hann", nullptr};
const char* const kHoldLabels[] = {"5", "250", "500", "1000", "5000", "Infinite", nullptr};
const char* const kDisplayModeLabels[] = {"Follow Module",          "Stereo Average (Mid)", "Stereo Difference (Side)",
                                          "Average/Diff (Mid/Side)", "Left/Right",           "Stereo Maximum",
                                          "Hybrid Stereo Width",    nullptr};

const float kCriticalEdges[] = {20,   100,  200,  300,  400,  510,  630,  770,  920,   1080,  1270,  1480,  1720,
                                2000, 2320, 2700, 3150, 3700, 4400, 5300, 6400, 7700, 9500, 12000, 15500, 20000};

struct BandEdges {
  float third[32];
  float octave[11];
  BandEdges() {
    for (unsigned k = 0; k < 32; ++k) third[k] = float(20.0 * std::pow(2.0, k / 3.0));
    for (unsigned k = 0; k < 11; ++k) octave[k] = float(20.0 * std::pow(2.0, double(k)));
  }
};
const BandEdges kEdges;

double BesselI0(double x) {
  double sum = 1, term = 1;
  for (int k = 1; k < 50; ++k) {
    term *= (x / (2.0 * k)) * (x / (2.0 * k));
    sum += term;
    if (term * term < 1e-10 * sum) break;
  }
  return sum;
}

unsigned DisplayBins(unsigned type, unsigned n) {
  switch (type) {
    case Spectrum::kThirdOctave: return 32;
    case Spectrum::kCritical: return 26;
    case Spectrum::kFullOctave: return 11;
    default: return n / 2 + 1;
  }
}

}  // namespace

void MakeSpectrumWindow(unsigned type, unsigned n, float* w) {
  if (n == 0) return;
  const double d = n > 1 ? double(n - 1) : 1.0;
  for (unsigned i = 0; i < n; ++i) {
    const double x = 2.0 * M_PI * i / d;
    double v = 1.0;
    switch (type) {
      case kHamming: v = 0.54 - 0.46 * std::cos(x); break;
      // The standard Blackman window: side lobes at -58 dB.
      case kBlackman: v = 0.42 - 0.5 * std::cos(x) + 0.08 * std::cos(2 * x); break;
      case kBartlett: v = i <= d / 2 ? 2.0 * i / d : 2.0 - 2.0 * i / d; break;
      case kKaiser: {
        const double c = d / 2, alpha = 24.0 / n;
        const double r = c * c - (i - c) * (i - c);
        v = BesselI0(alpha * std::sqrt(std::max(0.0, r))) / BesselI0(alpha * c);
        break;
      }
      case kHann: v = 0.5 - 0.5 * std::cos(x); break;
      default: break;
    }
    w[i] = float(v);
  }
  double sq = 0;
  for (unsigned i = 0; i < n; ++i) sq += double(w[i]) * w[i];
  const double scale = sq > 0 ? std::sqrt(double(n) / sq) : 1.0;
  for (unsigned i = 0; i < n; ++i) w[i] = float(w[i] * scale);
}

Spectrum::Spectrum(ElementHost* host, ChannelConfig config, uint32_t mode, const StreamName& stream, float sampleRate)
    : ElementDispatcher(host, String("Spectrum Meter"), config, 0, 0, sampleRate, 1),
      sampleRate_(sampleRate),
      numChannels_(GetNumChannels()),
      maxBlock_(GetMaxBlockSize()) {
  SpectrumOptions o;
  o.mode = mode;
  o.streamName = stream.name;
  o.useStreamName = stream.use;
  init(o);
}

Spectrum::Spectrum(ElementHost* host, ChannelConfig config, const SpectrumOptions& options, float sampleRate)
    : ElementDispatcher(host, String("Spectrum Meter"), config, 0, 0, sampleRate, 1),
      sampleRate_(sampleRate),
      numChannels_(GetNumChannels()),
      maxBlock_(GetMaxBlockSize()) {
  init(options);
}

Spectrum::~Spectrum() {
  destroyed_();
  delegate_.reset();
}

void Spectrum::init(const SpectrumOptions& o) {
  mode_ = o.mode == 1 ? 1 : 0;
  maxDelay_ = o.maxDelay;
  delayLines_.assign(numChannels_, std::vector<float>());
  for (auto& l : delayLines_) l.reserve(maxDelay_);
  delayWrite_.assign(numChannels_, 0);
  delayed_.assign(numChannels_, std::vector<float>(maxBlock_, 0.0f));
  delayedPtrs_.resize(numChannels_);
  for (unsigned c = 0; c < numChannels_; ++c) delayedPtrs_[c] = delayed_[c].data();
  invChannels_ = numChannels_ ? 1.0f / numChannels_ : 1.0f;

  size_t history = 0;
  for (unsigned n : kSizes)
    history = std::max<size_t>(history, size_t(std::ceil(sampleRate_ * 10.0 * 8.0 / n * 0.25)) * (n / 2 + 1));
  // Room for the longest ring any setting asks for (ten seconds at a hop of 64).
  const size_t rows = size_t(std::ceil(sampleRate_ * 10.0 / 64.0 * 0.25));
  for (unsigned i = 0; i < 4; ++i) {
    std::unique_ptr<Analyzer> a(new Analyzer);
    if (i < AnalyzersInUse()) {
      a->frame.reserve(kCapacity);
      a->spectrum.reserve(kCapacity + 2);
      a->overlap.reserve(kCapacity);
      a->display.reserve(kDisplayCapacity);
      a->accumulator.reserve(kDisplayCapacity);
      a->window.reserve(kCapacity);
      a->history.reserve(history);
      a->rows.reserve(rows);
      a->bandPower.assign(32, 0.0f);
      a->bandCount.assign(32, 0);
      for (unsigned b = 0; b < 3; ++b) a->shown.Buffer(b).values.assign(kDisplayCapacity, 0.0f);
    }
    analyzers_.push_back(std::move(a));
  }
  if (ElementHost* host = GetHost())
    for (unsigned order = 9; order <= 13; ++order) host->PrepareFFT(order);

  auto setUp = [this](unsigned v) { OnSetUpParam(v); };
  registerBoolParam(kFill, String("Spectrum Fill"), false, &fill_).SerializeToConfig();
  registerBoolParam(kShowPeakHold, String("Spectrum Show Peak Hold"), false, &showPeakHold_);
  registerBoolParam(kFlipChannelPhase, String("Spectrum Flip Channel Phase"), false, &flipPhase_).DontSerialize();
  registerEnumParam(kType, String("Spectrum Type"), value_range<unsigned>(0, 3), 0, kTypeLabels, &type_, setUp);
  registerEnumParam(kAverageWindowSize, String("Spectrum Average Window Size"), value_range<unsigned>(0, 5), 0,
                    kAverageLabels, &averageWindow_, setUp);
  registerEnumParam(kWindowSize, String("Spectrum Window Size"), value_range<unsigned>(0, 4), 3, kSizeLabels,
                    &windowSize_, setUp);
  registerEnumParam(kOverlap, String("Spectrum Overlap"), value_range<unsigned>(0, 3), 1, kOverlapLabels,
                    &overlapIndex_, setUp);
  registerEnumParam(kWindowType, String("Spectrum Window Type"), value_range<unsigned>(0, 4), 4, kWindowLabels,
                    &windowType_, setUp);
  registerEnumParam(kPeakHoldTime, String("Spectrum Peak Hold Time"), value_range<unsigned>(0, 5), 2, kHoldLabels,
                    &peakHold_);
  registerFloatParam(kPreDelayTime, String("Pre Spectrum Delay Time"), value_range<float>(0, float(maxDelay_)), 0,
                     &preDelay_, [this](float v) { OnPreDelay(v); })
      .SerializeToConfig();
  registerEnumParam(kDisplayMode, String("Spectrum Display Mode"), value_range<unsigned>(0, 6), 0, kDisplayModeLabels,
                    &displayMode_, setUp)
      .SerializeToConfig();
  finishParamRegistration();
  SetUp();

  const String name = o.useStreamName ? o.streamName : String("Spectrum meter stream");
  delegate_.reset(new MeterResultDelegate<SpectrumMeterResult>(
      this, name, [this](SpectrumMeterResult& r) { initResult(r); }));
}

unsigned Spectrum::getHopSize(ElementThreadID thread) const {
  const unsigned n = kSizes[std::min(GetEnumParam(thread, kWindowSize), 4u)];
  const float f = kOverlaps[std::min(GetEnumParam(thread, kOverlap), 3u)];
  return unsigned(std::floor(n - f * n + 0.5f));
}

void Spectrum::initResult(SpectrumMeterResult& r) {
  r.mid.resize(kDisplayCapacity);
  if (mode_ == 0) {
    r.side.resize(kDisplayCapacity);
    r.left.resize(kDisplayCapacity);
    r.right.resize(kDisplayCapacity);
  }
}

unsigned Spectrum::FFTSize() const { return kSizes[fftSizeIndex_]; }

void Spectrum::OnSetUpParam(unsigned) { SetUp(); }

void Spectrum::OnPreDelay(float value) {
  const unsigned length = std::min(unsigned(std::max(0.0f, value)), maxDelay_);
  for (unsigned c = 0; c < numChannels_; ++c) {
    delayLines_[c].assign(length, 0.0f);
    delayWrite_[c] = 0;
  }
}

void Spectrum::SetUp() {
  fftSizeIndex_ = type_ != kLinear ? 4u : std::min(windowSize_, 4u);
  const unsigned n = FFTSize();
  const float fraction = kOverlaps[std::min(overlapIndex_, 3u)];
  for (unsigned i = 0; i < AnalyzersInUse(); ++i) {
    Analyzer& a = *analyzers_[i];
    a.frame.assign(n, 0.0f);
    a.writePosition = 0;
    a.bins = DisplayBins(type_, n);
    a.display.assign(a.bins, 0.0f);
    a.accumulator.assign(a.bins, 0.0f);
    a.subAverage = 0;
    a.frameCount = 0;
    a.newData = true;
    a.overlapCount = unsigned(n * fraction);
    a.overlap.assign(a.overlapCount, 0.0f);
    ShowDisplay(a);
    a.rows.clear();
    a.history.clear();
    a.ringWrite = a.rowsFilled = 0;
    const float ms = kAverageMs[std::min(averageWindow_, 5u)];
    if (ms > 0) {
      const unsigned hop = unsigned((1.0f - fraction) * n);
      const double r = std::ceil(sampleRate_ * (ms * 0.001) / hop * 0.25);
      const unsigned R = r > 0 ? unsigned(r) : 0;
      a.history.assign(size_t(R) * a.bins, 0.0f);
      for (unsigned j = 0; j < R; ++j) a.rows.push_back(a.history.data() + size_t(j) * a.bins);
    }
  }
}

void Spectrum::ResetDSP() {
  for (unsigned i = 0; i < AnalyzersInUse(); ++i) {
    Analyzer& a = *analyzers_[i];
    a.frameCount = 0;
    std::fill(a.frame.begin(), a.frame.end(), 0.0f);
    std::fill(a.history.begin(), a.history.end(), 0.0f);
    std::fill(a.display.begin(), a.display.end(), 0.0f);
    std::fill(a.accumulator.begin(), a.accumulator.end(), 0.0f);
    a.subAverage = 0;
  }
  SetUp();
}

void Spectrum::subscribe(unsigned analyzer) {
  if (analyzer >= 4) return;
  StateChangeScope change;
  analyzers_[analyzer]->subscribers.fetch_add(1);
}

void Spectrum::unsubscribe(unsigned analyzer) {
  if (analyzer >= 4) return;
  StateChangeScope change;
  std::atomic<int32_t>& s = analyzers_[analyzer]->subscribers;
  int32_t v = s.load();
  while (v > 0 && !s.compare_exchange_weak(v, v - 1)) {
  }
}

int Spectrum::GetSubscriberCount(unsigned analyzer) const {
  return analyzer < 4 ? analyzers_[analyzer]->subscribers.load() : 0;
}

void Spectrum::resetAverages() { resetAveragesRequested_ = true; }

void Spectrum::setSequenceCounter(uint32_t* counter, bool increment) {
  for (auto& a : analyzers_) {
    a->useCounter = counter != nullptr;
    a->counter = counter;
    a->incrementCounter = increment;
  }
}

void Spectrum::ShowDisplay(Analyzer& a) {
  Analyzer::Shown& back = a.shown.Back();
  back.bins = std::min<uint32_t>(a.bins, uint32_t(back.values.size()));
  std::copy(a.display.begin(), a.display.begin() + back.bins, back.values.begin());
  a.shown.Publish();
}

bool Spectrum::copySpectrum(float* destination, unsigned& bins, unsigned& type, unsigned analyzer, bool peek) {
  type = GetEnumParam(kUIThread, kType);
  if (analyzer >= AnalyzersInUse()) return false;
  // The display the processing side last handed over: the UI never holds
  // the processing mutex, so no block is skipped for a copy.
  Analyzer& a = *analyzers_[analyzer];
  if (a.shown.Take()) a.shownUnread = true;
  if (!a.shownUnread && !peek) return false;
  const Analyzer::Shown& shown = a.shown.Front();
  std::copy(shown.values.begin(), shown.values.begin() + shown.bins, destination);
  bins = shown.bins;
  if (!peek) {
    a.shownUnread = false;
    a.readByUI.store(true, std::memory_order_release);
  }
  return true;
}

bool Spectrum::IsRead() const {
  for (const auto& a : analyzers_)
    if (a->subscribers.load(std::memory_order_acquire) != 0) return true;
  ElementHost* host = GetHost();
  return host && host->IsMeteringEnabled();
}

void Spectrum::ProcessDSP(unsigned frames, float** channels) {
  frames = std::min(frames, maxBlock_);
  // Unread (no analyser subscribed, no meters shown by the host), the meter
  // does nothing; read again, its delayed copy starts from silence.
  const bool read = IsRead();
  if (!read) {
    skippedUnread_ = true;
    return;
  }
  if (skippedUnread_) {
    skippedUnread_ = false;
    for (auto& line : delayLines_) std::fill(line.begin(), line.end(), 0.0f);
    for (auto& a : analyzers_) a->writePosition = 0;
  }
  Util::CountOne(measuredBlocks_);
  for (unsigned c = 0; c < numChannels_; ++c) {
    std::vector<float>& line = delayLines_[c];
    if (line.empty()) {
      std::copy(channels[c], channels[c] + frames, delayedPtrs_[c]);
      continue;
    }
    uint32_t w = delayWrite_[c];
    for (unsigned i = 0; i < frames; ++i) {
      delayedPtrs_[c][i] = line[w];
      line[w] = channels[c][i];
      if (++w >= line.size()) w = 0;
    }
    delayWrite_[c] = w;
  }
  if (!enabled_.load(std::memory_order_acquire) || numChannels_ == 0) return;
  if (resetAveragesRequested_.exchange(false))
    for (auto& a : analyzers_) a->ringWrite = a->rowsFilled = 0, a->frameCount = 0;

  const unsigned used = AnalyzersInUse();
  for (unsigned i = 0; i < used; ++i) {
    Analyzer& a = *analyzers_[i];
    if (a.readByUI.exchange(false, std::memory_order_acquire)) {
      a.newData = false;
      a.delivered = true;
    }
  }
  bool active[4] = {false, false, false, false};
  for (unsigned i = 0; i < used; ++i) active[i] = analyzers_[i]->subscribers.load(std::memory_order_acquire) != 0;
  const unsigned n = FFTSize();
  float** in = delayedPtrs_.data();
  for (unsigned pos = 0; pos < frames;) {
    unsigned g = frames - pos;
    for (unsigned i = 0; i < used; ++i) g = std::min(g, n - analyzers_[i]->writePosition);
    for (unsigned i = 0; i < used; ++i) {
      Analyzer& a = *analyzers_[i];
      float* dst = a.frame.data() + a.writePosition;
      if (numChannels_ < 2) {
        std::copy(in[0] + pos, in[0] + pos + g, dst);
      } else if (i == 0) {
        for (unsigned k = 0; k < g; ++k) {
          float sum = 0;
          for (unsigned c = 0; c < numChannels_; ++c) sum += in[c][pos + k];
          dst[k] = sum * invChannels_;
        }
      } else if (i == 1) {
        for (unsigned k = 0; k < g; ++k) dst[k] = (in[0][pos + k] - in[1][pos + k]) * invChannels_;
      } else {
        std::copy(in[i - 2] + pos, in[i - 2] + pos + g, dst);
      }
      a.writePosition += g;
    }
    pos += g;
    bool produced = false;
    for (unsigned i = 0; i < used; ++i) {
      Analyzer& a = *analyzers_[i];
      if (a.writePosition < n) continue;
      if (active[i]) {
        Analyse(a);
        produced = true;
      } else {
        a.writePosition = a.overlapCount;
      }
    }
    if (produced) PublishFrame(active);
  }
}

void Spectrum::Average(Analyzer& a, unsigned index, float v) {
  float& d = a.display[index];
  const unsigned avg = std::min(averageWindow_, 5u);
  if (avg == 0) {
    d = std::max(d, v);
  } else if (avg == 5) {
    d = (d * a.frameCount + v) / (a.frameCount + 1.0f);
  } else {
    const unsigned S = unsigned(std::ceil(kAverageMs[avg] * 4.0 / 10000.0));
    a.accumulator[index] += v;
    if (a.subAverage + 1 == S && !a.rows.empty()) {
      const float mean = a.accumulator[index] / S;
      const uint32_t t = a.rowsFilled, R = uint32_t(a.rows.size());
      float& row = a.rows[a.ringWrite][index];
      d = t == R ? (d * t - row + mean) / t : (d * t + mean) / (t + 1);
      row = mean;
    }
  }
}

void Spectrum::EndFrameAverage(Analyzer& a) {
  const unsigned avg = std::min(averageWindow_, 5u);
  if (avg == 5) {
    a.frameCount += 1.0f;
  } else if (avg != 0) {
    const unsigned S = unsigned(std::ceil(kAverageMs[avg] * 4.0 / 10000.0));
    if (a.subAverage + 1 == S) {
      const uint32_t R = uint32_t(a.rows.size());
      if (R) {
        a.rowsFilled = std::min(a.rowsFilled + 1, R);
        if (++a.ringWrite >= R) a.ringWrite = 0;
      }
      std::fill(a.accumulator.begin(), a.accumulator.end(), 0.0f);
      a.subAverage = 0;
    } else {
      ++a.subAverage;
    }
  }
}

void Spectrum::Bands(Analyzer& a, const float* edges, unsigned B) {
  const unsigned n = FFTSize(), half = n / 2;
  std::fill(a.bandPower.begin(), a.bandPower.end(), 0.0f);
  std::fill(a.bandCount.begin(), a.bandCount.end(), 0u);
  const double K = (sampleRate_ / 2.0) / (half + 1);
  const double norm = 4.0 / (double(n) * n);
  const unsigned avg = std::min(averageWindow_, 5u);
  int G = -1;
  for (unsigned i = 0; i <= half; ++i) {
    const double f = i * K;
    if (f <= edges[0]) continue;
    if (G < 0) G = 0;
    bool entered = false;
    while (unsigned(G) + 1 < B && f > edges[G + 1]) {
      ++G;
      entered = true;
    }
    const float re = a.spectrum[2 * i], im = a.spectrum[2 * i + 1];
    const double p = (i == 0 || i == half) ? double(re) * re / 4.0 * norm : (double(re) * re + double(im) * im) * norm;
    float& P = a.bandPower[G];
    uint32_t& c = a.bandCount[G];
    P = float((p + c * P) / (c + 1));
    ++c;
    bool filled = false;
    if (entered && G >= 1 && a.bandCount[G - 1] == 0) {
      const unsigned from = G == 1 ? 1u : unsigned(G - 2);
      a.bandPower[G - 1] = a.bandPower[from];
      a.bandCount[G - 1] = a.bandCount[from];
      filled = true;
    }
    const bool complete = i == half || (unsigned(G) < B - 1 && f + K >= edges[G + 1]);
    if (complete) {
      const float v = std::sqrt(P);
      P = v;
      Average(a, G, v);
      if (filled) {
        const unsigned from = G == 1 ? 1u : unsigned(G - 2);
        a.display[G - 1] = a.display[from];
        if (avg >= 1 && avg <= 4 && !a.rows.empty()) a.rows[a.ringWrite][G - 1] = a.rows[a.ringWrite][from];
      }
    }
  }
}

void Spectrum::Analyse(Analyzer& a) {
  const unsigned n = FFTSize();
  const unsigned hop = n - a.overlapCount;
  if (a.delivered) {
    if (averageWindow_ == 0) {
      const float fall = std::pow(10.0f, -0.05f * a.fallRate * hop / sampleRate_);
      for (float& d : a.display) d *= fall;
    }
    a.delivered = false;
  }
  std::copy(a.frame.end() - a.overlapCount, a.frame.end(), a.overlap.begin());
  if (a.windowType != windowType_ || a.window.size() != n) {
    a.window.resize(n);
    MakeSpectrumWindow(windowType_, n, a.window.data());
    a.windowType = windowType_;
  }
  for (unsigned i = 0; i < n; ++i) {
    a.frame[i] *= a.window[i];
    a.frame[i] += frameGuard_++ < 128 ? 1e-10f : -1e-10f;
  }
  a.spectrum.resize(n + 2);
  unsigned order = 0;
  while ((1u << order) < n) ++order;
  IPP::FFTFwd_RToCCS_32f(a.frame.data(), a.spectrum.data(), GetHost()->GetFFT(order));
  for (float& v : a.spectrum) v += spectrumGuard_++ < 128 ? 1e-10f : -1e-10f;
  switch (type_) {
    case kThirdOctave: Bands(a, kEdges.third, 32); break;
    case kFullOctave: Bands(a, kEdges.octave, 11); break;
    case kCritical: Bands(a, kCriticalEdges, 26); break;
    default: {
      const float scale = 2.0f / n;
      for (unsigned k = 0; k <= n / 2; ++k) {
        const float re = a.spectrum[2 * k], im = a.spectrum[2 * k + 1];
        Average(a, k, std::sqrt(re * re + im * im) * scale);
      }
    }
  }
  EndFrameAverage(a);
  a.newData = true;
  ShowDisplay(a);
  if (a.overlapCount) {
    std::copy(a.overlap.begin(), a.overlap.end(), a.frame.begin());
    a.writePosition = a.overlapCount;
  } else {
    a.writePosition = 0;
  }
}

void Spectrum::PublishFrame(const bool* active) {
  if (!delegate_) return;
  SpectrumMeterResult* r = delegate_->GetManager().AcquireResult(true);
  if (!r) return;
  std::vector<float>* targets[4] = {&r->mid, &r->side, &r->left, &r->right};
  for (unsigned i = 0; i < AnalyzersInUse(); ++i) {
    Analyzer& a = *analyzers_[i];
    if (!active[i] || !a.newData) continue;
    std::vector<float>& t = *targets[i];
    std::copy(a.display.begin(), a.display.begin() + std::min<size_t>(a.bins, t.size()), t.begin());
    a.newData = false;
    a.delivered = true;
  }
  Analyzer& first = *analyzers_[0];
  r->bins = first.bins;
  r->fftSize = kSizes[std::min(windowSize_, 4u)];
  if (first.useCounter && first.counter) {
    if (first.incrementCounter) ++*first.counter;
    r->sequence = *first.counter;
  } else {
    r->sequence = first.sequenceId;
  }
  delegate_->Publish(r);
}

// ---- SpectrumSubscriptionToken ----

SpectrumSubscriptionToken::SpectrumSubscriptionToken(Spectrum* spectrum, unsigned analyzer)
    : spectrum_(spectrum), analyzer_(analyzer) {
  if (spectrum_) spectrum_->subscribe(analyzer_);
  updateSpectrumDestructionConnection();
}

SpectrumSubscriptionToken::SpectrumSubscriptionToken(SpectrumSubscriptionToken&& other) noexcept
    : spectrum_(other.spectrum_), analyzer_(other.analyzer_) {
  other.spectrum_ = nullptr;
  other.connection_.disconnect();
  updateSpectrumDestructionConnection();
}

SpectrumSubscriptionToken& SpectrumSubscriptionToken::operator=(SpectrumSubscriptionToken&& other) noexcept {
  swap(other);
  return *this;
}

void SpectrumSubscriptionToken::swap(SpectrumSubscriptionToken& other) noexcept {
  std::swap(spectrum_, other.spectrum_);
  std::swap(analyzer_, other.analyzer_);
  updateSpectrumDestructionConnection();
  other.updateSpectrumDestructionConnection();
}

void SpectrumSubscriptionToken::updateSpectrumDestructionConnection() {
  connection_.disconnect();
  if (spectrum_) connection_ = spectrum_->GetDestructionSignal().connect([this]() { spectrum_ = nullptr; });
}

SpectrumSubscriptionToken::~SpectrumSubscriptionToken() {
  if (spectrum_ && spectrum_->GetSubscriberCount(analyzer_) != 0) spectrum_->unsubscribe(analyzer_);
  connection_.disconnect();
}

}  // namespace SpectrumMeter
}  // namespace Meter
}  // namespace DSP
