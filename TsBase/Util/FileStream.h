#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

#include "TsBase/Util/DataStream.h"
#include "TsBase/Util/File.h"
#include "TsBase/Util/Path.h"

namespace Util {

// A data stream over a file, with the same byte layout as the memory stream.
// The position is the file's own. File errors come out as DataStreamIO whose
// message names the operation and carries the file error's description.
class FileStream : public TypedDataStream<FileStream> {
 public:
  using TypedDataStream<FileStream>::Read;
  using TypedDataStream<FileStream>::Write;
  // `mode` is a set of File::OpenFlags bits. Raises "Can't open file: %1".
  FileStream(const FilePath& path, int mode);
  FileStream(const FilePath& path, File::OpenFlags mode);
  // Closes the file if still open, ignoring a failure; call Close to learn of one.
  ~FileStream() override = default;

  void Close();
  const FilePath& GetPath() const { return file_.GetPath(); }


  DataStream& Read(String& v) override;
  DataStream& Read(std::vector<uint8_t>& v) override;
  void ReadBytes(unsigned count, void* destination) override;

  DataStream& Write(const String& v) override;
  DataStream& Write(const std::vector<uint8_t>& v) override;
  void WriteBytes(unsigned count, const void* source) override;

  // True only after a read tried to go past the end; a SetPosition clears it.
  bool AtEnd() const override;
  unsigned GetPosition() const override;
  unsigned GetSize() const override;
  unsigned GetRemaining() const override;
  void SetPosition(unsigned position) override;

  template <typename T>
  FileStream& ReadValue(T& v) {
    if constexpr (std::is_same_v<T, bool>) {
      unsigned char b = 0;
      ReadValue(b);
      v = b != 0;  // any non-zero byte is true
      return *this;
    }
    try {
      file_.Read(&v, sizeof(T));
    } catch (const Exception::FileIO& e) {
      RaiseExtract(v, e);
    }
    if (sizeof(T) > 1 && SwapsBytes(byteOrder_)) StreamDetail::ReverseBytes(v);
    return *this;
  }

  template <typename T>
  FileStream& WriteValue(const T& value) {
    T v = value;
    if (sizeof(T) > 1 && SwapsBytes(byteOrder_)) StreamDetail::ReverseBytes(v);
    try {
      file_.Write(&v, sizeof(T));
    } catch (const Exception::FileIO& e) {
      RaiseInsert(value, e);
    }
    return *this;
  }

 private:
  template <typename T>
  [[noreturn]] static void RaiseExtract(const T& v, const Exception::FileIO& e) {
    Raise(ArgOf(String("Can't extract %1: %2"), v).Arg(e.getDescription()), __LINE__);
  }
  template <typename T>
  [[noreturn]] static void RaiseInsert(const T& v, const Exception::FileIO& e) {
    Raise(ArgOf(String("Can't insert %1: %2"), v).Arg(e.getDescription()), __LINE__);
  }
  [[noreturn]] static void Raise(const String& message, int line);

  static String ArgOf(const String& s, bool v) { return s.Arg(static_cast<int>(v)); }
  static String ArgOf(const String& s, char v) { return s.Arg(v); }
  static String ArgOf(const String& s, signed char v) { return s.Arg(static_cast<int>(v)); }
  static String ArgOf(const String& s, unsigned char v) { return s.Arg(static_cast<unsigned>(v)); }
  template <typename T>
  static String ArgOf(const String& s, T v) {
    return s.Arg(v);
  }

  mutable File file_;
};

}  // namespace Util
