/*
 * Sends audio through an AAC encode and decode in blocks of kBlockFrames, converting the sample
 * rate on both sides when the codec cannot run at the host's rate. The framing is first worked out
 * from constants, so latency and queue sizes are known early; EnsureOpen opens and primes the pair
 * at its first block. ServeBlock then clips, interleaves, encodes and decodes, and takes its
 * output from outputQueue_, which evens out the differing unit sizes. A new bit rate arrives
 * either through Reconfigure or through MakePair and SwapIn, and both clear activeOpened_ so that
 * the next block opens the pair.
 */
#include "dsp/modules/AACPreview.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace DSP {

namespace {

const int kBitrates[] = {96000, 112000, 128000, 160000, 192000, 224000, 256000, 320000};

// Shared by all instances in the process and raised in EnsureOpen, which several workers may run
// at once, so it has to be atomic.
std::atomic<unsigned> framingMismatches{0};

// Compares every field of Settings; a field added there must be added here too, or a difference in
// it goes uncounted.
bool sameFraming(const AACPreview::Settings& a, const AACPreview::Settings& b) {
  return a.resample == b.resample && a.framesPerCall == b.framesPerCall && a.framesPerBlock == b.framesPerBlock &&
         a.encoderDelay == b.encoderDelay && a.decoderDelay == b.decoderDelay && a.primingDelay == b.primingDelay &&
         a.channels == b.channels;
}

}  // namespace

// A pair for a new bit rate, opened by the worker when it first serves.
struct AACPreview::AACPair : CodecPair {
  std::unique_ptr<Encoder> encoder;
  std::unique_ptr<Decoder> decoder;
  Settings settings;
  // Travels with the pair because EnsureOpen configures the encoder long after MakePair has
  // returned.
  int bitRate = 0;
};

unsigned AACPreview::GetFramingMismatches() { return framingMismatches.load(); }

AACPreview::Settings AACPreview::NominalSettings(int bitRate, float rate, unsigned channels) {
  Settings s;
  s.channels = channels;
  const int mode = channels == 1 ? 1 : 2;
  const Encoder::SampleRateRange range = Encoder::GetSampleRateRange(bitRate, mode);
  // As Configure decides: a rate outside the range, or one the codec does
  // not take, goes through the codec's own rate.
  s.resample = !range.Contains(rate) || !Encoder::SupportsSampleRate(rate);
  // Channel counts other than 1 and 2, and rates the codec refuses, leave the framing unset.
  // EnsureOpen takes an unset framesPerBlock to mean that the pair cannot be opened.
  if (channels == 0 || channels > 2 || !Encoder::SupportsSampleRate(s.resample ? float(kCodecRate) : rate)) return s;
  s.framesPerCall = unsigned(Encoder::kFrameLength);
  s.framesPerBlock = unsigned(Encoder::kFrameLength);
  s.encoderDelay = Encoder::kEncoderDelay;
  // The decoder adds no delay; priming holds the first frame back.
  s.decoderDelay = 0;
  // The same figure Prime measures when one frame of silence goes in and nothing comes out: the
  // whole frame is still held.
  s.primingDelay = unsigned(Encoder::kFrameLength);
  return s;
}

AACPreview::Settings AACPreview::MeasuredSettings(int bitRate, float rate, unsigned channels) {
  Encoder encoder;
  // Configure asks the encoder for its channel mode to find the rate range, so the mode must be
  // set before the call.
  encoder.SetChannelMode(int(channels));
  Decoder decoder;
  return Configure(encoder, decoder, bitRate, rate, channels);
}

bool AACPreview::EnsureOpen() {
  if (activeOpened_) return CodecUsable();
  // Set before the attempt, so a pair that fails to open is not tried again at every block. It
  // stays closed until Reconfigure or SwapIn clears the flag.
  activeOpened_ = true;
  if (!settings_.framesPerBlock) return false;
  const Settings nominal = settings_;
  const Settings opened =
      Configure(*activeEncoder_, *activeDecoder_, activeBitRate_, GetSampleRate(), GetNumChannels());
  if (!sameFraming(opened, nominal)) ++framingMismatches;
  // The latency was reported from the nominal framing: keep it.
  settings_.framesPerCall = opened.framesPerCall;
  return CodecUsable();
}

// An index past the end takes the last entry, so 9 gives 320000. The 7 has to follow the length of
// the table.
int AACPreview::BitrateForIndex(unsigned index) { return kBitrates[std::min(index, 7u)]; }

AACPreview::AACPreview(ElementHost* host, float sampleRate, ChannelConfig config)
    : CodecRoundTrip(host, String("AACPreview"), sampleRate, config, kBlockFrames) {
  const unsigned channels = GetNumChannels();
  // With pass-through no encoder, decoder or converter is made, and settings_ keeps its default of
  // 0 channels.
  if (passThrough_) {
    FinishSetUp(std::max(channels, 1u));
    return;
  }
  const float rate = GetSampleRate();
  activeEncoder_.reset(new Encoder);
  activeEncoder_->SetChannelMode(int(channels));
  activeEncoder_->SetBitRate(BitrateForIndex(kDefaultBitrateIndex));
  activeDecoder_.reset(new Decoder);
  const unsigned converterChannels = std::max(channels, 1u);
  const unsigned converterRate = Util::saturatingCast<unsigned>(rate);
  // Both converters are made even if the first bit rate needs no resampling: the permitted rate
  // range depends on the bit rate, so a later pair may need them.
  down_ = MakeConverter(converterRate, kCodecRate, converterChannels, true, kBlockFrames);
  up_ = MakeConverter(kCodecRate, converterRate, converterChannels, false, kBlockFrames);
  activeBitRate_ = BitrateForIndex(kDefaultBitrateIndex);
  settings_ = NominalSettings(activeBitRate_, rate, channels);

  // Output queue: the pre-fill and the units of several blocks.
  const double n = double(float(kCodecRate) / rate * float(kBlockFrames));
  const double F = kBlockFrames;
  // n is one block counted in codec-rate frames. At 96 kHz n is 512, giving 1024 * (2 + 1) = 3072
  // frames; at 44.1 kHz n is about 1114.6, giving n * (2 + 2), about 4458. The next line adds room
  // for one converter request and two more blocks.
  double frames = n > F ? n * (std::ceil(n / F) + 2) : F * (std::ceil(F / n) + 1);
  frames += double(up_->GetMaxCount()) + 2 * F;
  outputQueue_.reset(new DataTail(1, Util::saturatingCast<int>(frames * converterChannels)));
  ResetOutputQueue();

  // Worker scratch: every pair has the same channels, so the same sizes.
  const unsigned w = converterChannels;
  // Falls back to the block size when the framing is unset, so the buffers have a usable size even
  // for a pair that cannot open.
  const unsigned unit = std::max(settings_.framesPerBlock.value_or(kBlockFrames), kBlockFrames);
  const unsigned inFrames = std::max(down_->GetMaxCount(), kBlockFrames);
  MakeTable(codecInData_, codecIn_, w, inFrames);
  interleaved_.assign(size_t(inFrames) * w, 0.0f);
  decoded_.assign(size_t(2 * unit) * w, 0.0f);
  MakeTable(targetData_, target_, w, std::max(up_->GetMaxCount(), kBlockFrames));
  MakeTable(silenceData_, silence_, w, kBlockFrames);
  MakeTable(discardData_, discard_, w, kBlockFrames);
  // The encoder is not open yet, so the bound comes from its channel mode. ServeBlock later passes
  // the smaller of this size and the opened encoder's own limit.
  const unsigned maxBytes = unsigned(Encoder::MaxOutputBytesFor(activeEncoder_->GetChannelMode()));
  bytes_.assign(size_t(maxBytes) + 8, 0);
  primeData_.assign(size_t(2 * unit) * w, 0.0f);
  primeBytes_.assign(size_t(maxBytes) * w + 8, 0);
  FinishSetUp(w);
}

AACPreview::~AACPreview() {
  // The worker stops first: everything below is its state.
  StopWorker();
  activeDecoder_.reset();
  activeEncoder_.reset();
}

// Builds and describes a pair without opening it or touching the active one. The channel count is
// the same as the active pair's, which lets the scratch buffers serve both.
std::unique_ptr<CodecRoundTrip::CodecPair> AACPreview::MakePair(unsigned index) {
  const unsigned channels = GetNumChannels();
  std::unique_ptr<AACPair> pair(new AACPair);
  pair->encoder.reset(new Encoder);
  pair->encoder->SetChannelMode(int(channels));
  pair->encoder->SetBitRate(BitrateForIndex(index));
  pair->decoder.reset(new Decoder);
  pair->bitRate = BitrateForIndex(index);
  pair->settings = NominalSettings(pair->bitRate, GetSampleRate(), channels);
  return pair;
}

bool AACPreview::CodecUsable() const {
  // The channel test comes first: in pass-through it is 0, which stops the evaluation before the
  // null encoder and decoder are reached.
  return settings_.channels >= 1 && settings_.channels <= 2 && activeEncoder_->IsOpen() &&
         activeDecoder_->IsDecoding() && settings_.framesPerBlock.value_or(0) > 0;
}

AACPreview::Settings AACPreview::Configure(Encoder& encoder, Decoder& decoder, int bitRate, float rate,
                                           unsigned channels) {
  // The framing stays unset until the encoder has opened, so an early return tells the caller that
  // the pair cannot serve.
  Settings s;
  s.channels = channels;
  encoder.SetBitRate(bitRate);
  const Encoder::SampleRateRange range = Encoder::GetSampleRateRange(bitRate, encoder.GetChannelMode());
  s.resample = !range.Contains(rate);
  encoder.SetSampleRate(s.resample ? float(kCodecRate) : rate);
  // The result counts samples over all channels, hence the division below: 2048 samples in stereo
  // are 1024 frames.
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
  // Priming comes after BeginDecodingFrom because it already sends the first encoded bytes, if
  // there are any, through the decoder.
  Prime(encoder, decoder, s);
  s.encoderDelay = encoder.GetEncoderDelay();
  s.decoderDelay = decoder.GetDecoderDelay();
  return s;
}

// Allocates its own buffers, for use when a pair is opened. RestartCodec calls the other overload
// with buffers made at set-up.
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
  // Taken before the encoder's answer changes framesPerCall, since the delay below must be counted
  // from the frames really sent in.
  const unsigned frames = s.framesPerCall.value_or(0);
  if (!frames || !channels || floats < frames * channels) return;
  std::fill(silence, silence + floats, 0.0f);
  Encoder::EncodeResult r = encoder.Encode(frames * channels, silence, byteCount, bytes);
  if (r.samplesWanted && *r.samplesWanted > 0) s.framesPerCall = unsigned(*r.samplesWanted) / channels;
  unsigned decoded = 0;
  if (r.bytesWritten && *r.bytesWritten > 0) {
    // The silence buffer is reused for the decoded output, as the encoder has finished reading it.
    // These frames are not queued; only their number matters.
    checked_value<unsigned> n =
        decoder.Decode(array_ref<const uint8_t>(bytes, size_t(*r.bytesWritten)), array_ref<float>(silence, floats));
    decoded = n.value_or(0);
  }
  // With 1024 frames in, no output gives a delay of 1024 and a full unit gives 0. More output than
  // input also gives 0 instead of wrapping around.
  s.primingDelay = frames > decoded ? frames - decoded : 0;
}

void AACPreview::ResetOutputQueue() {
  const unsigned channels = std::max(settings_.channels, 1u);
  outputQueue_->Reset(0.0f);
  outputQueue_->fill = 0;
  outputPrefill_ = 0;
  // Without resampling the queue starts empty. With it, a pre-fill covers blocks in which the
  // decoder delivers fewer frames than the upward converter asks for, and outputPrefill_ carries
  // its length into the latency.
  if (settings_.resample) {
    const double n = double(float(kCodecRate) / GetSampleRate() * float(kBlockFrames));
    const double F = settings_.framesPerBlock.value_or(kBlockFrames);
    unsigned fill = F > n ? Util::saturatingCast<unsigned>(std::ceil(F / n) * F) : up_->GetMaxCount() * channels;
    fill = std::min(fill, unsigned(outputQueue_->GetTotal()));
    // The queue holds interleaved samples, so the fill is cut to whole frames; a remainder would
    // shift the channels against each other.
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
  if (!settings_.resample) return Util::saturatingRound<unsigned>(double(A + Dd + E + primed));
  // The delays inside the codec and the pre-fill are counted at the codec's rate and must be
  // scaled to the host's: at 96 kHz k is 2, so 1024 primed frames count as 2048. The block latency
  // and the upward converter's latency are added unscaled.
  const float k = GetSampleRate() / float(kCodecRate);
  return Util::saturatingRound<unsigned>(
      double(A + (Dd + E + primed + float(outputPrefill_) + float(down_->GetLatency())) * k + float(up_->GetLatency())));
}

void AACPreview::Reconfigure(unsigned index) {
  activeEncoder_->Close();
  activeDecoder_->EndDecoding();
  down_->Reset();
  up_->Reset();
  activeEncoder_->SetBitRate(BitrateForIndex(index));
  activeBitRate_ = BitrateForIndex(index);
  activeOpened_ = false;
  // Must precede ResetOutputQueue, which reads the new resample flag and block size to choose the
  // pre-fill.
  settings_ = NominalSettings(activeBitRate_, GetSampleRate(), GetNumChannels());
  ResetOutputQueue();
}

void AACPreview::ServeBlock(float* const* in, float* const* out) {
  const unsigned channels = GetNumChannels();
  // A missing input is served as silence and a missing output is thrown away, so the codec and the
  // queue still advance by one block.
  if (!in) in = silence_.data();
  if (!out) out = discard_.data();
  if (!EnsureOpen()) {
    for (unsigned c = 0; c < channels; ++c) std::fill(out[c], out[c] + kBlockFrames, 0.0f);
    return;
  }
  const float* const* codecInput = in;
  unsigned m = kBlockFrames;
  if (settings_.resample) {
    // Limited to what the interleaving buffer holds, so the loops below stay inside it.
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
  // The codec gets samples within -1 to 1. The bounds are applied before encoding, so louder input
  // is clipped, not scaled.
  for (unsigned f = 0; f < m; ++f)
    for (unsigned c = 0; c < channels; ++c)
      interleaved[size_t(f) * channels + c] = std::min(1.0f, std::max(-1.0f, codecInput[c][f]));

  unsigned position = 0;
  while (position < samples) {
    const unsigned perCall = settings_.framesPerCall.value_or(0) * channels;
    // With a size of 0 the position would not advance and the loop would not end.
    if (perCall == 0) break;
    // For 1115 stereo frames and calls of 1024, the first call takes 2048 samples and the second
    // the remaining 182, if the encoder still asks for 1024. The size is read again each time
    // because the encoder may then want only the rest of its frame.
    const unsigned take = std::min(samples - position, perCall);
    Encoder::EncodeResult r = activeEncoder_->Encode(take, interleaved + position, outBytes, bytes);
    if (!r.samplesWanted || !r.bytesWritten) break;
    settings_.framesPerCall = unsigned(*r.samplesWanted) / channels;
    // No bytes means the encoder is still gathering a frame; the input counts as consumed all the
    // same.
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

  // The number of frames to hand over: what the upward converter takes for this block, or a plain
  // block written straight to the output.
  const unsigned k = settings_.resample ? up_->GetCount(0) : kBlockFrames;
  float* const* target = settings_.resample ? target_.data() : out;
  // A queue that runs short gives silence for the missing frames.
  const unsigned available = unsigned(std::max(outputQueue_->fill, 0)) / channels;
  const unsigned read = std::min(k, available);
  const float* front = outputQueue_->GetChannelPointers(0)[0];
  for (unsigned f = 0; f < read; ++f)
    for (unsigned c = 0; c < channels; ++c) target[c][f] = front[size_t(f) * channels + c];
  for (unsigned c = 0; c < channels; ++c) std::fill(target[c] + read, target[c] + k, 0.0f);
  // Consumes only what was really read, so a shortage leaves the fill at or above zero.
  outputQueue_->Consume(read * channels);
  if (settings_.resample) up_->ProcessFloat(target, out);
}

void AACPreview::RestartCodec() {
  // A pair that has not been opened yet skips both this step and the priming; EnsureOpen primes it
  // when it first serves.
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
    // Prime overwrites primingDelay with a new measurement, but the reported latency was built on
    // the old value, so that one is put back.
    const unsigned delay = settings_.primingDelay;
    Prime(*activeEncoder_, *activeDecoder_, settings_, primeData_.data(), floats, primeBytes_.data(), byteCount);
    settings_.primingDelay = delay;
  }
  ResetOutputQueue();
}

void AACPreview::SwapIn(CodecPair& base) {
  // The cast relies on the pair having come from MakePair.
  AACPair& pair = static_cast<AACPair&>(base);
  if (!pair.encoder || !pair.decoder) return;
  activeEncoder_->Close();
  activeDecoder_->EndDecoding();
  // The old encoder and decoder, already closed, go into the caller's pair and are freed with it.
  std::swap(activeEncoder_, pair.encoder);
  std::swap(activeDecoder_, pair.decoder);
  // Replaces the settings but not the queue or its pre-fill; RestartOutput sets those from the
  // values stored here.
  settings_ = pair.settings;
  activeBitRate_ = pair.bitRate;
  activeOpened_ = false;
}

}  // namespace DSP
