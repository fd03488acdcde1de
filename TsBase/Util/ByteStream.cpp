#include "TsBase/Util/ByteStream.h"

#include <cstring>

namespace Util {

namespace {
const char* const kSource = "TsBase/Util/ByteStream";

[[noreturn]] void Raise(const String& message, int line) {
  throw Exception::DataStreamIO(message, String(kSource), line);
}
}  // namespace

ByteStream::ByteStream(unsigned reserve) { buffer_.reserve(reserve); }

ByteStream::ByteStream(std::vector<uint8_t>&& bytes) : buffer_(std::move(bytes)) {}

ByteStream::ByteStream(unsigned count, const void* bytes) {
  if (count > 0 && bytes) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    buffer_.assign(p, p + count);
  }
}

ByteStream::ByteStream(array_ref<const uint8_t> bytes) {
  if (bytes.size() > 0 && bytes.data) buffer_.assign(bytes.begin(), bytes.end());
}

void ByteStream::CheckAvailable(unsigned n) const {
  if (!Available(n)) {
    Raise(String("Can't extract %1 bytes at position %2, total size %3")
              .Arg(n)
              .Arg(position_)
              .Arg(static_cast<unsigned>(buffer_.size())),
          __LINE__);
  }
}

void ByteStream::Store(const void* bytes, unsigned n) {
  if (n == 0) return;
  const uint64_t end = static_cast<uint64_t>(position_) + n;
  if (end > buffer_.size()) buffer_.resize(end, 0);
  std::memcpy(buffer_.data() + position_, bytes, n);
  position_ += n;
}

DataStream& ByteStream::Read(String& v) {
  v = String();
  unsigned n = 0;
  Read(n);
  if (n > MaxStringLength) Raise(String("Improbable string length %1").Arg(n), __LINE__);
  if (n == 0) return *this;
  if (!Available(n)) Raise(String("Can't read string of length %1").Arg(n), __LINE__);
  const char* p = reinterpret_cast<const char*>(buffer_.data() + position_);
  const void* zero = std::memchr(p, 0, n);
  const unsigned len = zero ? static_cast<unsigned>(static_cast<const char*>(zero) - p) : n;
  position_ += n;
  v = String(p, len);
  return *this;
}

DataStream& ByteStream::Read(std::vector<uint8_t>& v) {
  if (v.empty()) return *this;
  const unsigned n = static_cast<unsigned>(v.size());
  if (v.size() > 0xFFFFFFFFu || !Available(n)) {
    v.clear();
    Raise(String("Can't read %1 bytes").Arg(n), __LINE__);
  }
  std::memcpy(v.data(), buffer_.data() + position_, n);
  position_ += n;
  return *this;
}

void ByteStream::ReadBytes(unsigned count, void* destination) {
  if (count == 0) return;
  if (!Available(count)) Raise(String("Can't read %1 bytes").Arg(count), __LINE__);
  std::memcpy(destination, buffer_.data() + position_, count);
  position_ += count;
}

DataStream& ByteStream::Write(const String& v) {
  const unsigned n = v.Length();
  if (prefix_) Write(n);
  Store(v.CStr(), n);
  return *this;
}

DataStream& ByteStream::Write(const std::vector<uint8_t>& v) {
  if (!v.empty()) Store(v.data(), static_cast<unsigned>(v.size()));
  return *this;
}

void ByteStream::WriteBytes(unsigned count, const void* source) {
  if (count > 0) Store(source, count);
}

}  // namespace Util
