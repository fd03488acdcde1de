/*
 * Collects the average of the input channels in a frame buffer and, whenever the buffer is full,
 * windows it, transforms it and converts the magnitudes to dB. The finished column is swapped into
 * a free result record and published. The raw tail of a frame is set aside before windowing and
 * put back at the front afterwards, so each new frame starts with its overlap already in place.
 * Size, overlap and window changes all pass through Resize, which starts a new frame. The
 * constructor reserves every buffer for the largest size, so those changes stay within existing
 * capacity.
 */
#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/StreamingSpectrogram.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "math/FFTPool.h"
#include "math/IPPAliases.h"

namespace Ormelin {
namespace DSP {
namespace Meter {
namespace StreamingSpectrogram {

const unsigned StreamingSpectrogram::kFFTSizes[5] = {512, 1024, 2048, 4096, 8192};
const float StreamingSpectrogram::kOverlaps[6] = {0.0f, 0.25f, 0.5f, 0.75f, 0.875f, 0.9375f};

namespace {

constexpr unsigned kMaxSize = 8192;
const char* const kSizeLabels[] = {"512", "1024", "2048", "4096", "8192"};
const char* const kOverlapLabels[] = {"0%", "25%", "50%", "75%", "87.5%", "93.75%"};
const char* const kWindowLabels[] = {"Hamming", "Blackman", "Bartlett", "Kaiser", "Hann"};

// Smallest o with 2^o >= n, which is how the FFT states are looked up: 4096 gives 12.
unsigned OrderOf(unsigned n) {
  unsigned o = 0;
  while ((1u << o) < n) ++o;
  return o;
}

// Adds a tiny square wave whose sign flips every 128 values, so silent input does not stay at
// exact zero. The phase carries over between calls and wraps at 256.
void AddNoise(float* v, unsigned n, uint8_t& phase) noexcept {
  for (unsigned i = 0; i < n; ++i) v[i] += ((phase + i) & 0x80u) ? -1e-10f : 1e-10f;
  phase = uint8_t(phase + n);
}

}  // namespace

StreamingSpectrogram::StreamingSpectrogram(::DSP::ElementHost* host, ::DSP::ChannelConfig config,
                                           Util::FFTPool* pool, float sampleRate)
    : Meter(host, String("StreamingSpectrogram Meter"), config, sampleRate), pool_(pool) {
  // Every selectable order is prepared here, since a size change takes effect on the processing
  // side, where AnalyseFrame only fetches a state.
  for (unsigned n : kFFTSizes) {
    if (pool_)
      pool_->Prepare(OrderOf(n));
    else
      host->PrepareFFT(OrderOf(n));
  }
  frame_.reserve(kMaxSize);
  overlap_.reserve(kMaxSize);
  window_.reserve(kMaxSize);
  fft_.assign(kMaxSize + 2, 0.0f);
  magnitudes_.reserve(kMaxSize / 2 + 1);

  registerBoolParam(kBypass, String("Spectrogram Bypass"), false, &bypass_);
  registerEnumParam(kFFTSize, String("Spectrogram FFT Size"), value_range<unsigned>(0, 4), 3, kSizeLabels,
                    &sizeIndex_, &StreamingSpectrogram::Resize);
  registerEnumParam(kFFTOverlap, String("Spectrogram FFT Overlap"), value_range<unsigned>(0, 5), 3, kOverlapLabels,
                    &overlapIndex_, &StreamingSpectrogram::Resize);
  registerEnumParam(kFFTWindow, String("Spectrogram FFT Window"), value_range<unsigned>(0, 4), 4, kWindowLabels,
                    &windowIndex_, &StreamingSpectrogram::Resize);
  registerFloatParam(kZoom, String("Spectrogram Zoom"), value_range<float>(0.1f, 10.0f), 2.4f, &zoom_);
  registerFloatParam(kHeight, String("Spectrogram Height"), value_range<float>(0.005f, 1.0f), 0.333f, &height_);
  registerFloatParam(kHistoryLength, String("Spectrogram History Length"), value_range<float>(3.0f, 120.0f), 8.0f,
                     &history_);
  registerFloatParam(kSaturation, String("Spectrogram Saturation"), value_range<float>(0.0f, 0.1f), 0.05f,
                     &saturation_);
  registerFloatParam(kHue, String("Spectrogram Hue"), value_range<float>(0.0f, 360.0f), 0.333333f, &hue_);
  finishParamRegistration();
  // Gives the buffers their sizes for the current settings; the argument is not used. The reserves
  // above must come before InitResults, because PrepareResults sizes the records by the capacity
  // of magnitudes_.
  Resize(0);
  InitResults();
}

StreamingSpectrogram::~StreamingSpectrogram() = default;

void StreamingSpectrogram::PrepareResults(StreamingSpectrogramMeterResult* results, unsigned count) {
  for (unsigned r = 0; r < count; ++r) results[r].column.assign(magnitudes_.capacity(), 0.0f);
}

// The hop between frames: 4096 at 75% overlap gives 4096 * 0.25 = 1024 samples.
int StreamingSpectrogram::GetSamplesPerResult(::DSP::ElementThreadID thread) {
  const unsigned n = kFFTSizes[std::min(4u, GetEnumParam(thread, kFFTSize))];
  const float o = kOverlaps[std::min(5u, GetEnumParam(thread, kFFTOverlap))];
  return int(std::lround(double(n) * (1.0 - double(o))));
}

void StreamingSpectrogram::DeliverResults(MeterCommand<StreamingSpectrogramMess>*,
                                          std::vector<StreamingSpectrogramMeterResult*>& batch) {
  resultSignal(this, batch);
}

checked_value<int64_t> StreamingSpectrogram::GetSamplePosition() {
  if (positionOverride.valid()) return positionOverride;
  return Meter::GetSamplePosition();
}

// The three enum parameters' callback; reads the members, which hold the
// values being applied.
void StreamingSpectrogram::Resize(unsigned) {
  sizeIndex_ = GetEnumParam(::DSP::kDSPThread, kFFTSize);
  overlapIndex_ = GetEnumParam(::DSP::kDSPThread, kFFTOverlap);
  windowIndex_ = GetEnumParam(::DSP::kDSPThread, kFFTWindow);
  const unsigned n = kFFTSizes[std::min(4u, sizeIndex_)];
  frame_.resize(n);
  // A partly filled frame is given up, as its samples were laid out for the old size and overlap.
  fill_ = 0;
  magnitudes_.resize(n / 2 + 1);
  // The highest overlap is 0.9375, so this stays below n and every frame takes in new samples: at
  // least 32, for n = 512.
  overlapCount_ = unsigned(float(n) * kOverlaps[std::min(5u, overlapIndex_)]);
  overlap_.resize(overlapCount_);
}

void StreamingSpectrogram::ResetDSP() {
  std::fill(frame_.begin(), frame_.end(), 0.0f);
  // Goes out with each result, so a receiver can tell columns from before and after a reset apart.
  ++resetCount_;
}

void StreamingSpectrogram::AnalyseFrame() noexcept {
  const unsigned n = unsigned(frame_.size());
  float* in = frame_.data();
  // Must come before the window, which scales the frame in place; the next frame needs these
  // samples unwindowed.
  if (overlapCount_) std::memcpy(overlap_.data(), in + n - overlapCount_, overlapCount_ * sizeof(float));
  // The window is rebuilt only when its type or length changes. cachedWindow_ starts at 5, which
  // matches no type, so the first frame builds it.
  if (cachedWindow_ != int(windowIndex_) || window_.size() != n) {
    // Starts from ones because the IPP window functions multiply what the buffer holds.
    window_.assign(n, 1.0f);
    float* w = window_.data();
    switch (windowIndex_) {
      case 0: IPP::WinHamming_32f(n, w); break;
      case 1: IPP::WinBlackman_32f(n, w, -0.16f); break;
      case 2: IPP::WinBartlett_32f(n, w); break;
      case 3: IPP::WinKaiser_32f(n, w, 0.006f); break;
      default: IPP::WinHann_32f(n, w); break;
    }
    cachedWindow_ = int(windowIndex_);
  }
  for (unsigned i = 0; i < n; ++i) in[i] *= window_[i];
  AddNoise(in, n, inputNoisePhase_);
  const unsigned order = OrderOf(n);
  IPP::FFTState_Float* state = pool_ ? pool_->Get(order) : GetHost()->GetFFT(order);
  Util::FFTPool* work = pool_ ? pool_ : GetHost()->GetFFTPool();
  if (state) IPP::FFTFwd_RToPerm_32f(in, fft_.data(), state, work ? work->GetWorkBuffer() : nullptr);
  AddNoise(fft_.data(), n + 2, spectrumNoisePhase_);
  const float scale = 2.0f / float(n);
  for (unsigned k = 0; k <= n / 2; ++k) {
    const float re = fft_[2 * k], im = fft_[2 * k + 1];
    magnitudes_[k] = std::sqrt(re * re + im * im) * scale;
  }
  if (overlapCount_) std::memcpy(in, overlap_.data(), overlapCount_ * sizeof(float));
  fill_ = overlapCount_;
}

void StreamingSpectrogram::ProcessDSP(unsigned frames, float** channels) {
  if (bypass_ || !IsDelivering()) return;
  const unsigned nc = GetNumChannels();
  if (nc == 0) return;
  // Position of the block's first sample, read once for all frames completed in this block.
  const checked_value<int64_t> p = GetSamplePosition();
  const unsigned n = unsigned(frame_.size());
  const float scale = 1.0f / float(nc);
  unsigned consumed = 0;
  while (consumed < frames) {
    // fill_ is below n here, since AnalyseFrame sets it back to the overlap, so c is at least 1
    // and the loop advances.
    const unsigned c = std::min(frames - consumed, n - fill_);
    float* d = frame_.data() + fill_;
    std::memcpy(d, channels[0] + consumed, c * sizeof(float));
    if (nc > 1) {
      for (unsigned ch = 1; ch < nc; ++ch)
        for (unsigned i = 0; i < c; ++i) d[i] += channels[ch][consumed + i];
      for (unsigned i = 0; i < c; ++i) d[i] *= scale;
    }
    fill_ += c;
    consumed += c;
    if (fill_ < n) continue;
    AnalyseFrame();
    // 8.685889 is 20 / ln 10, so 0.5 becomes about -6.02 dB. The floor of -400 dB belongs to 1e-20
    // and keeps log away from zero.
    for (float& m : magnitudes_) m = m < 1e-20f ? -400.0f : std::log(m) * 8.685889f;
    StreamingSpectrogramMeterResult* r = TakeFreeResult();
    // With no free record this column is dropped, but the overlap is already in place and later
    // frames keep their timing.
    if (!r) continue;
    r->column.swap(magnitudes_);
    // The vector received from the record may have another length, so it is brought to the current
    // bin count before the next frame writes to it.
    magnitudes_.resize(r->column.size());
    if (p.valid()) {
      // The frame ends at the last consumed sample. With p = 10000, consumed = 100 and n = 4096 it
      // began at 6004, in an earlier block.
      r->position = p.get() + int64_t(consumed) - int64_t(n);
      r->positionValid = true;
    } else {
      r->positionValid = false;
    }
    r->samplesPerColumn = GetSamplesPerResult(::DSP::kDSPThread);
    r->resetCount = resetCount_;
    PublishResult(r);
  }
}

}  // namespace StreamingSpectrogram
}  // namespace Meter
}  // namespace DSP
}  // namespace Ormelin
