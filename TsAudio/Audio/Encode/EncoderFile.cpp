#include "TsAudio/Audio/Encode/EncoderFile.h"

#include <cerrno>

#include "TsAudio/Audio/Encode/Stream.h"

namespace Audio {
namespace Encode {

void EncoderFile::Open() {
  if (exclusive_)
    file_.Open(Util::File::OpenFlags::Write | Util::File::OpenFlags::CreateNew | Util::File::OpenFlags::Binary);
  else
    file_.Open(Util::File::OpenFlags::Write | Util::File::OpenFlags::Truncate | Util::File::OpenFlags::Binary);
  written_ = 0;
}

void EncoderFile::CheckRoom(uint64_t count) const {
  if (count > kMaxFileBytes || written_ + count + 1 > kMaxFileBytes)
    throw Exception::EncodeError(
        String("Writing %1 more bytes would take the file past its 4 GiB size limit").Arg(static_cast<unsigned long long>(count)),
        String(source_), __LINE__);
}

void EncoderFile::Append(const void* data, uint64_t count) {
  if (count == 0) return;
  CheckRoom(count);
  file_.Write(data, static_cast<uint32_t>(count));
  written_ += count;
}

void EncoderFile::Patch(uint64_t position, const uint8_t bytes[4]) {
  file_.Seek(position);
  file_.Write(bytes, 4);
}

void EncoderFile::Flush() {
  if (!file_.Flush()) {
    const int error = errno;
    throw Util::Exception::FileIO(String("Failed to write to file"), file_.GetPath(),
                                  Util::Exception::FileIO::WriteError, error)
        .At(String(source_), __LINE__);
  }
}

void EncoderFile::CloseQuietly() {
  try {
    file_.Close();
  } catch (const Util::Exception::FileIO&) {
  }
}

}  // namespace Encode
}  // namespace Audio
