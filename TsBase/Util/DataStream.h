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

// Base of the concrete streams: forwards every typed read and write to the
// derived class's ReadValue and WriteValue templates (bools travel as one
// byte, any non-zero byte reads as true) and keeps the byte order and the
// text-prefix setting.
template <typename Derived>
class TypedDataStream : public DataStream {
 public:
  int GetByteOrder() const override { return byteOrder_; }
  void SetByteOrder(int order) override { byteOrder_ = order; }
  bool GetStringLengthPrefix() const override { return prefix_; }
  void SetStringLengthPrefix(bool on) override { prefix_ = on; }

  using DataStream::Read;
  using DataStream::Write;
  DataStream& Read(bool& v) override { return Self().ReadValue(v); }
  DataStream& Read(char& v) override { return Self().ReadValue(v); }
  DataStream& Read(signed char& v) override { return Self().ReadValue(v); }
  DataStream& Read(unsigned char& v) override { return Self().ReadValue(v); }
  DataStream& Read(short& v) override { return Self().ReadValue(v); }
  DataStream& Read(unsigned short& v) override { return Self().ReadValue(v); }
  DataStream& Read(int& v) override { return Self().ReadValue(v); }
  DataStream& Read(unsigned int& v) override { return Self().ReadValue(v); }
  DataStream& Read(long long& v) override { return Self().ReadValue(v); }
  DataStream& Read(unsigned long long& v) override { return Self().ReadValue(v); }
  DataStream& Read(long& v) override { return Self().ReadValue(v); }
  DataStream& Read(unsigned long& v) override { return Self().ReadValue(v); }
  DataStream& Read(float& v) override { return Self().ReadValue(v); }
  DataStream& Read(double& v) override { return Self().ReadValue(v); }

  DataStream& Write(bool v) override {
    const unsigned char b = v ? 1 : 0;
    return Self().WriteValue(b);
  }
  DataStream& Write(char v) override { return Self().WriteValue(v); }
  DataStream& Write(signed char v) override { return Self().WriteValue(v); }
  DataStream& Write(unsigned char v) override { return Self().WriteValue(v); }
  DataStream& Write(short v) override { return Self().WriteValue(v); }
  DataStream& Write(unsigned short v) override { return Self().WriteValue(v); }
  DataStream& Write(int v) override { return Self().WriteValue(v); }
  DataStream& Write(unsigned int v) override { return Self().WriteValue(v); }
  DataStream& Write(long long v) override { return Self().WriteValue(v); }
  DataStream& Write(unsigned long long v) override { return Self().WriteValue(v); }
  DataStream& Write(long v) override { return Self().WriteValue(v); }
  DataStream& Write(unsigned long v) override { return Self().WriteValue(v); }
  DataStream& Write(float v) override { return Self().WriteValue(v); }
  DataStream& Write(double v) override { return Self().WriteValue(v); }

 protected:
  int byteOrder_ = Native;
  bool prefix_ = true;

 private:
  Derived& Self() { return static_cast<Derived&>(*this); }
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
