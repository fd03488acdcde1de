#include "TsAudio/Audio/Decode/ChunkedFileDecoder.h"

#include <algorithm>

namespace Audio {
namespace Decode {

ChunkedFileDecoder::ChunkedFileDecoder(const Util::FilePath& path, const char* source)
    : file_(path), path_(path.GetPathString()), source_(source) {}

ChunkedFileDecoder::~ChunkedFileDecoder() {
  if (synced_) {
    try {
      Close();
    } catch (const Exception::BadFormat&) {
    }
  }
}

void ChunkedFileDecoder::Raise(const String& message, int line, int32_t code) const {
  throw Exception::BadFormat(message, source_, line, path_, code);
}

void ChunkedFileDecoder::RaiseFileError(const Util::Exception::FileIO& e, int line) const {
  throw Exception::BadFormat::FromFileIO(e, source_, line, path_);
}

void ChunkedFileDecoder::ClearFileState() {
  position_ = length_ = declaredLength_ = 0;
  dataOffset_.reset();
  dataSize_.reset();
  truncated_ = false;
  chunks_.Clear();
  markers_.clear();
}

uint32_t ChunkedFileDecoder::Remaining() const {
  auto r = file_.GetRemaining();
  return r.valid() ? uint32_t(std::min<uint64_t>(r.get(), 0xFFFFFFFFu)) : 0u;
}

StreamFormat ChunkedFileDecoder::Sync() {
  if (synced_) return format_;
  try {
    SyncFile();
  } catch (const Util::Exception::FileIO& e) {
    RaiseFileError(e, __LINE__);
  }
  return format_;
}

void ChunkedFileDecoder::Seek(uint32_t frame) {
  if (frame == position_) return;
  if (!synced_) Raise(String("Seek to %1 when not sync'd").Arg(frame), __LINE__);
  if (frame > length_) Raise(String("Seek to %1, total sample frames %2").Arg(frame).Arg(length_), __LINE__);
  position_ = frame;
  try {
    file_.Seek(uint64_t(dataOffset_.get()) + uint64_t(frame) * format_.numChannels * format_.bytesPerSample);
  } catch (const Util::Exception::FileIO& e) {
    RaiseFileError(e, __LINE__);
  }
}

void ChunkedFileDecoder::CheckSynced(const char* what, uint32_t frames) const {
  if (!synced_) Raise(String("%1 %2 when not sync'd").Arg(what).Arg(frames), __LINE__);
}

uint32_t ChunkedFileDecoder::ReadStored(uint32_t frames, uint32_t* framesRead, void* into) {
  frames = std::min<uint32_t>(frames, uint32_t(GetRemaining()));
  *framesRead = frames;
  if (frames == 0) return 0;
  const size_t frameSize = size_t(format_.numChannels) * format_.bytesPerSample;
  const size_t bytes = frameSize * frames;
  if (!into) {
    raw_.resize(bytes);
    into = raw_.data();
  }
  try {
    file_.Seek(uint64_t(dataOffset_.get()) + uint64_t(position_) * frameSize);
    file_.Read(into, uint32_t(bytes));
  } catch (const Util::Exception::FileIO& e) {
    *framesRead = 0;
    RaiseFileError(e, __LINE__);
  }
  position_ += frames;
  return frames;
}

void ChunkedFileDecoder::ReadFloatDeinterleaved(uint32_t frames, float** channels, uint32_t* framesRead) {
  *framesRead = 0;
  CheckSynced("ReadFloatDeinterleaved", frames);
  if (frames == 0) return;
  ReadThroughInterleaved(floatWork_, frames, uint32_t(format_.numChannels), channels, framesRead,
                         [this](uint32_t n, float* out, uint32_t* got) { ReadFloatInterleaved(n, out, got); });
}

void ChunkedFileDecoder::ReadInt16Deinterleaved(uint32_t frames, int16_t** channels, uint32_t* framesRead) {
  *framesRead = 0;
  CheckSynced("ReadInt16Deinterleaved", frames);
  if (frames == 0) return;
  ReadThroughInterleaved(int16Work_, frames, uint32_t(format_.numChannels), channels, framesRead,
                         [this](uint32_t n, int16_t* out, uint32_t* got) { ReadInt16Interleaved(n, out, got); });
}

void ChunkedFileDecoder::GetChunkInfo(uint32_t index, uint32_t* id, bool* afterData) const {
  chunks_.GetInfo(index, id, afterData);
}

void ChunkedFileDecoder::ReadChunkData(uint32_t offset, uint32_t size, std::vector<uint8_t>& out) {
  ReadFileRange(file_, offset, size, out);
}

void ChunkedFileDecoder::ReadChunkAt(uint32_t index, std::vector<uint8_t>& data) {
  ReadChunkBody(chunks_.At(index), data);
}

void ChunkedFileDecoder::ReadChunkBody(const Chunk* chunk, std::vector<uint8_t>& data) {
  if (!chunk) return;
  try {
    ReadChunkData(chunk->offset, chunk->size, data);
  } catch (const Util::Exception::FileIO& e) {
    RaiseFileError(e, __LINE__);
  }
}

void ChunkedFileDecoder::ReadChunk(uint32_t id, std::vector<uint8_t>& data) { ReadChunkAt(chunks_.IndexOf(id), data); }

void ChunkedFileDecoder::GetMarkers(std::vector<Marker>& markers) {
  markers.clear();
  if (markers_.empty()) {
    try {
      ParseMarkers();
    } catch (const Util::Exception::FileIO& e) {
      RaiseFileError(e, __LINE__);
    }
  }
  for (const auto& m : markers_) markers.push_back(m.second);
}

void ChunkedFileDecoder::Close() {
  synced_ = false;
  try {
    file_.Close();
  } catch (const Util::Exception::FileIO& e) {
    RaiseFileError(e, __LINE__);
  }
}

String ChunkedFileDecoder::TextOf(const uint8_t* p, size_t n) {
  size_t len = 0;
  while (len < n && p[len] != 0) ++len;
  return String(reinterpret_cast<const char*>(p), unsigned(len));
}

}  // namespace Decode
}  // namespace Audio
