#include "TsAudio/Audio/Decode/Factory.h"

#include <algorithm>

#include "TsAudio/Audio/Decode/AIFF/Decoder.h"
#include "TsAudio/Audio/Decode/FLAC/Decoder.h"
#include "TsAudio/Audio/Decode/Media/Decoder.h"
#include "TsAudio/Audio/Decode/OGG/Decoder.h"
#include "TsAudio/Audio/Decode/SoundFile/Decoder.h"
#include "TsAudio/Audio/Decode/WAV/Decoder.h"

namespace Audio {
namespace Decode {

bool ProbeFile(const Util::FilePath& path, bool* compressed, int32_t* fileType, bool useExtension, bool acceptAIFC) {
  *compressed = false;
  *fileType = FileType::None;
  std::vector<uint8_t> head;
  try {
    Util::File file(path);
    file.Open(Util::File::OpenFlags::Read | Util::File::OpenFlags::Binary);
    auto size = file.GetSize();
    if (!size.valid() || size.get() < 12) {
      file.Close();
      return false;
    }
    head.resize(size_t(std::min<uint64_t>(size.get(), 2048)));
    file.Read(head.data(), uint32_t(head.size()));
    file.Close();
  } catch (const Util::Exception::FileIO&) {
    return false;
  }
  auto found = [&](int32_t type, bool isCompressed) {
    *fileType = type;
    *compressed = isCompressed;
    return true;
  };
  if (IsWAVHeader(head)) return found(FileType::WAV, false);
  // An AIFC file whose samples the AIFF decoder cannot read (A-law, 64-bit
  // float, ADPCM, ...) goes on to the libraries, like one not accepted.
  if (IsAIFFHeader(head, false)) return found(FileType::AIFF, false);
  if (IsAIFFHeader(head, acceptAIFC)) {
    const checked_value<AIFF::Compression> compression = AIFF::ReadCompression(path);
    if (!compression.valid() || AIFF::ReadsCompression(compression.get().type)) return found(FileType::AIFF, false);
  }
  if (IsFLACHeader(head)) return found(FileType::FLAC, true);
  if (IsOggHeader(head)) return found(FileType::Ogg, true);
  if (SoundFile::CanOpen(path)) return found(FileType::SoundFile, true);
  if (Media::CanOpen(path)) return found(FileType::Media, true);
  if (useExtension) {
    const String ext = path.GetExtension().ToLower();
    if (ext == "wav" || ext == "bwf") return found(FileType::WAV, false);
    if (ext == "aif" || ext == "aiff") return found(FileType::AIFF, false);
  }
  return false;
}

std::shared_ptr<Stream> OpenDecoder(const Util::FilePath& path) {
  bool compressed = false;
  int32_t type = FileType::None;
  if (!ProbeFile(path, &compressed, &type, true, true)) return nullptr;
  try {
    switch (type) {
      case FileType::WAV: return std::make_shared<WAV::Decoder>(path);
      case FileType::AIFF: return std::make_shared<AIFF::Decoder>(path);
      case FileType::FLAC: return std::make_shared<FLAC::Decoder>(path);
      case FileType::Ogg: return std::make_shared<Ogg::Decoder>(path);
      case FileType::SoundFile: return std::make_shared<SoundFile::Decoder>(path);
      case FileType::Media: return std::make_shared<Media::Decoder>(path);
      default: return nullptr;
    }
  } catch (const Exception::BadFormat&) {
    return nullptr;
  }
}

String DescribeUnreadableFormat(const Util::FilePath& path) {
  const checked_value<AIFF::Compression> compression = AIFF::ReadCompression(path);
  if (!compression.valid() || AIFF::ReadsCompression(compression.get().type)) return String();
  bool compressed = false;
  int32_t type = FileType::None;
  if (ProbeFile(path, &compressed, &type, false, true)) {
    // A library that takes the file but finds no audio in it reads nothing.
    try {
      std::shared_ptr<Stream> decoder = OpenDecoder(path);
      if (decoder && decoder->Sync().numChannels > 0) return String();
    } catch (const Exception::BadFormat&) {
    }
  }
  return String("it holds AIFF-C audio compressed as %1, which no decoder here reads")
      .Arg(AIFF::DescribeCompression(compression.get()));
}

}  // namespace Decode
}  // namespace Audio
