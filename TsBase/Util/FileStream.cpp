/*
 * Carries stream reads and writes to one File and turns each FileIO it catches into a DataStreamIO
 * through Raise. Strings may carry a length prefix, while vectors and raw bytes go without one, so
 * the reader must already know their size. Position and end state belong to the File, which reads,
 * writes and seeks therefore share.
 */
#include "TsBase/Util/FileStream.h"

#include <memory>

namespace Util {

namespace {
const char* const kSource = "TsBase/Util/FileStream";

// Any one of the three flags is enough; GetSize uses this to decide whether there may be buffered
// output to flush.
bool Writes(File::OpenFlags flags) {
  return HasFlag(flags, File::OpenFlags::Write) || HasFlag(flags, File::OpenFlags::ReadWrite) ||
         HasFlag(flags, File::OpenFlags::Append);
}
}  // namespace

// The line comes from the caller, so the exception points at the operation that failed and not at
// this helper.
void FileStream::Raise(const String& message, int line) {
  throw Exception::DataStreamIO(message, String(kSource), line);
}

FileStream::FileStream(const FilePath& path, int mode) : FileStream(path, static_cast<File::OpenFlags>(mode)) {}

FileStream::FileStream(const FilePath& path, File::OpenFlags mode) : file_(path) {
  try {
    file_.Open(mode);
  } catch (const Exception::FileIO& e) {
    Raise(String("Can't open file: %1").Arg(e.getDescription()), __LINE__);
  }
}

void FileStream::Close() {
  try {
    file_.Close();
  } catch (const Exception::FileIO& e) {
    Raise(String("Can't close file: %1").Arg(e.getDescription()), __LINE__);
  }
}

// Expects the length that Write puts out while prefix_ is set; text written without it cannot be
// read back here. The target is assigned only after the whole read succeeded, so a failure leaves
// it as it was.
DataStream& FileStream::Read(String& v) {
  unsigned n = 0;
  Read(n);
  // Checked before the allocation, so a damaged length cannot ask for a huge buffer.
  if (n > MaxStringLength) Raise(String("Improbable string length %1").Arg(n), __LINE__);
  if (n == 0) {
    v = String();
    return *this;
  }
  std::unique_ptr<char[]> buffer(new char[n + 1]);
  buffer[n] = 0;
  try {
    file_.Read(buffer.get(), n);
  } catch (const Exception::FileIO& e) {
    Raise(String("Can't extract string: %2").Arg(e.getDescription()), __LINE__);
  }
  v = String(buffer.get());
  return *this;
}

// The vector's present size sets how many bytes are read, so the caller sizes it first; an empty
// one reads nothing.
DataStream& FileStream::Read(std::vector<uint8_t>& v) {
  if (v.empty()) return *this;
  const unsigned n = static_cast<unsigned>(v.size());
  try {
    // File::Read is given a 32-bit count. Throwing inside the try lets the handler below report
    // this like any other file error.
    if (v.size() > 0xFFFFFFFFu) throw Exception::FileIO(String("Attempt to read more than 4 GiB"), 0);
    file_.Read(v.data(), n);
  } catch (const Exception::FileIO& e) {
    Raise(String("Can't extract %1 bytes: %2").Arg(n).Arg(e.getDescription()), __LINE__);
  }
  return *this;
}

void FileStream::ReadBytes(unsigned count, void* destination) {
  if (count == 0) return;
  try {
    file_.Read(destination, count);
  } catch (const Exception::FileIO& e) {
    Raise(String("Can't read %1 bytes: %2").Arg(count).Arg(e.getDescription()), __LINE__);
  }
}

DataStream& FileStream::Write(const String& v) {
  const unsigned n = v.Length();
  // The length goes out even for an empty string, so the reader finds a zero and stops there.
  if (prefix_) Write(n);
  if (n > 0) {
    try {
      file_.Write(v.CStr(), n);
    } catch (const Exception::FileIO& e) {
      Raise(String("Can't insert %1: %2").Arg(v).Arg(e.getDescription()), __LINE__);
    }
  }
  return *this;
}

DataStream& FileStream::Write(const std::vector<uint8_t>& v) {
  if (v.empty()) return *this;
  try {
    file_.Write(v.data(), static_cast<uint32_t>(v.size()));
  } catch (const Exception::FileIO& e) {
    Raise(String("Can't insert %1 bytes: %2").Arg(static_cast<unsigned>(v.size())).Arg(e.getDescription()), __LINE__);
  }
  return *this;
}

void FileStream::WriteBytes(unsigned count, const void* source) {
  if (count == 0) return;
  try {
    file_.Write(source, count);
  } catch (const Exception::FileIO& e) {
    Raise(String("Can't write %1 bytes: %2").Arg(count).Arg(e.getDescription()), __LINE__);
  }
}

bool FileStream::AtEnd() const { return file_.IsEOF(); }

// An unknown or negative position is reported as 0 and raises nothing.
unsigned FileStream::GetPosition() const {
  const checked_value<int64_t> p = file_.Tell();
  return p.valid() && p.get() >= 0 ? static_cast<unsigned>(p.get()) : 0u;
}

unsigned FileStream::GetSize() const {
  // Bytes still in the write buffer count too.
  if (file_.IsOpen() && Writes(file_.GetOpenFlags())) file_.Flush();
  const checked_value<uint64_t> s = file_.GetSize();
  return s.valid() ? static_cast<unsigned>(s.get()) : 0u;
}

unsigned FileStream::GetRemaining() const {
  const unsigned size = GetSize();
  const unsigned position = GetPosition();
  // The comparison keeps the unsigned subtraction from wrapping: after a seek to 12 in a file of
  // 10 bytes, the answer is 0.
  return size > position ? size - position : 0u;
}

void FileStream::SetPosition(unsigned position) {
  try {
    file_.Seek(position);
  } catch (const Exception::FileIO& e) {
    Raise(String("Can't seek to %1: %2").Arg(position).Arg(e.getDescription()), __LINE__);
  }
}

}  // namespace Util
