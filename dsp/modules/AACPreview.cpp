#include "dsp/modules/AACPreview.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace DSP {

namespace {

const char* const kBitrateLabels[] = {"96 kbps",  "112 kbps", "128 kbps", "160 kbps",
                                      "192 kbps", "224 kbps", "256 kbps", "320 kbps"};
const int kBitrates[] = {96000, 112000, 128000, 160000, 192000, 224000, 256000, 320000};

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

std::unique_ptr<TsResampler::TsResamplerImpl> MakeConverter(unsigned in, unsigned out, unsigned channels,
                                                            bool fixedInput) {
  const TsResampler::FilterParams params = TsResampler::ComputeFilterParams(0.7f);
  return std::unique_ptr<TsResampler::TsResamplerImpl>(
      new TsResampler::TsResamplerImpl(0, in, out, channels, fixedInput, AACPreview::kBlockFrames, params));
}

}  // namespace

// Carries a new primed encoder pair and its settings to the processing side
// and the pair it displaces back.
class UpdateEncoderBitRateCommand : public SetParamWithoutCallbacksCommand<unsigned int> {
 public:
  UpdateEncoderBitRateCommand(AACPreview* element, unsigned value)
      : SetParamWithoutCallbacksCommand<unsigned int>(element, 0, value), element_(element) {
    const unsigned channels = element->GetNumChannels();
    newEncoder_.reset(new AACPreview::Encoder);
    newEncoder_->SetChannelMode(int(channels));
    newEncoder_->SetBitRate(AACPreview::BitrateForIndex(value));
    newDecoder_.reset(new AACPreview::Decoder);
    newSettings_.reset(new AACPreview::Settings(AACPreview::Configure(
        *newEncoder_, *newDecoder_, AACPreview::BitrateForIndex(value), element->GetSampleRate(), channels)));
  }

  bool ExecuteDSP() override {
    AACPreview& e = *element_;
    if (e.retiredEncoder_) retiredEncoder_ = std::move(e.retiredEncoder_);
    if (e.retiredDecoder_) retiredDecoder_ = std::move(e.retiredDecoder_);
    std::swap(newEncoder_, e.pendingEncoder_);
    std::swap(newDecoder_, e.pendingDecoder_);
    std::swap(newSettings_, e.pendingSettings_);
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
  AACPreview* element_;
  std::unique_ptr<AACPreview::Encoder> newEncoder_, retiredEncoder_;
  std::unique_ptr<AACPreview::Decoder> newDecoder_, retiredDecoder_;
  std::unique_ptr<AACPreview::Settings> newSettings_;
};

// Travels between the two sides for the element's whole life, carrying
// retired codec objects to the UI thread, where they are freed.
class DeleteOldEncodersPingPongCommand : public DSPCommand {
 public:
  explicit DeleteOldEncodersPingPongCommand(AACPreview* element) : element_(element) {}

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
  AACPreview* element_;
  std::unique_ptr<AACPreview::Encoder> retiredEncoder_;
  std::unique_ptr<AACPreview::Decoder> retiredDecoder_;
};

int AACPreview::BitrateForIndex(unsigned index) { return kBitrates[std::min(index, 7u)]; }

AACPreview::AACPreview(ElementHost* host, float sampleRate, ChannelConfig config)
    : ElementDispatcher(host, String("AACPreview"), config, 0, 0, sampleRate, 1) {
  const unsigned channels = GetNumChannels();
  const float rate = GetSampleRate();
  crossfade_.reset(new CrossfadeSwitch(channels, unsigned(RoundHalfAway(0.03 * rate)),
                                       unsigned(RoundHalfAway(0.2 * rate)), unsigned(RoundHalfAway(0.05 * rate))));
  crossfade_->SetSwitchCallback([this]() { ApplyCodec(); });
  const unsigned highest = channels <= 1 ? 6u : 7u;
  registerEnumParam(0, String("Bitrate"), value_range<unsigned>(0, highest), kDefaultBitrateIndex, kBitrateLabels,
                    &bitrateValue_, kUICallbackOnly, [this](unsigned v) { OnBitrateUI(v); });

  activeEncoder_.reset(new Encoder);
  activeEncoder_->SetChannelMode(int(channels));
  activeEncoder_->SetBitRate(BitrateForIndex(kDefaultBitrateIndex));
  activeDecoder_.reset(new Decoder);
  const unsigned converterChannels = std::max(channels, 1u);
  down_ = MakeConverter(unsigned(rate), kCodecRate, converterChannels, true);
  up_ = MakeConverter(kCodecRate, unsigned(rate), converterChannels, false);
  SetFixedBlockSize(kBlockFrames);
  fixedBlockLatency_ = GetFixedBlockLatency();
  settings_ = Configure(*activeEncoder_, *activeDecoder_, BitrateForIndex(kDefaultBitrateIndex), rate, channels);

  // Output queue: the pre-fill and the units of several blocks.
  const double n = double(float(kCodecRate) / rate * float(kBlockFrames));
  const double F = kBlockFrames;
  double frames = n > F ? n * (std::ceil(n / F) + 2) : F * (std::ceil(F / n) + 1);
  frames += double(up_->GetMaxCount()) + 2 * F;
  outputQueue_.reset(new DataTail(1, int(frames * converterChannels)));
  ResetOutputQueue();
  if (host) host->Reserve(GetExtraPoolMemorySize());
  finishParamRegistration();
  BuildLatencyList();
  PostCommand(new DeleteOldEncodersPingPongCommand(this));
}

AACPreview::~AACPreview() {
  latencies_.clear();
  crossfade_.reset();
  outputQueue_.reset();
  up_.reset();
  down_.reset();
  pendingSettings_.reset();
  retiredDecoder_.reset();
  pendingDecoder_.reset();
  activeDecoder_.reset();
  retiredEncoder_.reset();
  pendingEncoder_.reset();
  activeEncoder_.reset();
}

bool AACPreview::CodecUsable() const {
  return settings_.channels >= 1 && settings_.channels <= 2 && activeEncoder_->IsOpen() &&
         activeDecoder_->IsDecoding() && settings_.framesPerBlock.value_or(0) > 0;
}

AACPreview::Settings AACPreview::Configure(Encoder& encoder, Decoder& decoder, int bitRate, float rate,
                                           unsigned channels) {
  Settings s;
  s.channels = channels;
  encoder.SetBitRate(bitRate);
  const Encoder::SampleRateRange range = Encoder::GetSampleRateRange(bitRate, encoder.GetChannelMode());
  s.resample = !range.Contains(rate);
  encoder.SetSampleRate(s.resample ? float(kCodecRate) : rate);
  checked_value<int> samples = encoder.ConfigureAndOpen();
  if (!samples && !s.resample) {
    // A rate inside the range that the codec still does not serve.
    s.resample = true;
    encoder.SetSampleRate(float(kCodecRate));
    samples = encoder.ConfigureAndOpen();
  }
  if (!samples || channels == 0 || channels > 2) return s;
  s.framesPerCall = unsigned(*samples) / channels;
  s.framesPerBlock = unsigned(*samples) / channels;
  decoder.EndDecoding();
  decoder.BeginDecodingFrom(encoder.GetHandle());
  decoder.SetDecoderFlag(false);
  Prime(encoder, decoder, s);
  s.encoderDelay = encoder.GetEncoderDelay();
  s.decoderDelay = decoder.GetDecoderDelay();
  return s;
}

void AACPreview::Prime(Encoder& encoder, Decoder& decoder, Settings& s) {
  const unsigned frames = std::max(s.framesPerCall.value_or(0), s.framesPerBlock.value_or(0));
  if (!frames || !encoder.GetMaxOutputBytes()) return;
  std::vector<float> silence(size_t(frames) * s.channels, 0.0f);
  std::vector<uint8_t> bytes(size_t(*encoder.GetMaxOutputBytes()) * s.channels);
  Prime(encoder, decoder, s, silence.data(), unsigned(silence.size()), bytes.data(), unsigned(bytes.size()));
}

void AACPreview::Prime(Encoder& encoder, Decoder& decoder, Settings& s, float* silence, unsigned floats,
                       uint8_t* bytes, unsigned byteCount) {
  const unsigned channels = s.channels;
  const unsigned frames = s.framesPerCall.value_or(0);
  if (!frames || !channels || floats < frames * channels) return;
  std::fill(silence, silence + floats, 0.0f);
  Encoder::EncodeResult r = encoder.Encode(frames * channels, silence, byteCount, bytes);
  if (r.samplesWanted && *r.samplesWanted > 0) s.framesPerCall = unsigned(*r.samplesWanted) / channels;
  unsigned decoded = 0;
  if (r.bytesWritten && *r.bytesWritten > 0) {
    checked_value<unsigned> n =
        decoder.Decode(array_ref<const uint8_t>(bytes, size_t(*r.bytesWritten)), array_ref<float>(silence, floats));
    decoded = n.value_or(0);
  }
  s.primingDelay = frames > decoded ? frames - decoded : 0;
}

void AACPreview::ResetOutputQueue() {
  const unsigned channels = std::max(settings_.channels, 1u);
  outputQueue_->Reset(0.0f);
  outputQueue_->fill = 0;
  outputPrefill_ = 0;
  if (settings_.resample) {
    const double n = double(float(kCodecRate) / GetSampleRate() * float(kBlockFrames));
    const double F = settings_.framesPerBlock.value_or(kBlockFrames);
    unsigned fill = F > n ? unsigned(std::ceil(F / n) * F) : up_->GetMaxCount() * channels;
    fill = std::min(fill, unsigned(outputQueue_->GetTotal()));
    fill -= fill % channels;
    outputQueue_->fill = int(fill);
    outputPrefill_ = fill / channels;
  }
}

unsigned AACPreview::ComputeConfiguredLatency() const {
  const float A = float(fixedBlockLatency_);
  const float E = float(settings_.encoderDelay.value_or(0));
  const float Dd = float(settings_.decoderDelay.value_or(0));
  const float primed = float(settings_.primingDelay);
  if (!settings_.resample) return unsigned(RoundHalfAway(A + Dd + E + primed));
  const float k = GetSampleRate() / float(kCodecRate);
  return unsigned(RoundHalfAway(A + (Dd + E + primed + float(outputPrefill_) + float(down_->GetLatency())) * k +
                                float(up_->GetLatency())));
}

void AACPreview::Reconfigure(unsigned index) {
  activeEncoder_->Close();
  activeDecoder_->EndDecoding();
  down_->Reset();
  up_->Reset();
  activeEncoder_->SetBitRate(BitrateForIndex(index));
  settings_ = Configure(*activeEncoder_, *activeDecoder_, BitrateForIndex(index), GetSampleRate(), GetNumChannels());
  ResetOutputQueue();
}

void AACPreview::BuildLatencyList() {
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

unsigned AACPreview::ComputeLatency(ElementThreadID thread) {
  if (latencies_.empty()) return 0;
  const unsigned index = GetEnumParam(thread, 0);
  return latencies_[std::min<size_t>(index, latencies_.size() - 1)];
}

unsigned AACPreview::ComputeMaxLatency() {
  return latencies_.empty() ? 0u : *std::max_element(latencies_.begin(), latencies_.end());
}

unsigned AACPreview::GetExtraPoolMemorySize() {
  const unsigned c = std::max(GetNumChannels(), 1u);
  const unsigned D = down_ ? std::max(down_->GetMaxCount(), kBlockFrames) : kBlockFrames;
  const unsigned U = up_ ? std::max(up_->GetMaxCount(), kBlockFrames) : kBlockFrames;
  const unsigned B = activeEncoder_ && activeEncoder_->IsOpen() ? activeEncoder_->GetMaxOutputBytes().value_or(0)
                                                                 : 768u * 4u;
  const unsigned F = settings_.framesPerBlock.value_or(kBlockFrames);
  return c * 4096 + B * (c + 1) + 64 + (D * 4 + 8) * c + (D * 4 + 8) * c + c * F * 4 + 8 + (U * 4 + 8) * c +
         8 * (unsigned(sizeof(float*)) * c + 16);
}

void AACPreview::ProcessDSP(unsigned n, float** io) {
  const unsigned channels = GetNumChannels();
  if (channels == 0) return;
  if (!CodecUsable()) {
    for (unsigned c = 0; c < channels; ++c) std::fill(io[c], io[c] + n, 0.0f);
    crossfade_->Process(n, io);
    return;
  }
  PoolScratch scratch(GetHost());
  float** codecInput = io;
  unsigned m = n;
  if (settings_.resample) {
    m = down_->GetCount(0);
    codecInput = scratch.Table(channels, std::max(m, 1u));
    if (!codecInput) return;
    down_->ProcessFloat(io, codecInput);
  }
  const unsigned samples = m * channels;
  float* interleaved = scratch.Floats(std::max(samples, 1u));
  const unsigned outBytes = unsigned(activeEncoder_->GetMaxOutputBytes().value_or(0));
  uint8_t* bytes = static_cast<uint8_t*>(scratch.Take(outBytes + 8));
  const unsigned F = *settings_.framesPerBlock;
  float* decoded = scratch.Floats(F * channels);
  if (!interleaved || !bytes || !decoded) return;
  for (unsigned f = 0; f < m; ++f)
    for (unsigned c = 0; c < channels; ++c)
      interleaved[size_t(f) * channels + c] = std::min(1.0f, std::max(-1.0f, codecInput[c][f]));

  unsigned position = 0;
  while (position < samples) {
    const unsigned perCall = settings_.framesPerCall.value_or(0) * channels;
    if (perCall == 0) break;
    const unsigned take = std::min(samples - position, perCall);
    Encoder::EncodeResult r = activeEncoder_->Encode(take, interleaved + position, outBytes, bytes);
    if (!r.samplesWanted || !r.bytesWritten) break;
    settings_.framesPerCall = unsigned(*r.samplesWanted) / channels;
    if (*r.bytesWritten > 0) {
      checked_value<unsigned> got = activeDecoder_->Decode(
          array_ref<const uint8_t>(bytes, size_t(*r.bytesWritten)), array_ref<float>(decoded, size_t(F) * channels));
      if (got && *got > 0) {
        // Samples beyond the queue's room are dropped rather than written past it.
        const unsigned count = std::min(*got, F) * channels;
        const int room = outputQueue_->GetTotal() - outputQueue_->fill;
        const unsigned keep = std::min(count, unsigned(std::max(room, 0)));
        const float* src = decoded;
        if (keep) outputQueue_->Write(&src, keep, 0);
      }
    }
    position += take;
  }

  const unsigned k = settings_.resample ? up_->GetCount(0) : n;
  float** target = io;
  if (settings_.resample) {
    target = scratch.Table(channels, std::max(k, 1u));
    if (!target) return;
  }
  // A queue that runs short gives silence for the missing frames.
  const unsigned available = unsigned(std::max(outputQueue_->fill, 0)) / channels;
  const unsigned read = std::min(k, available);
  const float* front = outputQueue_->GetChannelPointers(0)[0];
  for (unsigned f = 0; f < read; ++f)
    for (unsigned c = 0; c < channels; ++c) target[c][f] = front[size_t(f) * channels + c];
  for (unsigned c = 0; c < channels; ++c) std::fill(target[c] + read, target[c] + k, 0.0f);
  outputQueue_->Consume(read * channels);
  if (settings_.resample) up_->ProcessFloat(target, io);
  crossfade_->Process(n, io);
}

void AACPreview::ResetDSP() {
  if (CodecUsable()) {
    PoolScratch scratch(GetHost());
    const unsigned outBytes = unsigned(activeEncoder_->GetMaxOutputBytes().value_or(0));
    uint8_t* bytes = static_cast<uint8_t*>(scratch.Take(outBytes + 8));
    const unsigned F = *settings_.framesPerBlock;
    float* decoded = scratch.Floats(F * settings_.channels);
    if (bytes && decoded) {
      // The encoder starts afresh once drained; the decoder is emptied.
      for (int guard = 0; guard < 64; ++guard) {
        checked_value<int> got = activeEncoder_->Flush(outBytes, bytes);
        if (!got || *got <= 0) break;
      }
      activeDecoder_->Flush(array_ref<float>(decoded, size_t(F) * settings_.channels));
    }
  }
  down_->Reset();
  up_->Reset();
  if (CodecUsable()) {
    // The fresh encoder needs its priming again to keep the latency.
    PoolScratch scratch(GetHost());
    const unsigned c = settings_.channels;
    const unsigned F = std::max(*settings_.framesPerBlock, settings_.framesPerCall.value_or(0));
    const unsigned byteCount = unsigned(activeEncoder_->GetMaxOutputBytes().value_or(0)) * c;
    float* silence = scratch.Floats(F * c);
    uint8_t* bytes = static_cast<uint8_t*>(scratch.Take(byteCount + 8));
    if (silence && bytes) {
      const unsigned delay = settings_.primingDelay;
      Prime(*activeEncoder_, *activeDecoder_, settings_, silence, F * c, bytes, byteCount);
      settings_.primingDelay = delay;
    }
  }
  ResetOutputQueue();
  crossfade_->Reset();
}

void AACPreview::ApplyCodec() {
  configuredIndex_ = bitrateValue_;
  if (pendingEncoder_ && pendingDecoder_ && pendingSettings_) {
    activeEncoder_->Close();
    activeDecoder_->EndDecoding();
    retiredEncoder_ = std::move(activeEncoder_);
    activeEncoder_ = std::move(pendingEncoder_);
    retiredDecoder_ = std::move(activeDecoder_);
    activeDecoder_ = std::move(pendingDecoder_);
    settings_ = *pendingSettings_;
  }
  down_->Reset();
  up_->Reset();
  ResetOutputQueue();
  if (ElementHost* host = GetHost()) host->Notify(0);
  crossfade_->MarkChanged();
}

void AACPreview::OnBitrateUI(unsigned value) { PostCommand(new UpdateEncoderBitRateCommand(this, value)); }

}  // namespace DSP
