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

// A table of `channels` pointers into `data`, `frames` floats apart.
void MakeTable(std::vector<float>& data, std::vector<float*>& table, unsigned channels, unsigned frames) {
  data.assign(size_t(channels) * frames, 0.0f);
  table.resize(channels);
  for (unsigned c = 0; c < channels; ++c) table[c] = data.data() + size_t(c) * frames;
}

std::unique_ptr<TsResampler::TsResamplerImpl> MakeConverter(unsigned in, unsigned out, unsigned channels,
                                                            bool fixedInput) {
  const TsResampler::FilterParams params = TsResampler::ComputeFilterParams(0.7f);
  return std::unique_ptr<TsResampler::TsResamplerImpl>(
      new TsResampler::TsResamplerImpl(0, in, out, channels, fixedInput, AACPreview::kBlockFrames, params));
}

}  // namespace

struct AACPreview::CodecPair {
  std::unique_ptr<Encoder> encoder;
  std::unique_ptr<Decoder> decoder;
  Settings settings;
};

// Carries a new primed encoder pair and its settings to the processing side;
// the pending pair it displaces comes back to be freed here.
class UpdateEncoderBitRateCommand : public SetParamWithoutCallbacksCommand<unsigned int> {
 public:
  UpdateEncoderBitRateCommand(AACPreview* element, unsigned value)
      : SetParamWithoutCallbacksCommand<unsigned int>(element, 0, value), element_(element) {
    const unsigned channels = element->GetNumChannels();
    pair_.reset(new AACPreview::CodecPair);
    pair_->encoder.reset(new AACPreview::Encoder);
    pair_->encoder->SetChannelMode(int(channels));
    pair_->encoder->SetBitRate(AACPreview::BitrateForIndex(value));
    pair_->decoder.reset(new AACPreview::Decoder);
    pair_->settings = AACPreview::Configure(*pair_->encoder, *pair_->decoder, AACPreview::BitrateForIndex(value),
                                            element->GetSampleRate(), channels);
  }

  bool ExecuteDSP() override {
    AACPreview& e = *element_;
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
  AACPreview* element_;
  std::unique_ptr<AACPreview::CodecPair> pair_;
};

int AACPreview::BitrateForIndex(unsigned index) { return kBitrates[std::min(index, 7u)]; }

AACPreview::AACPreview(ElementHost* host, float sampleRate, ChannelConfig config)
    : ElementDispatcher(host, String("AACPreview"), config, 0, 0, sampleRate, 1) {
  const unsigned channels = GetNumChannels();
  const float rate = GetSampleRate();
  const unsigned handoffBlocks = CodecHandoff::HandoffBlocksFor(GetMaxBlockSize(), kBlockFrames);
  handoffLatency_ = handoffBlocks * kBlockFrames;
  // The hold covers the hand-off too, so that the new codec is heard only after the fade-in.
  crossfade_.reset(new CrossfadeSwitch(channels, unsigned(RoundHalfAway(0.03 * rate)),
                                       unsigned(RoundHalfAway(0.2 * rate)) + handoffLatency_,
                                       unsigned(RoundHalfAway(0.05 * rate))));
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

  // Worker scratch: every pair has the same channels, so the same sizes.
  const unsigned w = converterChannels;
  const unsigned unit = std::max(settings_.framesPerBlock.value_or(kBlockFrames), kBlockFrames);
  const unsigned inFrames = std::max(down_->GetMaxCount(), kBlockFrames);
  MakeTable(codecInData_, codecIn_, w, inFrames);
  interleaved_.assign(size_t(inFrames) * w, 0.0f);
  decoded_.assign(size_t(2 * unit) * w, 0.0f);
  MakeTable(targetData_, target_, w, std::max(up_->GetMaxCount(), kBlockFrames));
  MakeTable(silenceData_, silence_, w, kBlockFrames);
  MakeTable(discardData_, discard_, w, kBlockFrames);
  const unsigned maxBytes = unsigned(activeEncoder_->GetMaxOutputBytes().value_or(768 * 4));
  bytes_.assign(size_t(maxBytes) + 8, 0);
  primeData_.assign(size_t(2 * unit) * w, 0.0f);
  primeBytes_.assign(size_t(maxBytes) * w + 8, 0);
  handoff_.reset(new CodecHandoff(
      w, kBlockFrames, handoffBlocks, [this](uint32_t f, uint32_t a, void* p) { ServeControl(f, a, p); },
      [this](float* const* in, float* const* out) { ServeBlock(in, out); },
      [](void* p) { delete static_cast<CodecPair*>(p); }));

  finishParamRegistration();
  BuildLatencyList();
  // The restart of the first reset runs here, so the worker starts idle.
  handoff_->ServePending();
  handoff_->Start();
}

AACPreview::~AACPreview() {
  // The worker stops first: everything below is its state.
  handoff_.reset();
  latencies_.clear();
  crossfade_.reset();
  outputQueue_.reset();
  up_.reset();
  down_.reset();
  pending_.reset();
  activeDecoder_.reset();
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
    latencies_.push_back(ComputeConfiguredLatency() + handoffLatency_);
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

void AACPreview::ServeBlock(float* const* in, float* const* out) {
  const unsigned channels = GetNumChannels();
  if (!in) in = silence_.data();
  if (!out) out = discard_.data();
  if (!CodecUsable()) {
    for (unsigned c = 0; c < channels; ++c) std::fill(out[c], out[c] + kBlockFrames, 0.0f);
    return;
  }
  const float* const* codecInput = in;
  unsigned m = kBlockFrames;
  if (settings_.resample) {
    m = std::min<unsigned>(down_->GetCount(0), unsigned(interleaved_.size()) / channels);
    down_->ProcessFloat(in, codecIn_.data());
    codecInput = codecIn_.data();
  }
  const unsigned samples = m * channels;
  float* interleaved = interleaved_.data();
  const unsigned outBytes =
      std::min<unsigned>(unsigned(activeEncoder_->GetMaxOutputBytes().value_or(0)), unsigned(bytes_.size()));
  uint8_t* bytes = bytes_.data();
  const unsigned F = std::min<unsigned>(*settings_.framesPerBlock, unsigned(decoded_.size()) / channels);
  float* decoded = decoded_.data();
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

  const unsigned k = settings_.resample ? up_->GetCount(0) : kBlockFrames;
  float* const* target = settings_.resample ? target_.data() : out;
  // A queue that runs short gives silence for the missing frames.
  const unsigned available = unsigned(std::max(outputQueue_->fill, 0)) / channels;
  const unsigned read = std::min(k, available);
  const float* front = outputQueue_->GetChannelPointers(0)[0];
  for (unsigned f = 0; f < read; ++f)
    for (unsigned c = 0; c < channels; ++c) target[c][f] = front[size_t(f) * channels + c];
  for (unsigned c = 0; c < channels; ++c) std::fill(target[c] + read, target[c] + k, 0.0f);
  outputQueue_->Consume(read * channels);
  if (settings_.resample) up_->ProcessFloat(target, out);
}

void AACPreview::RestartCodec() {
  if (CodecUsable()) {
    const unsigned outBytes =
        std::min<unsigned>(unsigned(activeEncoder_->GetMaxOutputBytes().value_or(0)), unsigned(bytes_.size()));
    const unsigned F = std::min<unsigned>(*settings_.framesPerBlock, unsigned(decoded_.size()) / settings_.channels);
    // The encoder starts afresh once drained; the decoder is emptied.
    for (int guard = 0; guard < 64; ++guard) {
      checked_value<int> got = activeEncoder_->Flush(outBytes, bytes_.data());
      if (!got || *got <= 0) break;
    }
    activeDecoder_->Flush(array_ref<float>(decoded_.data(), size_t(F) * settings_.channels));
  }
  down_->Reset();
  up_->Reset();
  if (CodecUsable()) {
    // The fresh encoder needs its priming again to keep the latency.
    const unsigned c = settings_.channels;
    const unsigned F = std::max(*settings_.framesPerBlock, settings_.framesPerCall.value_or(0));
    const unsigned floats = std::min<unsigned>(F * c, unsigned(primeData_.size()));
    const unsigned byteCount = std::min<unsigned>(unsigned(activeEncoder_->GetMaxOutputBytes().value_or(0)) * c,
                                                  unsigned(primeBytes_.size()));
    const unsigned delay = settings_.primingDelay;
    Prime(*activeEncoder_, *activeDecoder_, settings_, primeData_.data(), floats, primeBytes_.data(), byteCount);
    settings_.primingDelay = delay;
  }
  ResetOutputQueue();
}

void AACPreview::ServeControl(uint32_t flags, uint32_t /*arg*/, void* payload) {
  std::unique_ptr<CodecPair> pair(static_cast<CodecPair*>(payload));
  if (flags & kApply) {
    if (pair && pair->encoder && pair->decoder) {
      activeEncoder_->Close();
      activeDecoder_->EndDecoding();
      std::swap(activeEncoder_, pair->encoder);
      std::swap(activeDecoder_, pair->decoder);
      settings_ = pair->settings;
    }
    down_->Reset();
    up_->Reset();
    ResetOutputQueue();
  }
  if (flags & CodecHandoff::kRestart) RestartCodec();
  // The displaced pair is freed here, on the worker.
}

void AACPreview::ProcessDSP(unsigned n, float** io) {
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

void AACPreview::ResetDSP() {
  handoff_->Restart();
  crossfade_->Reset();
}

void AACPreview::ApplyCodec() {
  configuredIndex_ = bitrateValue_;
  if (handoff_->Request(kApply, bitrateValue_, pending_.get()))
    pending_.release();
  else
    crossfade_->Trigger();  // an earlier pair is still on its way: try again
  if (ElementHost* host = GetHost()) host->Notify(0);
  crossfade_->MarkChanged();
}

void AACPreview::OnBitrateUI(unsigned value) { PostCommand(new UpdateEncoderBitRateCommand(this, value)); }

}  // namespace DSP
