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

// A table of `channels` pointers into `data`, `frames` floats apart.
void MakeTable(std::vector<float>& data, std::vector<float*>& table, unsigned channels, unsigned frames) {
  data.assign(size_t(channels) * frames, 0.0f);
  table.resize(channels);
  for (unsigned c = 0; c < channels; ++c) table[c] = data.data() + size_t(c) * frames;
}

}  // namespace

struct MP3Preview::CodecPair {
  std::unique_ptr<Encoder> encoder;
  std::unique_ptr<Decoder> decoder;
};

// Carries a new encoder pair, built on the UI thread, to the processing side;
// the pending pair it displaces comes back to be freed here.
class UpdateMP3EncoderBitRateCommand : public SetParamWithoutCallbacksCommand<unsigned int> {
 public:
  UpdateMP3EncoderBitRateCommand(MP3Preview* element, unsigned value, const Util::FolderPath& folder)
      : SetParamWithoutCallbacksCommand<unsigned int>(element, 0, value), element_(element) {
    const unsigned channels = element->GetNumChannels();
    const float rate = element->resample_ ? float(MP3Preview::kCodecRate) : element->GetSampleRate();
    pair_.reset(new MP3Preview::CodecPair);
    pair_->encoder.reset(new MP3Preview::Encoder(int(channels), int(rate), folder));
    pair_->decoder.reset(new MP3Preview::Decoder(folder));
    MP3Preview::ConfigurePair(*pair_->encoder, *pair_->decoder, value, element->CapacityFrames(), channels);
  }

  bool ExecuteDSP() override {
    MP3Preview& e = *element_;
    std::swap(pair_, e.pending_);
    SetParamWithoutCallbacksCommand<unsigned int>::ExecuteDSP();
    e.crossfade_->Trigger();
    return true;
  }

  bool ExecuteUI() override {
    pair_.reset();
    return false;
  }

 private:
  MP3Preview* element_;
  std::unique_ptr<MP3Preview::CodecPair> pair_;
};

unsigned MP3Preview::BitrateForIndex(unsigned index) { return kBitrates[std::min(index, 7u)]; }

bool MP3Preview::NeedsResampling(float sampleRate) {
  return sampleRate > 48000.0f || unsigned(sampleRate) <= 24000u;
}

MP3Preview::MP3Preview(ElementHost* host, float sampleRate, ChannelConfig config, Util::FolderPath lameFolder)
    : ElementDispatcher(host, String("MP3Preview"), config, 0, 0, sampleRate, 1), lameFolder_(std::move(lameFolder)) {
  const unsigned channels = GetNumChannels();
  const unsigned width = std::max(channels, 1u);
  const float rate = GetSampleRate();
  const unsigned handoffBlocks = CodecHandoff::HandoffBlocksFor(GetMaxBlockSize(), kBlockFrames);
  handoffLatency_ = handoffBlocks * kBlockFrames;
  // The hold covers the hand-off too, so that the new codec is heard only after the fade-in.
  crossfade_.reset(new CrossfadeSwitch(channels, unsigned(RoundHalfAway(0.03 * rate)),
                                       unsigned(RoundHalfAway(0.2 * rate)) + handoffLatency_,
                                       unsigned(RoundHalfAway(0.05 * rate))));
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
  outputQueue_.reset(new DataTail(int(width), int(capacity)));

  ConfigurePair(*activeEncoder_, *activeDecoder_, kDefaultBitrateIndex, CapacityFrames(), channels);
  const unsigned inFrames = std::max(CapacityFrames(), kBlockFrames);
  MakeTable(codecInData_, codecIn_, width, inFrames);
  interleaved_.assign(size_t(inFrames) * width, 0.0f);
  MakeTable(decodedData_, decoded_, std::max(width, 2u), kBlockFrames);
  MakeTable(targetData_, target_, width, std::max(up_->GetMaxCount(), kBlockFrames));
  MakeTable(silenceData_, silence_, width, kBlockFrames);
  MakeTable(discardData_, discard_, width, kBlockFrames);
  primeData_.assign(size_t(activeEncoder_->GetInputCapacity().value_or(0)) + 1, 0.0f);
  bytes_.assign(size_t(activeEncoder_->GetOutputBufferSize().value_or(0)) + 1, 0);
  Prime();
  SetFixedBlockSize(kBlockFrames);
  fixedBlockLatency_ = GetFixedBlockLatency();
  handoff_.reset(new CodecHandoff(
      width, kBlockFrames, handoffBlocks, [this](uint32_t f, uint32_t a, void* p) { ServeControl(f, a, p); },
      [this](float* const* in, float* const* out) { ServeBlock(in, out); },
      [](void* p) { delete static_cast<CodecPair*>(p); }));

  const unsigned highest = channels <= 1 ? 6u : 7u;
  registerEnumParam(0, String("Bitrate"), value_range<unsigned>(0, highest), kDefaultBitrateIndex, kBitrateLabels,
                    &bitrateValue_, kUICallbackOnly, [this](unsigned v) { OnBitrateUI(v); });
  finishParamRegistration();
  BuildLatencyList();
  // The restart of the first reset runs here, so the worker starts idle.
  handoff_->ServePending();
  handoff_->Start();
}

MP3Preview::~MP3Preview() {
  // The worker stops first: everything below is its state.
  handoff_.reset();
  crossfade_.reset();
  latencies_.clear();
  outputQueue_.reset();
  up_.reset();
  down_.reset();
  pending_.reset();
  activeDecoder_.reset();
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
  const unsigned samples = std::min<unsigned>(*encoder.GetInputCapacity(), unsigned(primeData_.size()));
  const unsigned bytes = std::min<unsigned>(encoder.GetOutputBufferSize().value_or(0), unsigned(bytes_.size()));
  std::fill(primeData_.begin(), primeData_.end(), 0.0f);
  const int32_t n = encoder.Encode(array_ref<const float>(primeData_.data(), samples),
                                   array_ref<uint8_t>(bytes_.data(), bytes));
  if (n > 0)
    activeDecoder_->Decode(array_ref<const uint8_t>(bytes_.data(), size_t(n)),
                           array_ref<float>(decoded_[0], kBlockFrames), array_ref<float>(decoded_[1], kBlockFrames));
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
    latencies_.push_back(ComputeConfiguredLatency() + handoffLatency_);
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

void MP3Preview::RoundTrip(float* interleaved, unsigned frames) {
  const unsigned channels = GetNumChannels();
  Encoder& encoder = *activeEncoder_;
  Decoder& decoder = *activeDecoder_;
  const unsigned samples = frames * channels;
  for (unsigned i = 0; i < samples; ++i) interleaved[i] = std::min(1.0f, std::max(-1.0f, interleaved[i]));
  const unsigned bytes = std::min<unsigned>(encoder.GetOutputBufferSize().value_or(0), unsigned(bytes_.size()));
  if (bytes == 0) return;
  const int32_t n =
      encoder.Encode(array_ref<const float>(interleaved, samples), array_ref<uint8_t>(bytes_.data(), bytes));
  if (n <= 0) return;
  array_ref<const uint8_t> input(bytes_.data(), size_t(n));
  for (;;) {
    // Through 16-bit samples: what the codec puts past full scale comes back
    // clipped, as the library can decode no other way.
    checked_value<int> got = decoder.Decode(input, channels, kBlockFrames, decoded_.data());
    input = array_ref<const uint8_t>();
    if (!got || *got <= 0) break;
    // Frames beyond the queue's room are dropped rather than written past it.
    const int room = outputQueue_->GetTotal() - outputQueue_->fill;
    const unsigned take = unsigned(std::min(*got, std::max(room, 0)));
    if (take) outputQueue_->Write(decoded_.data(), take, 0);
  }
}

void MP3Preview::ServeBlock(float* const* in, float* const* out) {
  const unsigned channels = GetNumChannels();
  if (!in) in = silence_.data();
  if (!out) out = discard_.data();
  const float* const* codecInput = in;
  unsigned m = kBlockFrames;
  if (resample_) {
    m = std::min<unsigned>(down_->GetCount(0), unsigned(interleaved_.size()) / std::max(channels, 1u));
    down_->ProcessFloat(in, codecIn_.data());
    codecInput = codecIn_.data();
  }
  float* interleaved = interleaved_.data();
  for (unsigned f = 0; f < m; ++f)
    for (unsigned c = 0; c < channels; ++c) interleaved[size_t(f) * channels + c] = codecInput[c][f];
  RoundTrip(interleaved, m);

  const unsigned k = resample_ ? up_->GetCount(0) : kBlockFrames;
  float* const* target = resample_ ? target_.data() : out;
  // A queue that runs short gives silence for the missing frames.
  const unsigned available = unsigned(std::max(outputQueue_->fill, 0));
  const unsigned read = std::min(k, available);
  if (read) outputQueue_->Read(target, read, 0);
  for (unsigned c = 0; c < channels; ++c) std::fill(target[c] + read, target[c] + k, 0.0f);
  if (resample_) up_->ProcessFloat(target, out);
}

void MP3Preview::RestartCodec() {
  // Silence through the round trip flushes what the codec still holds.
  const unsigned index = std::min<unsigned>(workerIndex_, unsigned(latencies_.size()) - 1);
  const unsigned latency = latencies_.empty() ? 0u : latencies_[index] - handoffLatency_;
  for (unsigned offset = 0; offset < latency; offset += kBlockFrames) ServeBlock(nullptr, nullptr);
}

void MP3Preview::ServeControl(uint32_t flags, uint32_t arg, void* payload) {
  std::unique_ptr<CodecPair> pair(static_cast<CodecPair*>(payload));
  if (flags & kApply) {
    workerIndex_ = arg;
    if (pair && pair->encoder && pair->decoder) {
      activeEncoder_->Release();
      activeDecoder_->EndDecoding();
      std::swap(activeEncoder_, pair->encoder);
      std::swap(activeDecoder_, pair->decoder);
    }
    down_->Reset();
    up_->Reset();
    Prime();
    ResetOutputQueue();
  }
  if (flags & CodecHandoff::kRestart) RestartCodec();
  // The displaced pair is freed here, on the worker.
}

void MP3Preview::ProcessDSP(unsigned n, float** io) {
  const unsigned channels = GetNumChannels();
  if (channels == 0) return;
  if (n == kBlockFrames) {
    ElementHost* host = GetHost();
    handoff_->Process(io, host && host->IsOfflineMode());
  } else {
    for (unsigned c = 0; c < channels; ++c) std::fill(io[c], io[c] + n, 0.0f);
  }
  crossfade_->Process(n, io);
}

void MP3Preview::ResetDSP() {
  handoff_->Restart();
  crossfade_->Reset();
}

void MP3Preview::ApplyCodec() {
  configuredIndex_ = bitrateValue_;
  if (handoff_->Request(kApply, bitrateValue_, pending_.get()))
    pending_.release();
  else
    crossfade_->Trigger();  // an earlier pair is still on its way: try again
  if (ElementHost* host = GetHost()) host->Notify(0);
  crossfade_->MarkChanged();
}

void MP3Preview::OnBitrateUI(unsigned value) {
  PostCommand(new UpdateMP3EncoderBitRateCommand(this, value, lameFolder_));
}

}  // namespace DSP
