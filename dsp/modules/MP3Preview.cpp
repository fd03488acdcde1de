/*
 * Passes audio in blocks of 1152 frames through a LAME encoder and decoder. ServeBlock converts to
 * the codec rate where needed, RoundTrip encodes, decodes and appends to the output queue, and
 * ServeBlock then reads a block back out. The queue starts with a stretch of silence to bridge
 * blocks for which the codec returns nothing yet; ComputeConfiguredLatency counts that stretch, so
 * it has to follow ResetOutputQueue. A new bit rate comes in either in place, through Reconfigure,
 * or through MakePair and SwapIn.
 */
#include "dsp/modules/MP3Preview.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace DSP {

namespace {

const unsigned kBitrates[] = {96, 112, 128, 160, 192, 224, 256, 320};
constexpr unsigned kDecoderDelay = 529;

}  // namespace

// MakePair hands this out as a plain CodecPair and SwapIn casts it back, so SwapIn must be given
// pairs of this type.
struct MP3Preview::MP3Pair : CodecPair {
  std::unique_ptr<Encoder> encoder;
  std::unique_ptr<Decoder> decoder;
};

unsigned MP3Preview::BitrateForIndex(unsigned index) { return kBitrates[std::min(index, 7u)]; }

// The negated comparison also sends a NaN rate to the resampler. 44100 and 48000 run directly,
// 96000 and 22050 are converted.
bool MP3Preview::NeedsResampling(float sampleRate) {
  return !(sampleRate <= 48000.0f) || Util::saturatingCast<unsigned>(sampleRate) <= 24000u;
}

MP3Preview::MP3Preview(ElementHost* host, float sampleRate, ChannelConfig config, Util::FolderPath lameFolder)
    : CodecRoundTrip(host, String("MP3Preview"), sampleRate, config, kBlockFrames),
      lameFolder_(std::move(lameFolder)) {
  const unsigned channels = GetNumChannels();
  const unsigned width = std::max(channels, 1u);
  if (passThrough_) {
    FinishSetUp(width);
    return;
  }
  const float rate = GetSampleRate();
  resample_ = NeedsResampling(rate);
  const float lameRate = resample_ ? float(kCodecRate) : rate;
  const unsigned converterRate = Util::saturatingCast<unsigned>(rate);
  // Both converters are made even when resample_ is false, because up_ also sizes the queue and
  // the target table below.
  down_ = MakeConverter(converterRate, kCodecRate, width, true, kBlockFrames);
  up_ = MakeConverter(kCodecRate, converterRate, width, false, kBlockFrames);
  activeEncoder_.reset(new Encoder(int(channels), Util::saturatingCast<int>(lameRate), lameFolder_));
  activeDecoder_.reset(new Decoder(lameFolder_));

  // Output queue: room for the pre-fill and the frames of several blocks.
  const double n = double(float(kCodecRate) / rate * float(kBlockFrames));
  const double r = up_->GetMaxCount();
  // At 22050 Hz n is 2304, so the first branch gives 2304 * 2 * 3 = 13824 frames.
  double capacity = n > kBlockFrames ? n * std::ceil(n / kBlockFrames) * 3
                                     : r * (std::ceil(kBlockFrames / n) + 1) + (channels == 1 ? 6912 : 3456);
  capacity = std::max(capacity, double(r * (std::ceil(kBlockFrames / n) + 1) + 4608 + 4 * kBlockFrames));
  outputQueue_.reset(new DataTail(int(width), Util::saturatingCast<int>(capacity)));

  ConfigurePair(*activeEncoder_, *activeDecoder_, kDefaultBitrateIndex, CapacityFrames(), channels);
  const unsigned inFrames = std::max(CapacityFrames(), kBlockFrames);
  MakeTable(codecInData_, codecIn_, width, inFrames);
  interleaved_.assign(size_t(inFrames) * width, 0.0f);
  // At least two rows even for mono, since Prime decodes into rows 0 and 1.
  MakeTable(decodedData_, decoded_, std::max(width, 2u), kBlockFrames);
  MakeTable(targetData_, target_, width, std::max(up_->GetMaxCount(), kBlockFrames));
  MakeTable(silenceData_, silence_, width, kBlockFrames);
  MakeTable(discardData_, discard_, width, kBlockFrames);
  primeData_.assign(size_t(activeEncoder_->GetInputCapacity().value_or(0)) + 1, 0.0f);
  bytes_.assign(size_t(activeEncoder_->GetOutputBufferSize().value_or(0)) + 1, 0);
  Prime();
  FinishSetUp(width);
}

// Leaving this to the base destructor would be too late, as this class's members are gone by then.
MP3Preview::~MP3Preview() {
  // The worker stops first: everything below is its state.
  StopWorker();
  activeDecoder_.reset();
  activeEncoder_.reset();
}

std::unique_ptr<CodecRoundTrip::CodecPair> MP3Preview::MakePair(unsigned index) {
  const unsigned channels = GetNumChannels();
  const float rate = resample_ ? float(kCodecRate) : GetSampleRate();
  std::unique_ptr<MP3Pair> pair(new MP3Pair);
  pair->encoder.reset(new Encoder(int(channels), int(rate), lameFolder_));
  pair->decoder.reset(new Decoder(lameFolder_));
  ConfigurePair(*pair->encoder, *pair->decoder, index, CapacityFrames(), channels);
  return pair;
}

// Below 44100 Hz the down converter yields more frames than it takes, about 2304 for 1152 at 22050
// Hz, and the encoder has to accept them in one call.
unsigned MP3Preview::CapacityFrames() const {
  return resample_ ? std::max(kBlockFrames, down_->GetMaxCount()) : kBlockFrames;
}

// The order matters to LAME: settings go in after Initialize and take effect with InitParams. The
// input capacity counts samples, not frames, so 1152 stereo frames need 2304. VBR mode 0 is a
// constant bit rate.
void MP3Preview::ConfigurePair(Encoder& encoder, Decoder& decoder, unsigned index, unsigned capacityFrames,
                               unsigned channels) {
  encoder.SetInputCapacity(capacityFrames * channels);
  encoder.Initialize();
  encoder.SetVBRMode(0);
  encoder.SetBitrate(BitrateForIndex(index));
  encoder.InitParams();
  decoder.BeginDecoding();
}

// Fills the encoder with one capacity of silence, which is the M that ComputeConfiguredLatency
// adds. Whatever decodes from it stays in the scratch rows and does not reach the queue.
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
    prefill = Util::saturatingCast<unsigned>(double(up_->GetMaxCount()) * std::ceil(kBlockFrames / n) +
                                             (channels == 1 ? 4608 : 0));
  else
    prefill = channels == 1 ? 3456u : 1152u;
  // The clamped value is what gets stored, so the latency counts the silence really queued. At
  // 44100 Hz that is normally 1152 frames in stereo and 3456 in mono.
  prefill = std::min(prefill, unsigned(outputQueue_->capacity));
  outputQueue_->fill = int(prefill);
  outputPrefill_ = prefill;
}

// M, D, P and the decoder delay are in codec frames, so k turns them into host frames; A and the
// up converter's latency are added unscaled. Example without resampling: M 1152, D 1728, P 1152
// and A 0 give 1152 + 529 + 1728 + 1152 = 4561.
unsigned MP3Preview::ComputeConfiguredLatency() const {
  const Encoder& e = *activeEncoder_;
  const float D = float(e.GetEncoderDelay().value_or(0) + e.GetFrameSize().value_or(0));
  const float P = float(outputPrefill_);
  // The encoder's capacity in frames: it holds that much input ahead.
  const unsigned channels = std::max(GetNumChannels(), 1u);
  const float M = float(e.GetInputCapacity().value_or(0) / channels);
  const float A = float(fixedBlockLatency_);
  if (!resample_) return Util::saturatingCast<unsigned>(std::ceil(M + A + kDecoderDelay + D + P));
  const float k = GetSampleRate() / float(kCodecRate);
  return Util::saturatingCast<unsigned>(std::ceil(std::trunc(M * k) + A + (kDecoderDelay + D + P) * k +
                                                  float(down_->GetLatency()) * k + float(up_->GetLatency())));
}

// The codecs are closed before they are set up again, and the converters are reset so that no
// earlier audio carries over. ResetOutputQueue also renews the pre-fill that the latency uses.
void MP3Preview::Reconfigure(unsigned index) {
  activeEncoder_->Release();
  activeDecoder_->EndDecoding();
  down_->Reset();
  up_->Reset();
  ConfigurePair(*activeEncoder_, *activeDecoder_, index, CapacityFrames(), GetNumChannels());
  Prime();
  ResetOutputQueue();
}

void MP3Preview::RoundTrip(float* interleaved, unsigned frames) {
  const unsigned channels = GetNumChannels();
  Encoder& encoder = *activeEncoder_;
  Decoder& decoder = *activeDecoder_;
  const unsigned samples = frames * channels;
  // Because of the argument order a NaN sample becomes -1 instead of reaching the encoder.
  for (unsigned i = 0; i < samples; ++i) interleaved[i] = std::min(1.0f, std::max(-1.0f, interleaved[i]));
  const unsigned bytes = std::min<unsigned>(encoder.GetOutputBufferSize().value_or(0), unsigned(bytes_.size()));
  if (bytes == 0) return;
  const int32_t n =
      encoder.Encode(array_ref<const float>(interleaved, samples), array_ref<uint8_t>(bytes_.data(), bytes));
  // Zero bytes means the encoder is still gathering a frame; the pre-fill bridges such blocks.
  if (n <= 0) return;
  array_ref<const uint8_t> input(bytes_.data(), size_t(n));
  for (;;) {
    // Through 16-bit samples: what the codec puts past full scale comes back
    // clipped, as the library can decode no other way.
    checked_value<int> got = decoder.Decode(input, channels, kBlockFrames, decoded_.data());
    // The bytes go in once; later calls with empty input fetch further frames until none is left.
    input = array_ref<const uint8_t>();
    if (!got || *got <= 0) break;
    // Frames beyond the queue's room are dropped rather than written past it.
    const int room = outputQueue_->GetTotal() - outputQueue_->fill;
    // With 1152 frames decoded and room for 500, 652 are dropped, yet the loop goes on so that the
    // decoder is emptied.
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
  const std::vector<unsigned>& latencies = GetLatencyList();
  const unsigned index = std::min<unsigned>(workerIndex_, unsigned(latencies.size()) - 1);
  const unsigned latency = latencies.empty() ? 0u : latencies[index] - handoffLatency_;
  // A latency of 4561 takes four blocks, 4608 frames.
  for (unsigned offset = 0; offset < latency; offset += kBlockFrames) ServeBlock(nullptr, nullptr);
}

// The retired codecs end up in the pair and go when its owner drops it. Priming and the queue are
// left to RestartOutput.
void MP3Preview::SwapIn(CodecPair& base) {
  MP3Pair& pair = static_cast<MP3Pair&>(base);
  if (!pair.encoder || !pair.decoder) return;
  activeEncoder_->Release();
  activeDecoder_->EndDecoding();
  std::swap(activeEncoder_, pair.encoder);
  std::swap(activeDecoder_, pair.decoder);
}

void MP3Preview::RestartOutput() {
  Prime();
  ResetOutputQueue();
}

}  // namespace DSP
