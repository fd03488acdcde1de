#include "dsp/modules/MP3Preview.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace DSP {

namespace {

const char* const kBitrateLabels[] = {"96 kbps",  "112 kbps", "128 kbps", "160 kbps",
                                      "192 kbps", "224 kbps", "256 kbps", "320 kbps"};
const unsigned kBitrates[] = {96, 112, 128, 160, 192, 224, 256, 320};
constexpr unsigned kDecoderDelay = 529;

long RoundHalfAway(double x) { return long(x >= 0 ? x + 0.5 : x - 0.5); }

// Scratch memory of one block from the host's processing pool, given back
// in reverse order.
class PoolScratch {
 public:
  explicit PoolScratch(ElementHost* host) : host_(host) {}
  ~PoolScratch() {
    while (count_ > 0) {
      --count_;
      host_->Free(blocks_[count_], bytes_[count_]);
    }
  }
  PoolScratch(const PoolScratch&) = delete;
  PoolScratch& operator=(const PoolScratch&) = delete;

  void* Take(unsigned bytes) {
    if (!host_ || count_ == kMax) return nullptr;
    void* p = host_->Allocate(bytes);
    if (!p) return nullptr;
    blocks_[count_] = p;
    bytes_[count_] = bytes;
    ++count_;
    return p;
  }
  float* Floats(unsigned count) { return static_cast<float*>(Take(count * 4u + 8u)); }
  // A table of `channels` pointers to `frames` floats each.
  float** Table(unsigned channels, unsigned frames) {
    float** table = static_cast<float**>(Take(unsigned(sizeof(float*)) * channels + 8u));
    float* data = Floats(channels * frames);
    if (!table || !data) return nullptr;
    for (unsigned c = 0; c < channels; ++c) table[c] = data + size_t(c) * frames;
    return table;
  }

 private:
  static constexpr unsigned kMax = 16;
  ElementHost* host_;
  void* blocks_[kMax];
  unsigned bytes_[kMax];
  unsigned count_ = 0;
};

}  // namespace

// Carries a new encoder pair, built on the UI thread, to the processing side
// and the pair it displaces back.
class UpdateMP3EncoderBitRateCommand : public SetParamWithoutCallbacksCommand<unsigned int> {
 public:
  UpdateMP3EncoderBitRateCommand(MP3Preview* element, unsigned value, const Util::FolderPath& folder)
      : SetParamWithoutCallbacksCommand<unsigned int>(element, 0, value), element_(element) {
    const unsigned channels = element->GetNumChannels();
    const float rate = element->resample_ ? float(MP3Preview::kCodecRate) : element->GetSampleRate();
    newEncoder_.reset(new MP3Preview::Encoder(int(channels), int(rate), folder));
    newDecoder_.reset(new MP3Preview::Decoder(folder));
    unsigned frames = MP3Preview::kBlockFrames;
    if (element->resample_) {
      std::unique_ptr<TsResampler::TsResamplerImpl> down = element->MakeDownConverter();
      std::unique_ptr<TsResampler::TsResamplerImpl> up = element->MakeUpConverter();
      frames = std::max(frames, down->GetMaxCount());
    }
    MP3Preview::ConfigurePair(*newEncoder_, *newDecoder_, value, frames, channels);
  }

  bool ExecuteDSP() override {
    MP3Preview& e = *element_;
    if (e.retiredEncoder_) retiredEncoder_ = std::move(e.retiredEncoder_);
    if (e.retiredDecoder_) retiredDecoder_ = std::move(e.retiredDecoder_);
    std::swap(newEncoder_, e.pendingEncoder_);
    std::swap(newDecoder_, e.pendingDecoder_);
    SetParamWithoutCallbacksCommand<unsigned int>::ExecuteDSP();
    e.crossfade_->Trigger();
    return true;
  }

  bool ExecuteUI() override {
    retiredEncoder_.reset();
    retiredDecoder_.reset();
    return false;
  }

 private:
  MP3Preview* element_;
  std::unique_ptr<MP3Preview::Encoder> newEncoder_, retiredEncoder_;
  std::unique_ptr<MP3Preview::Decoder> newDecoder_, retiredDecoder_;
};

// Travels between the two sides for the element's whole life, carrying
// retired codec objects to the UI thread, where they are freed.
class DeleteOldMP3EncodersPingPongCommand : public DSPCommand {
 public:
  explicit DeleteOldMP3EncodersPingPongCommand(MP3Preview* element) : element_(element) {}

  bool ExecuteDSP() override {
    if (element_->retiredEncoder_) retiredEncoder_ = std::move(element_->retiredEncoder_);
    if (element_->retiredDecoder_) retiredDecoder_ = std::move(element_->retiredDecoder_);
    return true;
  }
  bool ExecuteUI() override {
    retiredEncoder_.reset();
    retiredDecoder_.reset();
    return true;
  }

 private:
  MP3Preview* element_;
  std::unique_ptr<MP3Preview::Encoder> retiredEncoder_;
  std::unique_ptr<MP3Preview::Decoder> retiredDecoder_;
};

unsigned MP3Preview::BitrateForIndex(unsigned index) { return kBitrates[std::min(index, 7u)]; }

bool MP3Preview::NeedsResampling(float sampleRate) {
  return sampleRate > 48000.0f || unsigned(sampleRate) <= 24000u;
}

MP3Preview::MP3Preview(ElementHost* host, float sampleRate, ChannelConfig config, Util::FolderPath lameFolder)
    : ElementDispatcher(host, String("MP3Preview"), config, 0, 0, sampleRate, 1), lameFolder_(std::move(lameFolder)) {
  const unsigned channels = GetNumChannels();
  const float rate = GetSampleRate();
  crossfade_.reset(new CrossfadeSwitch(channels, unsigned(RoundHalfAway(0.03 * rate)),
                                       unsigned(RoundHalfAway(0.2 * rate)), unsigned(RoundHalfAway(0.05 * rate))));
  crossfade_->SetSwitchCallback([this]() { ApplyCodec(); });
  resample_ = NeedsResampling(rate);
  const float lameRate = resample_ ? float(kCodecRate) : rate;
  down_ = MakeDownConverter();
  up_ = MakeUpConverter();
  activeEncoder_.reset(new Encoder(int(channels), int(lameRate), lameFolder_));
  activeDecoder_.reset(new Decoder(lameFolder_));

  // Output queue: room for the pre-fill and the frames of several blocks.
  const double n = double(float(kCodecRate) / rate * float(kBlockFrames));
  const double r = up_->GetMaxCount();
  double capacity = n > kBlockFrames ? n * std::ceil(n / kBlockFrames) * 3
                                     : r * (std::ceil(kBlockFrames / n) + 1) + (channels == 1 ? 6912 : 3456);
  capacity = std::max(capacity, double(r * (std::ceil(kBlockFrames / n) + 1) + 4608 + 4 * kBlockFrames));
  outputQueue_.reset(new DataTail(int(std::max(channels, 1u)), int(capacity)));

  ConfigurePair(*activeEncoder_, *activeDecoder_, kDefaultBitrateIndex, CapacityFrames(), channels);
  if (host) host->Reserve(GetExtraPoolMemorySize());
  Prime();
  SetFixedBlockSize(kBlockFrames);
  fixedBlockLatency_ = GetFixedBlockLatency();

  const unsigned highest = channels <= 1 ? 6u : 7u;
  registerEnumParam(0, String("Bitrate"), value_range<unsigned>(0, highest), kDefaultBitrateIndex, kBitrateLabels,
                    &bitrateValue_, kUICallbackOnly, [this](unsigned v) { OnBitrateUI(v); });
  finishParamRegistration();
  BuildLatencyList();
  PostCommand(new DeleteOldMP3EncodersPingPongCommand(this));
}

MP3Preview::~MP3Preview() {
  crossfade_.reset();
  latencies_.clear();
  outputQueue_.reset();
  up_.reset();
  down_.reset();
  retiredDecoder_.reset();
  pendingDecoder_.reset();
  activeDecoder_.reset();
  retiredEncoder_.reset();
  pendingEncoder_.reset();
  activeEncoder_.reset();
}

std::unique_ptr<TsResampler::TsResamplerImpl> MP3Preview::MakeDownConverter() const {
  const TsResampler::FilterParams params = TsResampler::ComputeFilterParams(0.7f);
  return std::unique_ptr<TsResampler::TsResamplerImpl>(new TsResampler::TsResamplerImpl(
      0, unsigned(GetSampleRate()), kCodecRate, std::max(GetNumChannels(), 1u), true, kBlockFrames, params));
}

std::unique_ptr<TsResampler::TsResamplerImpl> MP3Preview::MakeUpConverter() const {
  const TsResampler::FilterParams params = TsResampler::ComputeFilterParams(0.7f);
  return std::unique_ptr<TsResampler::TsResamplerImpl>(new TsResampler::TsResamplerImpl(
      0, kCodecRate, unsigned(GetSampleRate()), std::max(GetNumChannels(), 1u), false, kBlockFrames, params));
}

unsigned MP3Preview::CapacityFrames() const {
  return resample_ ? std::max(kBlockFrames, down_->GetMaxCount()) : kBlockFrames;
}

void MP3Preview::ConfigurePair(Encoder& encoder, Decoder& decoder, unsigned index, unsigned capacityFrames,
                               unsigned channels) {
  encoder.SetInputCapacity(capacityFrames * channels);
  encoder.Initialize();
  encoder.SetVBRMode(0);
  encoder.SetBitrate(BitrateForIndex(index));
  encoder.InitParams();
  decoder.BeginDecoding();
}

void MP3Preview::Prime() {
  Encoder& encoder = *activeEncoder_;
  if (!encoder.GetInputCapacity()) return;
  const unsigned samples = *encoder.GetInputCapacity();
  const unsigned bytes = *encoder.GetOutputBufferSize();
  PoolScratch scratch(GetHost());
  uint8_t* out = static_cast<uint8_t*>(scratch.Take(bytes));
  float* silence = scratch.Floats(samples);
  float* left = scratch.Floats(kBlockFrames);
  float* right = scratch.Floats(kBlockFrames);
  if (!out || !silence || !left || !right) return;
  std::memset(silence, 0, size_t(samples) * sizeof(float));
  const int32_t n = encoder.Encode(array_ref<const float>(silence, samples), array_ref<uint8_t>(out, bytes));
  if (n > 0)
    activeDecoder_->Decode(array_ref<const uint8_t>(out, size_t(n)), array_ref<float>(left, kBlockFrames),
                           array_ref<float>(right, kBlockFrames));
}

void MP3Preview::ResetOutputQueue() {
  const unsigned channels = GetNumChannels();
  outputQueue_->Reset(0.0f);
  const double n = double(float(kCodecRate) / GetSampleRate() * float(kBlockFrames));
  unsigned prefill;
  if (resample_ && n < kBlockFrames)
    prefill = unsigned(double(up_->GetMaxCount()) * std::ceil(kBlockFrames / n) + (channels == 1 ? 4608 : 0));
  else
    prefill = channels == 1 ? 3456u : 1152u;
  prefill = std::min(prefill, unsigned(outputQueue_->capacity));
  outputQueue_->fill = int(prefill);
  outputPrefill_ = prefill;
}

unsigned MP3Preview::ComputeConfiguredLatency() const {
  const Encoder& e = *activeEncoder_;
  const float D = float(e.GetEncoderDelay().value_or(0) + e.GetFrameSize().value_or(0));
  const float P = float(outputPrefill_);
  // The encoder's capacity in frames: it holds that much input ahead.
  const unsigned channels = std::max(GetNumChannels(), 1u);
  const float M = float(e.GetInputCapacity().value_or(0) / channels);
  const float A = float(fixedBlockLatency_);
  if (!resample_) return unsigned(std::ceil(M + A + kDecoderDelay + D + P));
  const float k = GetSampleRate() / float(kCodecRate);
  return unsigned(std::ceil(std::trunc(M * k) + A + (kDecoderDelay + D + P) * k + float(down_->GetLatency()) * k +
                            float(up_->GetLatency())));
}

void MP3Preview::Reconfigure(unsigned index) {
  activeEncoder_->Release();
  activeDecoder_->EndDecoding();
  down_->Reset();
  up_->Reset();
  ConfigurePair(*activeEncoder_, *activeDecoder_, index, CapacityFrames(), GetNumChannels());
  Prime();
  ResetOutputQueue();
}

void MP3Preview::BuildLatencyList() {
  latencies_.clear();
  const unsigned remembered = configuredIndex_;
  const unsigned highest = GetNumChannels() <= 1 ? 6u : 7u;
  for (unsigned i = 0; i <= highest; ++i) {
    configuredIndex_ = i;
    Reconfigure(i);
    latencies_.push_back(ComputeConfiguredLatency());
  }
  configuredIndex_ = remembered;
  Reconfigure(remembered);
  InvalidateReset();
  Reset();
}

unsigned MP3Preview::ComputeLatency(ElementThreadID thread) {
  if (latencies_.empty()) return 0;
  const unsigned index = GetEnumParam(thread, 0);
  return latencies_[std::min<size_t>(index, latencies_.size() - 1)];
}

unsigned MP3Preview::ComputeMaxLatency() {
  return latencies_.empty() ? 0u : *std::max_element(latencies_.begin(), latencies_.end());
}

unsigned MP3Preview::GetExtraPoolMemorySize() {
  const unsigned c = std::max(GetNumChannels(), 1u);
  const unsigned D = down_ ? down_->GetMaxCount() : kBlockFrames;
  const unsigned U = up_ ? up_->GetMaxCount() : kBlockFrames;
  const unsigned B = activeEncoder_ ? activeEncoder_->GetOutputBufferSize().value_or(0) : 0;
  // The tables' pointer arrays and alignment slack come on top.
  return (D * 4 + 8) * c + D * c * 4 + B + c * 4608 + c * 1152 * 2 + (1152 * 4 + 8) * c + (U * 4 + 8) * c +
         (1152 * 4 + 8) * c + 16 * (unsigned(sizeof(float*)) * c + 16);
}

void MP3Preview::RoundTrip(float* interleaved, unsigned frames) {
  const unsigned channels = GetNumChannels();
  Encoder& encoder = *activeEncoder_;
  Decoder& decoder = *activeDecoder_;
  const unsigned samples = frames * channels;
  for (unsigned i = 0; i < samples; ++i) interleaved[i] = std::min(1.0f, std::max(-1.0f, interleaved[i]));
  const unsigned bytes = encoder.GetOutputBufferSize().value_or(0);
  if (bytes == 0) return;
  PoolScratch scratch(GetHost());
  uint8_t* out = static_cast<uint8_t*>(scratch.Take(bytes));
  float** decoded = scratch.Table(std::max(channels, 2u), kBlockFrames);
  if (!out || !decoded) return;
  const int32_t n = encoder.Encode(array_ref<const float>(interleaved, samples), array_ref<uint8_t>(out, bytes));
  if (n <= 0) return;
  array_ref<const uint8_t> input(out, size_t(n));
  for (;;) {
    checked_value<int> got = decoder.Decode(input, channels, kBlockFrames, decoded);
    input = array_ref<const uint8_t>();
    if (!got || *got <= 0) break;
    // Frames beyond the queue's room are dropped rather than written past it.
    const int room = outputQueue_->GetTotal() - outputQueue_->fill;
    const unsigned take = unsigned(std::min(*got, std::max(room, 0)));
    if (take) outputQueue_->Write(decoded, take, 0);
  }
}

void MP3Preview::ProcessDSP(unsigned n, float** io) {
  const unsigned channels = GetNumChannels();
  if (channels == 0) return;
  PoolScratch scratch(GetHost());
  float** codecInput = io;
  unsigned m = n;
  if (resample_) {
    m = down_->GetCount(0);
    codecInput = scratch.Table(channels, std::max(m, 1u));
    if (!codecInput) return;
    down_->ProcessFloat(io, codecInput);
  }
  float* interleaved = scratch.Floats(std::max(m, 1u) * channels);
  if (!interleaved) return;
  for (unsigned f = 0; f < m; ++f)
    for (unsigned c = 0; c < channels; ++c) interleaved[size_t(f) * channels + c] = codecInput[c][f];
  RoundTrip(interleaved, m);

  const unsigned k = resample_ ? up_->GetCount(0) : n;
  float** target = io;
  if (resample_) {
    target = scratch.Table(channels, std::max(k, 1u));
    if (!target) return;
  }
  // A queue that runs short gives silence for the missing frames.
  const unsigned available = unsigned(std::max(outputQueue_->fill, 0));
  const unsigned read = std::min(k, available);
  if (read) outputQueue_->Read(target, read, 0);
  for (unsigned c = 0; c < channels; ++c) std::fill(target[c] + read, target[c] + k, 0.0f);
  if (resample_) up_->ProcessFloat(target, io);
  crossfade_->Process(n, io);
}

void MP3Preview::ResetDSP() {
  const unsigned channels = GetNumChannels();
  if (channels) {
    PoolScratch scratch(GetHost());
    float** table = scratch.Table(channels, kBlockFrames);
    if (table) {
      const unsigned latency = ComputeLatency(kDSPThread);
      for (unsigned offset = 0; offset < latency; offset += kBlockFrames) {
        for (unsigned c = 0; c < channels; ++c) std::fill(table[c], table[c] + kBlockFrames, 0.0f);
        ProcessDSP(kBlockFrames, table);
      }
    }
  }
  crossfade_->Reset();
}

void MP3Preview::ApplyCodec() {
  configuredIndex_ = bitrateValue_;
  if (pendingEncoder_ && pendingDecoder_) {
    activeEncoder_->Release();
    activeDecoder_->EndDecoding();
    retiredEncoder_ = std::move(activeEncoder_);
    activeEncoder_ = std::move(pendingEncoder_);
    retiredDecoder_ = std::move(activeDecoder_);
    activeDecoder_ = std::move(pendingDecoder_);
  }
  down_->Reset();
  up_->Reset();
  Prime();
  ResetOutputQueue();
  if (ElementHost* host = GetHost()) host->Notify(0);
  crossfade_->MarkChanged();
}

void MP3Preview::OnBitrateUI(unsigned value) {
  PostCommand(new UpdateMP3EncoderBitRateCommand(this, value, lameFolder_));
}

}  // namespace DSP
