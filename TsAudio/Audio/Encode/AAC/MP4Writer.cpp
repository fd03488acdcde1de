#include "TsAudio/Audio/Encode/AAC/MP4Writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "TsAudio/Audio/Encode/AAC/EncoderMP4AAC.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

namespace AACEncoder {

namespace {
// Only a regular file that this writer made is removed, never a device.
void RemoveFile(const std::string& name) {
  struct stat st;
  if (::lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(name.c_str());
}
}  // namespace

struct MP4Writer::Movie {
  AVFormatContext* format = nullptr;
  AVStream* stream = nullptr;
  AVPacket* packet = nullptr;
  std::string fileName;
  int frameLength = 1024;
  int64_t position = 0;  // where the next unit starts, in frames
  int64_t written = 0;   // units stored
  bool failed = false;

  ~Movie() {
    av_packet_free(&packet);
    if (format) {
      if (format->pb) avio_closep(&format->pb);
      avformat_free_context(format);
    }
  }
};

MP4Writer::MP4Writer(const Util::FilePath& path, std::weak_ptr<EncoderMP4AAC> encoder)
    : path_(path), encoder_(std::move(encoder)) {}

MP4Writer::~MP4Writer() {
  if (!movie_) return;
  const std::string name = movie_->fileName;
  movie_.reset();
  RemoveFile(name);
}

bool MP4Writer::IsBegun() const { return bool(movie_); }

bool MP4Writer::Begin() {
  if (movie_) return true;
  std::shared_ptr<EncoderMP4AAC> encoder = encoder_.lock();
  if (!encoder || !encoder->GetHandle()) return false;
  const AVCodecContext* codec = encoder->GetHandle();
  std::unique_ptr<Movie> movie(new Movie);
  movie->fileName = path_.GetPathString().CStr();
  if (movie->fileName.size() > 512) movie->fileName.resize(512);
  movie->frameLength = codec->frame_size > 0 ? codec->frame_size : 1024;
  int err = avformat_alloc_output_context2(&movie->format, nullptr, "mp4", movie->fileName.c_str());
  if (err < 0 || !movie->format) {
    lastError_ = err < 0 ? err : AVERROR(ENOMEM);
    return false;
  }
  movie->stream = avformat_new_stream(movie->format, nullptr);
  movie->packet = av_packet_alloc();
  if (!movie->stream || !movie->packet) {
    lastError_ = AVERROR(ENOMEM);
    return false;
  }
  err = avcodec_parameters_from_context(movie->stream->codecpar, codec);
  if (err < 0) {
    lastError_ = err;
    return false;
  }
  // The encoder's priming and the padding of its last unit are stored, and
  // the edit list tells players to play only the input's frames.
  movie->stream->codecpar->initial_padding = codec->initial_padding;
  movie->stream->time_base = AVRational{1, codec->sample_rate};
  av_dict_set(&movie->stream->metadata, "language", "und", 0);
  err = avio_open(&movie->format->pb, movie->fileName.c_str(), AVIO_FLAG_WRITE);
  if (err < 0) {
    lastError_ = err;
    return false;
  }
  AVDictionary* options = nullptr;
  av_dict_set(&options, "use_editlist", "1", 0);
  // The edit's length counts in the movie's time scale: frames, so that it
  // ends on the input's last frame and not on the nearest millisecond.
  av_dict_set_int(&options, "movie_timescale", codec->sample_rate, 0);
  err = avformat_write_header(movie->format, &options);
  av_dict_free(&options);
  if (err < 0) {
    lastError_ = err;
    avio_closep(&movie->format->pb);
    RemoveFile(movie->fileName);
    return false;
  }
  movie_ = std::move(movie);
  return true;
}

void MP4Writer::WriteAccessUnits(const uint8_t* output, unsigned bytes) {
  if (!movie_ || !output) return;
  std::shared_ptr<EncoderMP4AAC> encoder = encoder_.lock();
  if (!encoder) return;
  const AccessUnitInfo* info = encoder->GetAccessUnitInfo();
  if (!info) return;
  Movie& m = *movie_;
  for (unsigned k = 0; k < info->unitCount; ++k) {
    const AccessUnitInfo::Unit& unit = info->units[k];
    // Units outside what the caller says the buffer holds are not read.
    if (unit.size == 0 || uint64_t(unit.offset) + unit.size > bytes) continue;
    m.packet->data = const_cast<uint8_t*>(output + unit.offset);
    m.packet->size = int(unit.size);
    m.packet->stream_index = 0;
    // The units follow each other from the first one's start (the priming
    // before the input's first frame); the last may be short.
    if (m.written == 0) m.position = unit.start;
    const int64_t frames = unit.frames > 0 && unit.frames <= m.frameLength ? unit.frames : m.frameLength;
    const AVRational frame{1, m.stream->codecpar->sample_rate};
    m.packet->pts = m.packet->dts = av_rescale_q(m.position, frame, m.stream->time_base);
    m.packet->duration = av_rescale_q(frames, frame, m.stream->time_base);
    m.packet->flags = AV_PKT_FLAG_KEY;
    m.position += frames;
    ++m.written;
    const int err = av_write_frame(m.format, m.packet);
    if (err < 0 && !m.failed) {
      m.failed = true;
      lastError_ = err;
    }
    m.packet->data = nullptr;
    m.packet->size = 0;
  }
}

bool MP4Writer::Finish() {
  if (!movie_) return true;
  std::unique_ptr<Movie> movie = std::move(movie_);
  int err = movie->failed ? lastError_ : av_write_trailer(movie->format);
  const int closeErr = avio_closep(&movie->format->pb);
  if (err >= 0) err = closeErr;
  if (err >= 0) return true;
  lastError_ = err;
  RemoveFile(movie->fileName);
  return false;
}

}  // namespace AACEncoder
