#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "TsBase/Util/ArrayRef.h"
#include "TsBase/Util/DataStream.h"

namespace Util {

// A data stream over a growable memory buffer. Reads never go past the end of
// the buffer; writes past the end grow it (with zeros in any gap).
class ByteStream : public TypedDataStream<ByteStream> {
 public:
  using TypedDataStream<ByteStream>::Read;
  using TypedDataStream<ByteStream>::Write;
  explicit ByteStream(unsigned reserve = 0);
  explicit ByteStream(std::vector<uint8_t>&& bytes);
  ByteStream(unsigned count, const void* bytes);
  explicit ByteStream(array_ref<const uint8_t> bytes);


  DataStream& Read(String& v) override;
  DataStream& Read(std::vector<uint8_t>& v) override;
  void ReadBytes(unsigned count, void* destination) override;

  DataStream& Write(const String& v) override;
  DataStream& Write(const std::vector<uint8_t>& v) override;
  void WriteBytes(unsigned count, const void* source) override;

  bool AtEnd() const override { return position_ >= buffer_.size(); }
  unsigned GetPosition() const override { return position_; }
  unsigned GetSize() const override { return static_cast<unsigned>(buffer_.size()); }
  // 0 while the position lies beyond the end.
  unsigned GetRemaining() const override {
    return position_ < buffer_.size() ? static_cast<unsigned>(buffer_.size() - position_) : 0u;
  }
  void SetPosition(unsigned position) override { position_ = position; }

  void Clear() {
    buffer_.clear();
    position_ = 0;
  }
  const std::vector<uint8_t>& GetBuffer() const { return buffer_; }

  template <typename T>
  ByteStream& ReadValue(T& v) {
    if constexpr (std::is_same_v<T, bool>) {
      unsigned char b = 0;
      ReadValue(b);
      v = b != 0;  // any non-zero byte is true
      return *this;
    }
    constexpr unsigned n = sizeof(T);
    CheckAvailable(n);
    std::memcpy(&v, buffer_.data() + position_, n);
    position_ += n;
    if (n > 1 && SwapsBytes(byteOrder_)) StreamDetail::ReverseBytes(v);
    return *this;
  }

  template <typename T>
  ByteStream& WriteValue(const T& value) {
    T v = value;
    if (sizeof(T) > 1 && SwapsBytes(byteOrder_)) StreamDetail::ReverseBytes(v);
    Store(&v, sizeof(T));
    return *this;
  }

 private:
  // Raises the typed-read message unless n bytes lie at the position.
  void CheckAvailable(unsigned n) const;
  bool Available(uint64_t n) const { return static_cast<uint64_t>(position_) + n <= buffer_.size(); }
  // Copies n bytes to the position, growing the buffer as needed.
  void Store(const void* bytes, unsigned n);

  std::vector<uint8_t> buffer_;
  unsigned position_ = 0;
};

}  // namespace Util
