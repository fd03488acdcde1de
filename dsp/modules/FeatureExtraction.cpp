/*
 * Runs a graph of per-frame audio feature calculators and concatenates the results of those
 * registered as outputs. Registering a calculator also creates the ones it requires, sorts them so
 * that inputs are computed first, and links each input to the buffer of its producer. Configure
 * must set the sizes before CalculateFeatures can run. The calculators here form a chain from
 * power spectrum to magnitude spectrum to chroma, while RMS works directly on the samples.
 */
#include "dsp/modules/FeatureExtraction.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/topological_sort.hpp>

namespace DSP {
namespace FeatureExtraction {

namespace {
double NormL2(const float* x, unsigned n) {
  double s = 0;
  for (unsigned i = 0; i < n; ++i) s += double(x[i]) * x[i];
  return std::sqrt(s);
}
// Zero and negative values give 0, so the unsigned cast stays defined; 4.5 gives 5.
unsigned NearestHalfAway(double v) { return v <= 0 ? 0u : unsigned(std::floor(v + 0.5)); }
}  // namespace

// ---- Extractor ----

FeatureExtractor::FeatureExtractor() = default;
FeatureExtractor::~FeatureExtractor() = default;

// Registers requirements first by recursion, then the calculator itself under its dynamic type. A
// requirement already in the registry is reused, so two features can share one spectrum.
void FeatureExtractor::Register(FeatureCalculator* c, bool isOutput) {
  CalculatorEntry entry;
  const std::type_index self(typeid(*c));
  inProgress_.insert(self);
  // The destructor removes the type on a throw as well; a leftover entry would make a later
  // registration look like a cycle.
  struct Done {
    std::set<std::type_index>& s;
    std::type_index t;
    ~Done() { s.erase(t); }
  } done{inProgress_, self};
  for (const RequiredFeature& r : c->GetRequiredFeatures()) {
    // A requirement on a class whose registration is still running is a
    // cycle; making it would recurse without end.
    if (inProgress_.count(r.type)) throw boost::not_a_dag();
    auto found = registry_.find(r.type);
    FeatureCalculator* used;
    if (found != registry_.end()) {
      used = found->second.calculator;
    } else {
      // Calculators made here belong to the extractor and are registered as non-outputs, so their
      // values feed others but are not copied to the caller.
      std::shared_ptr<FeatureCalculator> made(r.factory());
      owned_.push_back(made);
      Register(made.get(), false);
      used = made.get();
    }
    entry.required.push_back(used);
  }
  entry.calculator = c;
  entry.isOutput = isOutput;
  // Once the extractor has been configured, a late calculator is configured here, because
  // RebuildBuffers soon asks for its size. Otherwise this waits for Configure.
  if (processedChannels_ && sampleRate_ != 0 && frameSize_ && hopSize_)
    c->Configure(processedChannels_, frameSize_, hopSize_, sampleRate_);
  registry_[std::type_index(typeid(*c))] = entry;
}

void FeatureExtractor::RegisterFeature(FeatureCalculator* calculator) {
  Register(calculator, true);
  std::vector<CalculatorEntry> entries;
  for (auto& kv : registry_) entries.push_back(kv.second);
  typedef boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS> Graph;
  Graph g(entries.size());
  // An edge from i to j means that i requires j. The sort emits the target of an edge before its
  // source, so its result is already in evaluation order and needs no reversal: power, magnitude,
  // chroma.
  for (size_t i = 0; i < entries.size(); ++i)
    for (FeatureCalculator* r : entries[i].required)
      for (size_t j = 0; j < entries.size(); ++j)
        if (entries[j].calculator == r) boost::add_edge(i, j, g);
  std::vector<size_t> emitted;
  boost::topological_sort(g, std::back_inserter(emitted));  // throws boost::not_a_dag on a cycle
  order_.clear();
  // These are copies of the registry entries with empty buffers, hence the rebuild below.
  for (size_t v : emitted) order_.push_back(entries[v]);
  if (numChannels_ && sampleRate_ != 0 && frameSize_ && hopSize_) RebuildBuffers();
}

void FeatureExtractor::Configure(int channels, unsigned frameSize, unsigned hopSize, int channelMode,
                                 float sampleRate) {
  numChannels_ = channels;
  frameSize_ = frameSize;
  hopSize_ = hopSize;
  channelMode_ = channelMode;
  sampleRate_ = sampleRate;
  // Mode 1 mixes the channels down to one, so calculators are then configured for a single
  // channel.
  processedChannels_ = channelMode == 1 ? 1 : channels;
  mix_.assign(frameSize, 0.0f);
  // Runs in the map's type order, not in dependency order, so a calculator's Configure must not
  // rely on its inputs being configured.
  for (auto& kv : registry_) kv.second.calculator->Configure(processedChannels_, frameSize, hopSize, sampleRate);
  RebuildBuffers();
}

// Sizes the outputs before taking pointers to them, since assign may reallocate. The views stay
// valid until the next rebuild, and inputs keep the order of the required list.
void FeatureExtractor::RebuildBuffers() {
  for (CalculatorEntry& e : order_) e.output.assign(e.calculator->GetFeatureSize(), 0.0f);
  for (CalculatorEntry& e : order_) {
    e.inputs.clear();
    for (FeatureCalculator* r : e.required)
      for (CalculatorEntry& other : order_)
        if (other.calculator == r) {
          e.inputs.emplace_back(other.output.empty() ? nullptr : other.output.data(), other.output.size());
          break;
        }
  }
}

unsigned FeatureExtractor::GetFeatureSize() const {
  unsigned n = 0;
  for (const CalculatorEntry& e : order_)
    if (e.isOutput) n += e.calculator->GetFeatureSize();
  return n;
}

std::vector<FeatureCalculator*> FeatureExtractor::GetEvaluationOrder() const {
  std::vector<FeatureCalculator*> v;
  for (const CalculatorEntry& e : order_) v.push_back(e.calculator);
  return v;
}

// Output features are packed in evaluation order, which may differ from the order of registration.
void FeatureExtractor::CalculateFeatures(const float* const* channels, FeatureOutput output) {
  const float* mixed[1] = {mix_.data()};
  const float* const* in = channels;
  if (channelMode_ == 1 && numChannels_ >= 2) {
    std::copy(channels[0], channels[0] + frameSize_, mix_.begin());
    for (int c = 1; c < numChannels_; ++c)
      for (unsigned i = 0; i < frameSize_; ++i) mix_[i] += channels[c][i];
    // The mix is an average: samples 0.4 and 0.2 from two channels become 0.3.
    const float scale = 1.0f / float(numChannels_);
    for (float& v : mix_) v *= scale;
    in = mixed;
  }
  size_t written = 0;
  for (CalculatorEntry& e : order_) {
    e.calculator->Calculate(in, e.inputs, FeatureOutput(e.output.data(), e.output.size()));
    if (e.isOutput) {
      // Copies no more than the room left: with space for 10 values and 8 written, a 12-value
      // feature contributes 2. The inner min keeps the subtraction from wrapping below zero.
      const size_t n = std::min(e.output.size(), output.size - std::min(output.size, written));
      std::copy(e.output.begin(), e.output.begin() + n, output.data + written);
      written += n;
    }
  }
}

// ---- Calculators ----

void PowerSpectrum::Configure(int channels, unsigned frameSize, unsigned, float) {
  channels_ = channels;
  frameSize_ = frameSize;
  bins_ = frameSize / 2 + 1;
  fft_.Resize(frameSize);
  window_.resize(frameSize);
  for (unsigned i = 0; i < frameSize; ++i) window_[i] = float(0.5 - 0.5 * std::cos(2.0 * M_PI * (i + 0.5) / frameSize));
  const double norm = NormL2(window_.data(), frameSize);
  // Folded into the window so that Calculate needs no extra scaling; once squared there, it
  // becomes 2 / (frameSize * norm^2), which cancels the window's own energy.
  const float scale = float(std::sqrt(2.0) / (std::sqrt(double(frameSize)) * norm));
  for (float& w : window_) w *= scale;
}

void PowerSpectrum::Calculate(const float* const* input, const std::vector<FeatureInput>&, FeatureOutput output) {
  // The transform runs in place: frameSize real samples go in and bins_ interleaved real and
  // imaginary pairs come out, hence two floats per bin. Refilling with zeros clears the previous
  // channel's spectrum.
  std::vector<float> scratch(2 * size_t(bins_));
  for (int c = 0; c < channels_; ++c) {
    std::fill(scratch.begin(), scratch.end(), 0.0f);
    for (unsigned i = 0; i < frameSize_; ++i) scratch[i] = input[c][i] * window_[i];
    fft_.Forward(scratch.data(), scratch.data());
    for (unsigned k = 0; k < bins_; ++k)
      output.data[size_t(c) * bins_ + k] = scratch[2 * k] * scratch[2 * k] + scratch[2 * k + 1] * scratch[2 * k + 1];
  }
}

std::list<RequiredFeature> MagnitudeSpectrum::GetRequiredFeatures() {
  return {RequiredFeature{std::type_index(typeid(PowerSpectrum)), &PowerSpectrum::Create}};
}

void MagnitudeSpectrum::Calculate(const float* const*, const std::vector<FeatureInput>& inputs,
                                  FeatureOutput output) {
  if (inputs.empty()) return;
  const size_t n = std::min(inputs[0].size, output.size);
  // Both spectra use the same channel-by-channel layout, so one flat pass covers all channels.
  for (size_t i = 0; i < n; ++i) output.data[i] = std::sqrt(inputs[0].data[i]);
}

ChromaHistogram::ChromaHistogram(unsigned binsPerSemitone, float referenceFrequency)
    : b_(std::max(1u, binsPerSemitone)), reference_(referenceFrequency), reciprocal_(12 * b_) {
  // Reciprocals of the bin frequencies within one octave, so that Calculate multiplies instead of
  // dividing.
  for (unsigned j = 0; j < 12 * b_; ++j)
    reciprocal_[j] = float(1.0 / (double(reference_) * std::pow(2.0, double(j) / (12.0 * b_))));
}

std::list<RequiredFeature> ChromaHistogram::GetRequiredFeatures() {
  return {RequiredFeature{std::type_index(typeid(MagnitudeSpectrum)), &MagnitudeSpectrum::Create}};
}

void ChromaHistogram::Configure(int channels, unsigned N, unsigned, float sampleRate) {
  channels_ = channels;
  numBins_ = N / 2 + 1;
  binWidth_ = sampleRate / float(N);
  // At 48000 Hz and a frame of 2048, bins are 23.4375 Hz wide and the search covers bins 4 to 213.
  lowBin_ = std::min(N / 2, NearestHalfAway(100.0 * N / sampleRate));
  highBin_ = std::min(N / 2, NearestHalfAway(5000.0 * N / sampleRate));
  kernelWidth_ = 1.3333334f;
  // Strict local maxima cannot be neighbours, so half the bins is room enough.
  peakFrequencies_.assign(numBins_ / 2, 0.0f);
  peakMagnitudes_.assign(numBins_ / 2, 0.0f);
}

void ChromaHistogram::Calculate(const float* const*, const std::vector<FeatureInput>& inputs, FeatureOutput output) {
  if (inputs.empty()) return;
  const unsigned size = 12 * b_;
  for (int c = 0; c < channels_; ++c) {
    const float* m = inputs[0].data + size_t(c) * numBins_;
    unsigned peaks = 0;
    // The limits keep i - 1 and i + 1 inside the spectrum.
    const unsigned lo = std::max(lowBin_, 1u);
    const unsigned hi = std::min(std::max(highBin_, 1u), numBins_ >= 2 ? numBins_ - 2 : 0u);
    for (unsigned i = lo; i <= hi && peaks < peakFrequencies_.size(); ++i) {
      if (!(m[i] > m[i - 1] && m[i] > m[i + 1])) continue;
      // Fits a parabola through the three bins to place the peak between them. Magnitudes 1, 3, 2
      // give d = -3, an offset of about 0.17 bin and a height of about 3.04.
      const float d = m[i - 1] - 2 * m[i] + m[i + 1];
      float delta = 0, a = m[i];
      if (d != 0) {
        delta = 0.5f * (m[i - 1] - m[i + 1]) / d;
        a = m[i] - 0.25f * (m[i - 1] - m[i + 1]) * delta;
      }
      peakFrequencies_[peaks] = (float(i) + delta) * binWidth_;
      peakMagnitudes_[peaks] = a;
      ++peaks;
    }
    float* h = output.data + size_t(c) * size;
    std::fill(h, h + size, 0.0f);
    for (unsigned p = 0; p < peaks; ++p)
      for (unsigned k = 0; k < size; ++k) {
        // Distance in semitones, folded into (-6, 6] so that octaves coincide: 880 Hz against 440
        // Hz gives 12, which becomes 0.
        float s = 12.0f * std::log2(peakFrequencies_[p] * reciprocal_[k]);
        while (s < 0) s += 12;
        while (s > 6) s -= 12;
        const float u = s / (kernelWidth_ / 2);
        // The squared cosine reaches zero at two thirds of a semitone. A peak midway between two
        // semitone bins adds about 0.15 of its magnitude to both.
        if (u >= -1 && u <= 1) {
          const float cw = std::cos(u * float(M_PI) / 2);
          h[k] += cw * cw * peakMagnitudes_[p];
        }
      }
    const float mx = *std::max_element(h, h + size);
    // Scales the largest bin to 1; a channel without peaks stays at zero.
    if (mx != 0)
      for (unsigned k = 0; k < size; ++k) h[k] *= 1.0f / mx;
  }
}

void RMS::Calculate(const float* const* input, const std::vector<FeatureInput>&, FeatureOutput output) {
  for (int c = 0; c < channels_; ++c) {
    // The factor sqrt(2) makes a full-scale sine read about 0 dB. At r = 0.1 the logarithm times
    // 8.685889 gives -20, and the floor of -400 matches r = 1e-20 while avoiding log(0).
    const double r = std::sqrt(2.0) * NormL2(input[c], frameSize_) / std::sqrt(double(frameSize_));
    output.data[c] = r < 1e-20 ? -400.0f : float(std::log(r) * 8.685889);
  }
}

}  // namespace FeatureExtraction
}  // namespace DSP
