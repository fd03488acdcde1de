#pragma once

#include <cstdint>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Exception.h"
#include "TsBase/Util/String.h"

namespace Util {

namespace Exception {

// The only exception a stream operation lets out.
class DataStreamIO : public ::Exception::Base {
 public:
  DataStreamIO(const String& message, const String& file, int line) : ::Exception::Base(message, file, line) {}
  String getDescription() const override;
};

}  // namespace Exception

// Abstract stream of typed values in a fixed byte layout. Multi-byte values
// are least significant byte first for byte orders 0 and 1, most significant
// first for any other value. Texts are an unsigned 32-bit length and the UTF-8
// bytes; lengths over MaxStringLength are refused on reading.
class DataStream : private noncopyable {
 public:
  enum ByteOrder { Native = 0, LittleEndian = 1, BigEndian = 2 };
  static constexpr unsigned MaxStringLength = 200000;

  virtual ~DataStream() = default;

  virtual int GetByteOrder() const = 0;
  virtual void SetByteOrder(int order) = 0;
  virtual bool GetStringLengthPrefix() const = 0;
  virtual void SetStringLengthPrefix(bool on) = 0;

  virtual DataStream& Read(bool& v) = 0;
  virtual DataStream& Read(char& v) = 0;
  virtual DataStream& Read(signed char& v) = 0;
  virtual DataStream& Read(unsigned char& v) = 0;
  virtual DataStream& Read(short& v) = 0;
  virtual DataStream& Read(unsigned short& v) = 0;
  virtual DataStream& Read(int& v) = 0;
  virtual DataStream& Read(unsigned int& v) = 0;
  virtual DataStream& Read(long long& v) = 0;
  virtual DataStream& Read(unsigned long long& v) = 0;
  virtual DataStream& Read(long& v) = 0;
  virtual DataStream& Read(unsigned long& v) = 0;
  virtual DataStream& Read(float& v) = 0;
  virtual DataStream& Read(double& v) = 0;
  virtual DataStream& Read(String& v) = 0;
  // Reads as many bytes as the vector holds.
  virtual DataStream& Read(std::vector<uint8_t>& v) = 0;

  bool ReadBool() { return ReadAs<bool>(); }
  char ReadChar() { return ReadAs<char>(); }
  signed char ReadSignedChar() { return ReadAs<signed char>(); }
  unsigned char ReadUnsignedChar() { return ReadAs<unsigned char>(); }
  short ReadShort() { return ReadAs<short>(); }
  unsigned short ReadUnsignedShort() { return ReadAs<unsigned short>(); }
  int ReadInt() { return ReadAs<int>(); }
  unsigned int ReadUnsignedInt() { return ReadAs<unsigned int>(); }
  long long ReadLongLong() { return ReadAs<long long>(); }
  unsigned long long ReadUnsignedLongLong() { return ReadAs<unsigned long long>(); }
  long ReadLong() { return ReadAs<long>(); }
  unsigned long ReadUnsignedLong() { return ReadAs<unsigned long>(); }
  float ReadFloat() { return ReadAs<float>(); }
  double ReadDouble() { return ReadAs<double>(); }

  virtual void ReadBytes(unsigned count, void* destination) = 0;

  virtual DataStream& Write(bool v) = 0;
  virtual DataStream& Write(char v) = 0;
  virtual DataStream& Write(signed char v) = 0;
  virtual DataStream& Write(unsigned char v) = 0;
  virtual DataStream& Write(short v) = 0;
  virtual DataStream& Write(unsigned short v) = 0;
  virtual DataStream& Write(int v) = 0;
  virtual DataStream& Write(unsigned int v) = 0;
  virtual DataStream& Write(long long v) = 0;
  virtual DataStream& Write(unsigned long long v) = 0;
  virtual DataStream& Write(long v) = 0;
  virtual DataStream& Write(unsigned long v) = 0;
  virtual DataStream& Write(float v) = 0;
  virtual DataStream& Write(double v) = 0;
  virtual DataStream& Write(const String& v) = 0;
  virtual DataStream& Write(const std::vector<uint8_t>& v) = 0;
  virtual void WriteBytes(unsigned count, const void* source) = 0;

  virtual bool AtEnd() const = 0;
  virtual unsigned GetPosition() const = 0;
  virtual unsigned GetSize() const = 0;
  virtual unsigned GetRemaining() const = 0;
  virtual void SetPosition(unsigned position) = 0;

  // Moves the position by count bytes (modulo 2^32, so negative moves back).
  void Skip(int count) { SetPosition(GetPosition() + static_cast<unsigned>(count)); }

  // True when the setting asks for most significant byte first.
  static bool SwapsBytes(int order) { return order != Native && order != LittleEndian; }

 private:
  template <typename T>
  T ReadAs() {
    T v{};
    Read(v);
    return v;
  }
};

namespace StreamDetail {
// Reverses the bytes of a value in place.
template <typename T>
inline void ReverseBytes(T& v) {
  auto* p = reinterpret_cast<unsigned char*>(&v);
  for (unsigned i = 0, j = sizeof(T) - 1; i < j; ++i, --j) {
    unsigned char t = p[i];
    p[i] = p[j];
    p[j] = t;
  }
}
}  // namespace StreamDetail

}  // namespace Util
