/*
 * Turns blocks of audio into averaged magnitude spectra, as single FFT bins or as frequency bands.
 * ProcessDSP fills the input frames of up to four analysers in step; a full frame goes through
 * AnalyseFrame, which windows and transforms it, passes each bin or band to Average and closes
 * with EndFrame. Finished outputs are copied into one result record and published. Parameter
 * handlers and user changes end in Reconfigure, which resizes the buffers within the capacity
 * reserved by the constructor and restarts the averages. User changes and averaging resets travel
 * as commands, so they touch analyser state on the processing side.
 */
#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/SpectrumMeter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "math/FFTPool.h"
#include "math/IPPAliases.h"

namespace Ormelin {
namespace DSP {
namespace Meter {
namespace SpectrumMeter {

const unsigned TavroSpectrum::kFFTSizes[5] = {512, 1024, 2048, 4096, 8192};
const float TavroSpectrum::kOverlaps[4] = {0.0f, 0.5f, 0.75f, 0.875f};

namespace {

// Indexed by the averaging parameter. The first and last entries stand for real time and infinite,
// which Average handles without a history.
const unsigned kAverageMs[6] = {0, 1000, 3000, 5000, 10000, 0xFFFFFFFFu};

struct Edges {
  float third[32];
  float octave[11];
  Edges() {
    // Lower band edges, three to the octave: k = 0 is 20 Hz, k = 3 is 40 Hz. The last band has no
    // upper edge and runs to the top bin.
    for (int k = 0; k < 32; ++k) third[k] = float(20.0 * std::pow(2.0, k / 3.0));
    for (int k = 0; k < 11; ++k) octave[k] = float(20.0 * std::pow(2.0, k));
  }
};
const Edges& BandEdges() {
  // Built on the first call and shared from then on.
  static const Edges e;
  return e;
}
const float kCriticalEdges[26] = {20,   100,  200,  300,  400,  510,  630,  770,  920,   1080,  1270,  1480, 1720,
                                  2000, 2320, 2700, 3150, 3700, 4400, 5300, 6400, 7700, 9500, 12000, 15500, 20000};

// The position of a label is the parameter value, so each table needs as many entries as its
// value_range in the constructor and the same order as the code that tests the value.
const char* const kTypeLabels[] = {"Linear", "1/3 Octave", "Critical", "Full Octave"};
const char* const kAverageLabels[] = {"Real Time", "1 sec", "3 secs", "5 secs", "10 secs", "Infinite"};
const char* const kSizeLabels[] = {"512", "1024", "2048", "4096", "8192"};
const char* const kOverlapLabels[] = {"0%", "50%", "75%", "87.5%"};
const char* const kWindowLabels[] = {"Hamming", "Blackman", "Bartlett", "Kaiser", "Hann"};
const char* const kHoldLabels[] = {"5", "250", "500", "1000", "5000", "Infinite"};
const char* const kDisplayLabels[] = {"Follow Module",        "Stereo Average (Mid)", "Stereo Difference (Side)",
                                      "Average/Diff (Mid/Side)", "Left/Right",       "Stereo Maximum",
                                      "Hybrid Stereo Width"};

// Smallest o with 2^o >= n: 4096 gives 12, and 0 or 1 gives 0.
unsigned OrderOf(unsigned n) {
  unsigned o = 0;
  while ((1u << o) < n) ++o;
  return o;
}

// Alternating +-1e-10 in runs of 128 values, by bit 7 of (phase + i).
void AddNoise(float* v, unsigned n, uint8_t& phase) noexcept {
  for (unsigned i = 0; i < n; ++i) v[i] += ((phase + i) & 0x80u) ? -1e-10f : 1e-10f;
  // The phase wraps at 256, one full period of the pattern, so the next call continues it. A
  // length of 512 leaves the phase as it was, 514 moves it by 2.
  phase = uint8_t(phase + n);
}

}  // namespace

// A change of analyser users or an averaging reset, made on the processing
// side.
class TavroSpectrum::UserCommand : public ::DSP::DSPCommand {
 public:
  enum Kind { kAdd, kRemove, kResetAveraging };
  UserCommand(TavroSpectrum* e, Kind kind, unsigned row) : e_(e), kind_(kind), row_(row) {}
  bool ExecuteDSP() noexcept override {
    if (kind_ == kResetAveraging)
      e_->ApplyResetAveraging();
    else
      e_->ApplyUsers(row_, kind_ == kAdd ? 1 : -1);
    return false;
  }
  bool ExecuteUI() override { return false; }

 private:
  // Not owned: the element must still exist when the command runs.
  TavroSpectrum* e_;
  Kind kind_;
  unsigned row_;
};

TavroSpectrum::TavroSpectrum(::DSP::ElementHost* host, ::DSP::ChannelConfig config, int analyserMode,
                             float sampleRate)
    : Meter(host, String("Tavro Spectrum Meter"), config, sampleRate) {
  const unsigned channels = GetNumChannels();
  // More than two channels force the single-analyser mode, as side, left and right are formed from
  // two channels at most.
  singleAnalyser_ = channels > 2 ? 1 : analyserMode;
  channelScale_ = 1.0f / float(std::max(1u, channels));
  const float fs = GetSampleRate();
  size_t storage = 0;
  for (unsigned n : kFFTSizes) {
    // At 87.5% overlap the hop is n / 8, so 10 seconds hold fs * 80 / n frames, and that setting
    // stores one row per four frames.
    const size_t rows = size_t(std::ceil(double(fs) * 10.0 * 8.0 / n * 0.25));
    // The largest product is not at the size with the most rows: at 48000 Hz, 512 points need 1875
    // * 257 = 481875 values but 8192 points need 118 * 4097 = 483446.
    storage = std::max(storage, rows * std::max<size_t>(n / 2 + 1, 32));
  }
  // The most rows: the shortest hop (512 points at 87.5%) over 10 seconds.
  const size_t maxRows = size_t(std::ceil(double(fs) * 10.0 * 8.0 / 512.0 * 0.25));
  for (unsigned r = 0; r < (singleAnalyser_ == 1 ? 1u : kAnalysers); ++r) {
    Analyser& a = analysers_[r];
    // Reserved here so that later resizes on the processing side do not allocate, as long as they
    // stay within these capacities.
    a.input.reserve(kMaxFFTSize);
    a.overlap.reserve(kMaxFFTSize);
    a.window.reserve(kMaxFFTSize);
    a.fft.assign(kMaxFFTSize + 2, 0.0f);
    a.output.reserve(kMaxOutputs);
    a.accumulator.reserve(kMaxOutputs);
    a.historyRows.reserve(maxRows);
    a.history.reserve(storage);
    a.bandValues.assign(32, 0.0f);
    a.bandCounts.assign(32, 0);
  }
  // AnalyseFrame asks the host for these same orders, 9 to 13, so they are prepared before the
  // first block.
  for (unsigned n : kFFTSizes) host->PrepareFFT(OrderOf(n));

  registerBoolParam(kFill, String("Spectrum Fill"), false, &fill_).SetSerializeMode(1);
  registerBoolParam(kShowPeakHold, String("Spectrum Show Peak Hold"), false, &showPeakHold_).SetSerializeMode(0);
  registerBoolParam(kFlipChannelPhase, String("Spectrum Flip Channel Phase"), false, &flipPhase_)
      .SetSerializeMode(2);
  registerEnumParam(kType, String("Spectrum Type"), value_range<unsigned>(0, 3), 0, kTypeLabels, &type_,
                    &TavroSpectrum::OnTypeChanged)
      .SetSerializeMode(0);
  registerEnumParam(kAverageWindowSize, String("Spectrum Average Window Size"), value_range<unsigned>(0, 5), 0,
                    kAverageLabels, &averaging_, &TavroSpectrum::OnAveragingChanged)
      .SetSerializeMode(0);
  // The default 3 selects 4096 points. Parameters that shape the buffers or averages carry a
  // change handler, which leads to Reconfigure; the others are simply stored.
  registerEnumParam(kWindowSize, String("Spectrum Window Size"), value_range<unsigned>(0, 4), 3, kSizeLabels,
                    &windowSize_, &TavroSpectrum::OnWindowSizeChanged)
      .SetSerializeMode(0);
  registerEnumParam(kOverlap, String("Spectrum Overlap"), value_range<unsigned>(0, 3), 1, kOverlapLabels,
                    &overlapIndex_, &TavroSpectrum::OnOverlapChanged)
      .SetSerializeMode(0);
  registerEnumParam(kWindowType, String("Spectrum Window Type"), value_range<unsigned>(0, 4), 4, kWindowLabels,
                    &windowType_, &TavroSpectrum::OnWindowTypeChanged)
      .SetSerializeMode(0);
  registerEnumParam(kPeakHoldTime, String("Spectrum Peak Hold Time"), value_range<unsigned>(0, 5), 2, kHoldLabels,
                    &peakHoldTime_)
      .SetSerializeMode(0);
  registerEnumParam(kDisplayMode, String("Spectrum Display Mode"), value_range<unsigned>(0, 6), 0, kDisplayLabels,
                    &displayMode_)
      .SetSerializeMode(1);
  finishParamRegistration();
  // Must precede Reconfigure, which takes the FFT size from effectiveIndex_.
  UpdateEffectiveIndex();
  Reconfigure();
  InitResults();
}

TavroSpectrum::~TavroSpectrum() = default;

void TavroSpectrum::PrepareResults(TavroSpectrumMeterResult* results, unsigned count) {
  // Sized for the largest output, so a record stays usable when the FFT size or type changes
  // later.
  for (unsigned r = 0; r < count; ++r)
    for (unsigned a = 0; a < InUse(); ++a) results[r].spectra[a].assign(kMaxOutputs, 0.0f);
}

int TavroSpectrum::GetSamplesPerResult(::DSP::ElementThreadID thread) {
  const unsigned n = kFFTSizes[std::min(4u, GetEnumParam(thread, kWindowSize))];
  const float o = kOverlaps[std::min(3u, GetEnumParam(thread, kOverlap))];
  // The hop between frames: 4096 points at 50% overlap give 2048 samples.
  return int(std::lround(double(n) * (1.0 - double(o))));
}

void TavroSpectrum::DeliverResults(MeterCommand<TavroSpectrumMess>*, std::vector<TavroSpectrumMeterResult*>& batch) {
  resultSignal(this, batch);
}

void TavroSpectrum::AddAnalyserUser(unsigned row) {
  // A row out of range is ignored here, because ApplyUsers indexes analysers_ without a check.
  if (row < kAnalysers) PostCommand(new UserCommand(this, UserCommand::kAdd, row));
}
void TavroSpectrum::RemoveAnalyserUser(unsigned row) {
  if (row < kAnalysers) PostCommand(new UserCommand(this, UserCommand::kRemove, row));
}
void TavroSpectrum::ResetAveraging() { PostCommand(new UserCommand(this, UserCommand::kResetAveraging, 0)); }

void TavroSpectrum::ApplyUsers(unsigned row, int delta) noexcept {
  Analyser& a = analysers_[row];
  // The count stops at 0, so a surplus removal cannot wrap it round.
  if (delta > 0)
    ++a.users;
  else if (a.users > 0)
    --a.users;
  analysers_[0].enabled = analysers_[0].users != 0;
  // In single-analyser mode the constructor reserves buffers for row 0 alone, so the other rows
  // must stay disabled whatever their user count.
  for (unsigned r = 1; r < kAnalysers; ++r) analysers_[r].enabled = analysers_[r].users != 0 && singleAnalyser_ != 1;
  // Restarts the rows in use together, which keeps their fill levels equal; running averages are
  // lost with each user change.
  Reconfigure();
}

// With rowsFilled at 0 the next timed entry replaces the output instead of blending with it, so
// the old rows need no clearing. The infinite mean restarts the same way; real time mode is
// unaffected.
void TavroSpectrum::ApplyResetAveraging() noexcept {
  for (Analyser& a : analysers_) {
    a.writeIndex = 0;
    a.rowsFilled = 0;
    a.infiniteTotal = 0;
  }
}

// Band types use 8192 points whatever the window size parameter says, for enough low-frequency
// bins.
void TavroSpectrum::UpdateEffectiveIndex() noexcept { effectiveIndex_ = type_ == kLinear ? std::min(4u, windowSize_) : 4u; }

void TavroSpectrum::OnTypeChanged(unsigned v) {
  // Stored before the calls below, which read the field; the other handlers keep this order too.
  type_ = v;
  UpdateEffectiveIndex();
  Reconfigure();
}
void TavroSpectrum::OnAveragingChanged(unsigned v) {
  averaging_ = v;
  Reconfigure();
}
void TavroSpectrum::OnWindowSizeChanged(unsigned v) {
  windowSize_ = v;
  UpdateEffectiveIndex();
  Reconfigure();
}
void TavroSpectrum::OnOverlapChanged(unsigned v) {
  overlapIndex_ = v;
  Reconfigure();
}
void TavroSpectrum::OnWindowTypeChanged(unsigned v) {
  windowType_ = v;
  Reconfigure();
}

void TavroSpectrum::Reconfigure() noexcept {
  const unsigned n = kFFTSizes[effectiveIndex_];
  const float o = kOverlaps[std::min(3u, overlapIndex_)];
  // Number of outputs: one per bin from 0 to n / 2, or one per band. The band counts must match
  // those AnalyseFrame passes to BandAnalysis.
  unsigned m = n / 2 + 1;
  if (type_ == kThirdOctave) m = 32;
  if (type_ == kCritical) m = 26;
  if (type_ == kOctave) m = 11;
  const float fs = GetSampleRate();
  for (unsigned r = 0; r < InUse(); ++r) {
    Analyser& a = analysers_[r];
    a.input.resize(n);
    a.fill = 0;
    a.output.assign(m, 0.0f);
    a.accumulator.assign(m, 0.0f);
    a.outputCount = m;
    a.framesAccumulated = 0;
    a.newData = true;
    a.infiniteTotal = 0;
    a.overlapCount = unsigned(float(n) * o);
    a.overlap.resize(a.overlapCount);
    a.historyRows.clear();
    if (Timed()) {
      const unsigned hop = unsigned((1.0f - o) * float(n));
      const double ms = kAverageMs[std::min(5u, averaging_)];
      // One row per four hops: 10 seconds at 48000 Hz with a hop of 2048 give ceil(58.6) = 59
      // rows.
      size_t rows = size_t(std::max(0.0, std::ceil(ms * 0.001 * fs / hop * 0.25)));
      // Both limits keep the vectors within their reserved capacity, so nothing is reallocated
      // here.
      rows = std::min(rows, a.historyRows.capacity());
      if (size_t(m) * rows > a.history.capacity()) rows = a.history.capacity() / m;
      a.history.resize(rows * m);  // rows are read only once written again
      // These pointers lead into history and hold only until it is reallocated or laid out anew
      // for another m.
      for (size_t i = 0; i < rows; ++i) a.historyRows.push_back(a.history.data() + i * m);
      a.writeIndex = 0;
      a.rowsFilled = 0;
    }
  }
}

void TavroSpectrum::ResetDSP() {
  for (Analyser& a : analysers_) {
    a.infiniteTotal = 0;
    // Cleared before Reconfigure, whose resize would keep the old contents of input and history.
    std::fill(a.input.begin(), a.input.end(), 0.0f);
    std::fill(a.history.begin(), a.history.end(), 0.0f);
    std::fill(a.output.begin(), a.output.end(), 0.0f);
    std::fill(a.accumulator.begin(), a.accumulator.end(), 0.0f);
    a.framesAccumulated = 0;
  }
  Reconfigure();
}

unsigned TavroSpectrum::FramesPerEntry() const noexcept {
  // Frames averaged into one history row: 1 for 1 second, 2 for 3 or 5 seconds, 4 for 10 seconds.
  return unsigned(std::ceil(double(kAverageMs[std::min(5u, averaging_)]) * 4.0 / 10000.0));
}

void TavroSpectrum::Average(Analyser& a, unsigned k, float v) noexcept {
  float& out = a.output[k];
  if (averaging_ == kRealTime) {
    // Holds the peak; the fall comes from the decay in AnalyseFrame once the value has been
    // published.
    out = std::max(out, v);
  } else if (averaging_ == kInfinite) {
    // Running mean. infiniteTotal moves on in EndFrame, so all bins of a frame are weighted by the
    // same count.
    out = (out * a.infiniteTotal + v) / (a.infiniteTotal + 1.0f);
  } else {
    const unsigned rows = unsigned(a.historyRows.size());
    const unsigned f = FramesPerEntry();
    a.accumulator[k] += v;
    // Until the last frame of an entry only the accumulator grows and the output stays as it is.
    // No rows means no averaging and no access to historyRows.
    if (rows == 0 || a.framesAccumulated + 1 < f) return;
    const float acc = a.accumulator[k] / float(f);
    a.accumulator[k] = acc;
    float* row = a.historyRows[a.writeIndex];
    const float n = float(a.rowsFilled);
    if (a.rowsFilled >= rows)
      out = (out * n - row[k] + acc) / n;
    else
      out = (out * n + acc) / (n + 1.0f);
    row[k] = acc;
  }
}

// Runs once after all bins or bands of a frame. Moving writeIndex or the counts any earlier would
// split one frame over two rows.
void TavroSpectrum::EndFrame(Analyser& a) noexcept {
  if (averaging_ == kInfinite) {
    a.infiniteTotal += 1.0f;
  } else if (Timed()) {
    const unsigned rows = unsigned(a.historyRows.size());
    const unsigned f = FramesPerEntry();
    // The same test as in Average, made before framesAccumulated is raised, so the row advances
    // exactly when one was written.
    if (rows > 0 && a.framesAccumulated + 1 >= f) {
      a.rowsFilled = std::min(a.rowsFilled + 1, rows);
      a.writeIndex = (a.writeIndex + 1) % rows;
    }
    if (++a.framesAccumulated >= f) {
      std::fill(a.accumulator.begin(), a.accumulator.end(), 0.0f);
      a.framesAccumulated = 0;
    }
  }
}

void TavroSpectrum::BinAnalysis(Analyser& a, unsigned n) noexcept {
  // A magnitude of 2048 at 4096 points reads as 1.0.
  const float scale = 2.0f / float(n);
  const float* x = a.fft.data();
  for (unsigned k = 0; k <= n / 2; ++k) {
    const float re = x[2 * k], im = x[2 * k + 1];
    Average(a, k, std::sqrt(re * re + im * im) * scale);
  }
}

// q holds the lower edges of e bands in rising order. Bins are walked upwards, so l only moves
// forward; a band takes bins above its own edge up to and including the next one.
void TavroSpectrum::BandAnalysis(Analyser& a, unsigned n, const float* q, unsigned e) noexcept {
  std::fill(a.bandValues.begin(), a.bandValues.begin() + e, 0.0f);
  std::fill(a.bandCounts.begin(), a.bandCounts.begin() + e, 0u);
  const float t = (GetSampleRate() * 0.5f) / float(n / 2 + 1);
  // The square of the 2 / n scale in BinAnalysis, since powers are summed here.
  const float norm = 4.0f / (float(n) * float(n));
  const float* x = a.fft.data();
  const bool timed = Timed() && !a.historyRows.empty();
  unsigned l = 0;
  for (unsigned k = 0; k <= n / 2; ++k) {
    const float f = float(k) * t;
    // Bins at or below the first edge, 20 Hz in the three tables, belong to no band.
    if (!(f > q[0])) continue;
    const float re = x[2 * k], im = x[2 * k + 1];
    const float p = ((k == 0 || k == n / 2) ? 0.25f * re * re : re * re + im * im) * norm;
    while (l + 1 < e && q[l + 1] < f) ++l;
    // Running mean of the bin powers, so a wide band does not read higher merely for holding more
    // bins.
    a.bandValues[l] += (p - a.bandValues[l]) / float(a.bandCounts[l] + 1);
    ++a.bandCounts[l];
    bool marked = false;
    // Source for an empty band below l: the band two down or, when band 0 is empty, band 1, which
    // has just received a bin. For l = 0 the subtraction wraps, but m is then unused.
    const unsigned m = l == 1 ? 1 : l - 2;
    // Narrow low bands can fall between two bins. At 96000 Hz and 8192 points the step is under 12
    // Hz, while the first third-octave band is only about 5 Hz wide.
    if (l >= 1 && a.bandCounts[l - 1] == 0) {
      a.bandValues[l - 1] = a.bandValues[m];
      a.bandCounts[l - 1] = a.bandCounts[m];
      marked = true;
    }
    // A band is averaged when the next bin would reach its upper edge; the top band has none and
    // closes at the last bin.
    const bool complete = l + 1 < e ? !(f + t < q[l + 1]) : k == n / 2;
    if (!complete) continue;
    Average(a, l, std::sqrt(a.bandValues[l]));
    if (marked) {
      // Comes after Average because m can be l itself. The history row is copied too, so that what
      // is later subtracted for band l - 1 matches what it showed.
      a.output[l - 1] = a.output[m];
      if (timed) {
        float* row = a.historyRows[a.writeIndex];
        row[l - 1] = row[m];
      }
    }
  }
}

// Needs as many samples as the current frame size. It leaves the frame full, ready for
// AnalyseFrame.
void TavroSpectrum::LoadFrame(unsigned row, const float* samples) noexcept {
  Analyser& a = analysers_[row];
  std::memcpy(a.input.data(), samples, a.input.size() * sizeof(float));
  a.fill = unsigned(a.input.size());
}

void TavroSpectrum::AnalyseFrame(unsigned row) noexcept {
  Analyser& a = analysers_[row];
  const unsigned n = unsigned(a.input.size());
  const unsigned hop = n - a.overlapCount;
  if (a.published) {
    if (averaging_ == kRealTime) {
      // decayRate is in dB per second. At 20 dB per second, a hop of 2048 and 48000 Hz the factor
      // is 10^(-0.0427), about 0.906.
      const float g = std::pow(10.0f, -a.decayRate * float(hop) / (20.0f * GetSampleRate()));
      for (float& v : a.output) v *= g;
    }
    a.published = false;
  }
  // Saved first, because the window is applied in place and the next frame needs these samples
  // unweighted.
  if (a.overlapCount) std::memcpy(a.overlap.data(), a.input.data() + n - a.overlapCount, a.overlapCount * sizeof(float));
  // Built again only when the type or the size has changed.
  if (a.cachedWindow != int(windowType_) || a.window.size() != n) {
    a.window.assign(n, 1.0f);
    float* w = a.window.data();
    switch (windowType_) {
      case kHamming: IPP::WinHamming_32f(n, w); break;
      case kBlackman: IPP::WinBlackman_32f(n, w, -0.16f); break;
      case kBartlett: IPP::WinBartlett_32f(n, w); break;
      case kKaiser: IPP::WinKaiser_32f(n, w, 24.0f / float(n)); break;
      default: IPP::WinHann_32f(n, w); break;
    }
    const float l2 = IPP::Norm_L2_32f(n, w);
    // Scales the window to a sum of squares of n, so each window type passes the same noise power.
    const float s = l2 > 0 ? std::sqrt(float(n)) / l2 : 1.0f;
    for (float& v : a.window) v *= s;
    a.cachedWindow = int(windowType_);
  }
  float* in = a.input.data();
  for (unsigned i = 0; i < n; ++i) in[i] *= a.window[i];
  AddNoise(in, n, inputNoisePhase_);
  IPP::FFTState_Float* state = GetHost()->GetFFT(OrderOf(n));
  Util::FFTPool* pool = GetHost()->GetFFTPool();
  if (state) IPP::FFTFwd_RToPerm_32f(in, a.fft.data(), state, pool ? pool->GetWorkBuffer() : nullptr);
  AddNoise(a.fft.data(), n + 2, spectrumNoisePhase_);
  switch (type_) {
    case kThirdOctave: BandAnalysis(a, n, BandEdges().third, 32); break;
    case kCritical: BandAnalysis(a, n, kCriticalEdges, 26); break;
    case kOctave: BandAnalysis(a, n, BandEdges().octave, 11); break;
    default: BinAnalysis(a, n); break;
  }
  // Must follow the analysis, which still reads the row index and counts of this frame.
  EndFrame(a);
  a.newData = true;
  if (a.overlapCount) std::memcpy(in, a.overlap.data(), a.overlapCount * sizeof(float));
  // The next frame starts with the saved tail and needs only one hop of new samples.
  a.fill = a.overlapCount;
}

void TavroSpectrum::ProcessDSP(unsigned frames, float** channels) {
  const unsigned nc = GetNumChannels();
  if (nc == 0) return;
  const unsigned use = InUse();
  unsigned offset = 0;
  while (frames > 0) {
    unsigned c = frames;
    // Takes no more than the fullest row has room for, so none overruns; a long block is cut into
    // several steps and can finish several frames.
    for (unsigned r = 0; r < use; ++r) c = std::min(c, unsigned(analysers_[r].input.size()) - analysers_[r].fill);
    if (c == 0) break;  // never: a full frame is analysed or discarded below
    {
      Analyser& a = analysers_[0];
      float* d = a.input.data() + a.fill;
      if (nc == 1) {
        std::memcpy(d, channels[0] + offset, c * sizeof(float));
      } else {
        for (unsigned i = 0; i < c; ++i) {
          float s = 0;
          for (unsigned ch = 0; ch < nc; ++ch) s += channels[ch][offset + i];
          // Mean of the channels: 0.8 and 0.2 give 0.5, while row 1 below gets half the
          // difference, 0.3.
          d[i] = s * channelScale_;
        }
      }
      a.fill += c;
    }
    if (use > 1) {
      const float* l = channels[0] + offset;
      // With one channel the right input is the same channel, and rows 1 to 3 all receive it.
      const float* r = channels[nc > 1 ? 1 : 0] + offset;
      float* d1 = analysers_[1].input.data() + analysers_[1].fill;
      if (nc == 1)
        std::memcpy(d1, l, c * sizeof(float));
      else
        for (unsigned i = 0; i < c; ++i) d1[i] = (l[i] - r[i]) * channelScale_;
      std::memcpy(analysers_[2].input.data() + analysers_[2].fill, l, c * sizeof(float));
      std::memcpy(analysers_[3].input.data() + analysers_[3].fill, r, c * sizeof(float));
      for (unsigned k = 1; k < kAnalysers; ++k) analysers_[k].fill += c;
    }
    bool analysed = false;
    for (unsigned r = 0; r < use; ++r) {
      Analyser& a = analysers_[r];
      if (a.fill < a.input.size()) continue;
      if (a.enabled) {
        AnalyseFrame(r);
        analysed = true;
      } else {
        // Keeps the fill level in step with the enabled rows. The stale samples do not matter:
        // enabling a row goes through ApplyUsers, which restarts its frame.
        a.fill = a.overlapCount;
      }
    }
    if (analysed) {
      // Tries to take back and refill the newest result before using up a free one.
      TavroSpectrumMeterResult* rec = TakeBackNewestResult();
      if (!rec) rec = TakeFreeResult();
      // With no record at hand newData stays set, so the output goes out with a later frame.
      // published stays unset, so real time peaks are held until then.
      if (rec) {
        for (unsigned r = 0; r < use; ++r) {
          Analyser& a = analysers_[r];
          if (!a.enabled || !a.newData) continue;
          std::copy(a.output.begin(), a.output.begin() + std::min<size_t>(a.outputCount, rec->spectra[r].size()),
                    rec->spectra[r].begin());
          a.newData = false;
          a.published = true;
        }
        // Row 0 speaks for all rows, as Reconfigure gives each the same output count.
        rec->count = int32_t(analysers_[0].outputCount);
        rec->fftSize = int32_t(kFFTSizes[std::min(4u, windowSize_)]);
        PublishResult(rec);
      }
    }
    offset += c;
    frames -= c;
  }
}

}  // namespace SpectrumMeter
}  // namespace Meter
}  // namespace DSP
}  // namespace Ormelin
