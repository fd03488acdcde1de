#include "TsAudio/Audio/Decode/Media/Decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>
#include <mutex>

namespace Audio {
namespace Decode {
namespace Media {

struct Reader {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  SwrContext* swr = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  int stream = -1;
  bool inputDone = false;  // no more packets; the decoder is being drained
  bool decoderDone = false;
  // The input configuration the converter was set up for.
  int swrFormat = -1;
  int swrRate = 0;
  AVChannelLayout swrLayout{};

  ~Reader() {
    av_channel_layout_uninit(&swrLayout);
    swr_free(&swr);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
  }
};

namespace {

// The media library sizes some tables by counts the file announces (an MP4
// sample table of constant-size samples holds no entries at all), so a small
// file can ask for gigabytes. No allocation for audio comes near this: the
// index of 30 hours of AAC is below 128 MiB. Larger requests fail, and so
// does the file.
constexpr size_t kMaxMediaAllocation = size_t(128) << 20;

// Opens the container and its best audio stream's decoder; nullptr on failure.
std::unique_ptr<Reader> OpenReader(const Util::FilePath& path, const char** error) {
  static std::once_flag limit;
  std::call_once(limit, [] { av_max_alloc(kMaxMediaAllocation); });
  auto r = std::make_unique<Reader>();
  *error = "No audio in file";
  if (avformat_open_input(&r->format, path.GetNativePathString().CStr(), nullptr, nullptr) < 0) {
    *error = "Couldn't create media reader";
    return nullptr;
  }
  if (avformat_find_stream_info(r->format, nullptr) < 0) return nullptr;
  const AVCodec* codec = nullptr;
  r->stream = av_find_best_stream(r->format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
  if (r->stream < 0) return nullptr;
  if (!codec) {
    *error = "No audio format descriptions found";
    return nullptr;
  }
  r->codec = avcodec_alloc_context3(codec);
  if (!r->codec || avcodec_parameters_to_context(r->codec, r->format->streams[r->stream]->codecpar) < 0) {
    *error = "Couldn't get the stream description";
    return nullptr;
  }
  if (avcodec_open2(r->codec, codec, nullptr) < 0) {
    *error = "Couldn't start reading";
    return nullptr;
  }
  if (r->codec->sample_rate <= 0 || r->codec->ch_layout.nb_channels <= 0) {
    *error = "Couldn't get the stream description";
    return nullptr;
  }
  r->packet = av_packet_alloc();
  r->frame = av_frame_alloc();
  if (!r->packet || !r->frame) {
    *error = "Couldn't start reading";
    return nullptr;
  }
  return r;
}

}  // namespace

bool CanOpen(const Util::FilePath& path) {
  const char* error = nullptr;
  return OpenReader(path, &error) != nullptr;
}

Decoder::Decoder(const Util::FilePath& path) : path_(path) {}

Decoder::~Decoder() = default;

void Decoder::Raise(const char* message) const {
  throw Exception::BadFormat(message, String(), -1, path_.GetPathString(), 0);
}

StreamFormat Decoder::Sync() {
  if (reader_) return format_;
  const char* error = nullptr;
  std::unique_ptr<Reader> r = OpenReader(path_, &error);
  if (!r) Raise(error);
  const int channels = r->codec->ch_layout.nb_channels;
  if (channels != 1 && channels != 2) Raise("Only mono and stereo files supported");
  StreamFormat f;
  f.numChannels = channels;
  f.bytesPerSample = 4;
  f.sampleRate = uint32_t(r->codec->sample_rate);
  f.isFloat = true;
  const AVStream* s = r->format->streams[r->stream];
  double seconds = -1.0;
  if (s->duration != AV_NOPTS_VALUE && s->duration > 0)
    seconds = double(s->duration) * av_q2d(s->time_base);
  else if (r->format->duration != AV_NOPTS_VALUE && r->format->duration > 0)
    seconds = double(r->format->duration) / AV_TIME_BASE;
  length_ = seconds > 0 ? uint64_t(seconds * f.sampleRate) : 0;
  // An MP4 track states its length in frames (its edit list leaves out the
  // encoder's priming and the padding of the last unit): the stream ends
  // there, as players end it.
  statedEnd_ = 0;
  if (s->duration != AV_NOPTS_VALUE && s->duration > 0 && s->time_base.num > 0 && s->time_base.den > 0 &&
      std::strstr(r->format->iformat->name, "mp4") != nullptr) {
    const int64_t end = av_rescale_q(s->duration, s->time_base, AVRational{1, int(f.sampleRate)});
    if (end > 0) {
      statedEnd_ = uint64_t(end);
      length_ = statedEnd_;
    }
  }
  lengthKnown_ = true;
  format_ = f;
  position_ = 0;
  queue_.clear();
  head_ = 0;
  reader_ = std::move(r);
  return format_;
}

int32_t Decoder::GetRemaining() const {
  const uint64_t length = lengthKnown_ ? length_ : 0;
  return length > position_ ? int32_t(uint32_t(length - position_)) : 0;
}

bool Decoder::DecodeMore() {
  Reader& r = *reader_;
  const int channels = format_.numChannels;
  while (!r.decoderDone) {
    int got = avcodec_receive_frame(r.codec, r.frame);
    if (got == 0) {
      AVFrame* fr = r.frame;
      const bool changed = !r.swr || fr->format != r.swrFormat || fr->sample_rate != r.swrRate ||
                           av_channel_layout_compare(&fr->ch_layout, &r.swrLayout) != 0;
      if (changed) {
        // (Re)configure the converter for what the decoder delivers, to the stream's format.
        swr_free(&r.swr);
        av_channel_layout_uninit(&r.swrLayout);
        AVChannelLayout in{}, out{};
        if (fr->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || fr->ch_layout.nb_channels <= 0)
          av_channel_layout_default(&in, fr->ch_layout.nb_channels > 0 ? fr->ch_layout.nb_channels : channels);
        else
          av_channel_layout_copy(&in, &fr->ch_layout);
        av_channel_layout_default(&out, channels);
        const int ok = fr->sample_rate > 0 &&
                       swr_alloc_set_opts2(&r.swr, &out, AV_SAMPLE_FMT_FLT, int(format_.sampleRate), &in,
                                           AVSampleFormat(fr->format), fr->sample_rate, 0, nullptr) == 0 &&
                       swr_init(r.swr) == 0;
        av_channel_layout_uninit(&out);
        if (!ok) {
          av_channel_layout_uninit(&in);
          av_frame_unref(fr);
          Raise("Couldn't convert the decoded audio");
        }
        r.swrLayout = in;
        r.swrFormat = fr->format;
        r.swrRate = fr->sample_rate;
      }
      const int room = swr_get_out_samples(r.swr, fr->nb_samples);
      if (room > 0) {
        const size_t base = queue_.size();
        queue_.resize(base + size_t(room) * channels);
        uint8_t* dst = reinterpret_cast<uint8_t*>(queue_.data() + base);
        const int n = swr_convert(r.swr, &dst, room, const_cast<const uint8_t**>(fr->extended_data), fr->nb_samples);
        queue_.resize(base + size_t(std::max(n, 0)) * channels);
      }
      av_frame_unref(fr);
      return true;
    }
    if (got == AVERROR_EOF) {
      r.decoderDone = true;
      break;
    }
    if (got != AVERROR(EAGAIN)) {
      r.decoderDone = true;
      break;
    }
    // The decoder wants input.
    if (r.inputDone) {
      r.decoderDone = true;
      break;
    }
    const int read = av_read_frame(r.format, r.packet);
    if (read < 0) {
      r.inputDone = true;
      avcodec_send_packet(r.codec, nullptr);
      continue;
    }
    if (r.packet->stream_index == r.stream) {
      // A packet the decoder refuses is skipped; damaged data ends up as missing frames, not as an error.
      avcodec_send_packet(r.codec, r.packet);
    }
    av_packet_unref(r.packet);
  }
  // Drain what the converter still holds.
  if (r.swr) {
    const int room = swr_get_out_samples(r.swr, 0);
    if (room > 0) {
      const size_t base = queue_.size();
      queue_.resize(base + size_t(room) * channels);
      uint8_t* dst = reinterpret_cast<uint8_t*>(queue_.data() + base);
      const int n = swr_convert(r.swr, &dst, room, nullptr, 0);
      queue_.resize(base + size_t(std::max(n, 0)) * channels);
      if (n > 0) return true;
    }
  }
  return false;
}

void Decoder::ReadFloatInterleaved(uint32_t frames, float* out, uint32_t* framesRead) {
  *framesRead = 0;
  if (!reader_) Raise("Must Sync() before reading");
  const size_t channels = size_t(format_.numChannels);
  if (statedEnd_ > 0) {
    if (position_ >= statedEnd_) return;
    frames = uint32_t(std::min<uint64_t>(frames, statedEnd_ - position_));
  }
  auto queued = [&] { return (queue_.size() - head_) / channels; };
  if (head_ > 0 && queued() < frames) {
    queue_.erase(queue_.begin(), queue_.begin() + ptrdiff_t(head_));
    head_ = 0;
  }
  while (queued() < frames) {
    if (!DecodeMore()) {
      // The end of the stream fixes the length to what was delivered.
      length_ = position_ + std::min<uint64_t>(frames, queued());
      lengthKnown_ = true;
      break;
    }
  }
  const uint32_t n = uint32_t(std::min<uint64_t>(frames, queued()));
  // An empty queue may have no storage at all.
  if (n == 0) return;
  std::memcpy(out, queue_.data() + head_, size_t(n) * channels * sizeof(float));
  head_ += size_t(n) * channels;
  position_ += n;
  *framesRead = n;
}

void Decoder::ReadFloatDeinterleaved(uint32_t frames, float** channels, uint32_t* framesRead) {
  *framesRead = 0;
  if (!reader_) Raise("Must Sync() before reading");
  scratch_.assign(size_t(frames) * format_.numChannels, 0.0f);
  ReadFloatInterleaved(frames, scratch_.data(), framesRead);
  Deinterleave(scratch_.data(), *framesRead, uint32_t(format_.numChannels), channels);
}

void Decoder::ReadDoubleInterleaved(uint32_t, double*, uint32_t* framesRead) {
  *framesRead = 0;
  Raise("unimplemented read data type");
}
void Decoder::ReadInt16Deinterleaved(uint32_t, int16_t**, uint32_t* framesRead) {
  *framesRead = 0;
  Raise("unimplemented read data type");
}
void Decoder::ReadInt16Interleaved(uint32_t, int16_t*, uint32_t* framesRead) {
  *framesRead = 0;
  Raise("unimplemented read data type");
}
void Decoder::ReadRawInterleaved(uint32_t, void*, uint32_t* framesRead) {
  *framesRead = 0;
  Raise("unimplemented read data type");
}

void Decoder::Seek(uint32_t frame) {
  if (frame == position_) return;
  if (!reader_) Raise("Must sync before seeking");
  if (frame >= GetLength()) Raise("Seek beyond end of file");
  if (frame < position_) {
    Close();
    Sync();
  }
  const uint32_t chunk = 8192;
  std::vector<float> discard(size_t(chunk) * format_.numChannels);
  while (position_ < frame) {
    uint32_t got = 0;
    ReadFloatInterleaved(uint32_t(std::min<uint64_t>(frame - position_, chunk)), discard.data(), &got);
    if (got == 0) break;
  }
}

void Decoder::Close() {
  if (!reader_) return;
  reader_.reset();
  format_ = StreamFormat();
  position_ = 0;
  length_ = 0;
  statedEnd_ = 0;
  lengthKnown_ = false;
  queue_.clear();
  head_ = 0;
}

}  // namespace Media
}  // namespace Decode
}  // namespace Audio
