#include "TsAudio/Audio/Encode/AAC/EncoderMP4AAC.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

namespace AACEncoder {

namespace {
// Largest access unit of AAC: 6144 bits per channel.
constexpr int kMaxUnitBytesPerChannel = 768;
constexpr int kLowestRate = 8000;
constexpr int kHighestRate = 96000;
std::atomic<unsigned> openCount{0};
}  // namespace

struct EncoderMP4AAC::State {
  AVCodecContext* context = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  AccessUnitInfo info;
  bool haveInfo = false;
  checked_value<int> bitRate;
  int channelMode = 2;
  checked_value<float> sampleRate;
  checked_value<int> maxOutputBytes;
  int buffered = 0;  // frames waiting in `frame`
  int64_t nextPts = 0;
  int64_t unitStart = 0;  // where a unit without a time of its own starts
  bool draining = false;
  bool held = false;  // `packet` holds a unit that did not fit the last output

  int Channels() const { return channelMode == 1 ? 1 : 2; }

  void Free() {
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
    haveInfo = false;
    info.unitCount = 0;
    maxOutputBytes.reset();
    buffered = 0;
    nextPts = 0;
    unitStart = 0;
    draining = false;
    held = false;
  }

  bool Open() {
    const AVCodec* codec = avcodec_find_encoder_by_name("aac");
    if (!codec) return false;
    context = avcodec_alloc_context3(codec);
    frame = av_frame_alloc();
    packet = av_packet_alloc();
    if (!context || !frame || !packet) return false;
    ++openCount;
    context->sample_fmt = AV_SAMPLE_FMT_FLTP;
    context->sample_rate = int(*sampleRate);
    context->bit_rate = *bitRate;
    context->profile = FF_PROFILE_AAC_LOW;
    context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    context->time_base = AVRational{1, context->sample_rate > 0 ? context->sample_rate : 1};
    av_channel_layout_default(&context->ch_layout, Channels());
    if (avcodec_open2(context, codec, nullptr) < 0 || context->frame_size <= 0) return false;
    unitStart = -int64_t(context->initial_padding);
    frame->format = AV_SAMPLE_FMT_FLTP;
    frame->nb_samples = context->frame_size;
    frame->sample_rate = context->sample_rate;
    if (av_channel_layout_copy(&frame->ch_layout, &context->ch_layout) < 0) return false;
    if (av_frame_get_buffer(frame, 0) < 0) return false;
    return true;
  }

  // Moves every finished unit into output behind `written`; false on a codec error.
  bool Collect(unsigned capacity, uint8_t* output, unsigned& written, bool one) {
    for (;;) {
      if (!held) {
        const int r = avcodec_receive_packet(context, packet);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
        if (r < 0) return false;
        held = true;
      }
      if (info.unitCount >= AccessUnitInfo::kMaxUnits || written + unsigned(packet->size) > capacity) return true;
      std::memcpy(output + written, packet->data, size_t(packet->size));
      AccessUnitInfo::Unit& unit = info.units[info.unitCount];
      unit.offset = written;
      unit.size = unsigned(packet->size);
      // The codec counts in frames (its time base is one frame).
      unit.start = packet->pts != AV_NOPTS_VALUE ? packet->pts : unitStart;
      unit.frames = packet->duration > 0 ? packet->duration : context->frame_size;
      unitStart = unit.start + unit.frames;
      ++info.unitCount;
      written += unsigned(packet->size);
      av_packet_unref(packet);
      held = false;
      if (one) return true;
    }
  }

  bool Send(int frames) {
    if (av_frame_make_writable(frame) < 0) return false;
    frame->nb_samples = frames;
    frame->pts = nextPts;
    nextPts += frames;
    return avcodec_send_frame(context, frame) >= 0;
  }
};

EncoderMP4AAC::EncoderMP4AAC() : state_(new State) {}

EncoderMP4AAC::~EncoderMP4AAC() { state_->Free(); }

void EncoderMP4AAC::SetChannelMode(int mode) { state_->channelMode = mode == 1 ? 1 : 2; }
void EncoderMP4AAC::SetBitRate(int bitsPerSecond) { state_->bitRate = bitsPerSecond; }
void EncoderMP4AAC::SetSampleRate(float hz) { state_->sampleRate = hz; }
int EncoderMP4AAC::GetChannelMode() const { return state_->channelMode; }
checked_value<int> EncoderMP4AAC::GetBitRate() const { return state_->bitRate; }
bool EncoderMP4AAC::IsOpen() const { return state_->context != nullptr; }

checked_value<int> EncoderMP4AAC::ConfigureAndOpen() {
  State& s = *state_;
  if (!s.sampleRate || !s.bitRate || *s.sampleRate < 1.0f || *s.bitRate <= 0) return checked_value<int>();
  s.Free();
  if (!s.Open()) {
    s.Free();
    return checked_value<int>();
  }
  return checked_value<int>(s.context->frame_size * s.Channels());
}

EncoderMP4AAC::SampleRateRange EncoderMP4AAC::GetSampleRateRange(int bitsPerSecond, int mode) {
  SampleRateRange range;
  if (bitsPerSecond <= 0) return range;
  const int channels = mode == 1 ? 1 : 2;
  // An access unit of 1024 frames carries at most 6144 bits per channel.
  const double lowest = std::ceil(double(bitsPerSecond) * 1024.0 / (6144.0 * channels));
  range.lowest = float(std::max<double>(kLowestRate, lowest));
  range.highest = float(kHighestRate);
  range.valid = range.lowest <= range.highest;
  if (!range.valid) {
    range.lowest = 1.0f;
    range.highest = 0.0f;
  }
  return range;
}

int EncoderMP4AAC::MaxOutputBytesFor(int mode) { return 2 * kMaxUnitBytesPerChannel * (mode == 1 ? 1 : 2); }

bool EncoderMP4AAC::SupportsSampleRate(float hz) {
  const AVCodec* codec = avcodec_find_encoder_by_name("aac");
  if (!codec || !(hz > 0.0f) || hz > float(kHighestRate)) return false;
  // A codec that lists no rates takes any.
  if (!codec->supported_samplerates) return true;
  for (const int* rate = codec->supported_samplerates; *rate != 0; ++rate)
    if (float(*rate) == hz) return true;
  return false;
}

unsigned EncoderMP4AAC::GetOpenCount() { return openCount.load(); }

checked_value<int> EncoderMP4AAC::GetMaxOutputBytes() {
  State& s = *state_;
  if (!s.context) return checked_value<int>();
  if (!s.maxOutputBytes) s.maxOutputBytes = MaxOutputBytesFor(s.channelMode);
  return s.maxOutputBytes;
}

checked_value<int> EncoderMP4AAC::GetEncoderDelay() const {
  const State& s = *state_;
  if (!s.context) return checked_value<int>();
  return checked_value<int>(s.context->initial_padding);
}

checked_value<int> EncoderMP4AAC::GetFrameLength() const {
  const State& s = *state_;
  if (!s.context) return checked_value<int>();
  return checked_value<int>(s.context->frame_size);
}

EncoderMP4AAC::EncodeResult EncoderMP4AAC::Encode(unsigned samples, const float* input, unsigned capacity,
                                                  uint8_t* output) {
  State& s = *state_;
  EncodeResult result;
  if (!s.context || s.draining || (samples && !input) || (capacity && !output)) return result;
  const int channels = s.Channels();
  const int frameSize = s.context->frame_size;
  s.info.unitCount = 0;
  s.haveInfo = true;
  unsigned written = 0;
  if (!s.Collect(capacity, output, written, false)) return result;
  const unsigned frames = samples / unsigned(channels);
  unsigned done = 0;
  while (done < frames) {
    // A unit that could not be handed out yet stops the intake.
    if (s.held) break;
    const unsigned take = std::min(frames - done, unsigned(frameSize - s.buffered));
    if (av_frame_make_writable(s.frame) < 0) return result;
    for (int c = 0; c < channels; ++c) {
      float* dst = reinterpret_cast<float*>(s.frame->data[c]) + s.buffered;
      const float* src = input + size_t(done) * channels + c;
      for (unsigned i = 0; i < take; ++i) dst[i] = src[size_t(i) * channels];
    }
    s.buffered += int(take);
    done += take;
    if (s.buffered == frameSize) {
      s.buffered = 0;
      if (!s.Send(frameSize)) return result;
      if (!s.Collect(capacity, output, written, false)) return result;
    }
  }
  // An intake stopped by a full output wants nothing until the unit is out.
  result.samplesWanted = done < frames ? 0 : int(frameSize - s.buffered) * channels;
  result.bytesWritten = int(written);
  return result;
}

checked_value<int> EncoderMP4AAC::Flush(unsigned capacity, uint8_t* output) {
  State& s = *state_;
  if (!s.context || (capacity && !output)) return checked_value<int>();
  s.info.unitCount = 0;
  s.haveInfo = true;
  if (!s.draining) {
    if (s.buffered > 0 && !s.held) {
      const int frames = s.buffered;
      s.buffered = 0;
      if (!s.Send(frames)) return checked_value<int>();
    }
    if (!s.held) {
      if (avcodec_send_frame(s.context, nullptr) < 0) return checked_value<int>();
      s.draining = true;
    }
  }
  unsigned written = 0;
  if (!s.Collect(capacity, output, written, true)) return checked_value<int>();
  if (written == 0 && !s.held && s.draining) {
    // Drained: start afresh so that the encoder can take input again.
    if (!ConfigureAndOpen()) return checked_value<int>();
  }
  return checked_value<int>(int(written));
}

void EncoderMP4AAC::Close() { state_->Free(); }

const AVCodecContext* EncoderMP4AAC::GetHandle() const { return state_->context; }

const AccessUnitInfo* EncoderMP4AAC::GetAccessUnitInfo() const {
  return state_->context && state_->haveInfo ? &state_->info : nullptr;
}

}  // namespace AACEncoder
