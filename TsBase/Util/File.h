#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Exception.h"
#include "TsBase/Util/Path.h"
#include "TsBase/Util/String.h"

namespace Util {

// Access and modification time, seconds since 1970 cut to 32 bits.
struct FileTimes {
  int32_t accessTime = 0;
  int32_t modificationTime = 0;
};

namespace Exception {

// The exception of every file and folder operation.
class FileIO : public ::Exception::Base {
 public:
  enum Kind : int32_t {
    FileNotFound = 0,
    OpenError = 1,
    ReadError = 2,
    WriteError = 3,
    CloseError = 4,
    RemoveError = 5,
    RenameError = 6,
    UnexpectedError = 7,
  };

  FileIO(const String& message, const FilePath& file, Kind kind, int32_t errorNumber);
  FileIO(const String& message, const FolderPath& folder, Kind kind, int32_t errorNumber);
  FileIO(const String& message, int32_t errorNumber);
  ~FileIO() override = default;

  // Base description, then "\nFileIO:\n", the path as stored, ": " and the kind.
  String getDescription() const override;

  const FilePath& GetFile() const { return file_; }
  const FolderPath& GetFolder() const { return folder_; }
  Kind GetKind() const { return kind_; }
  int32_t GetErrorNumber() const { return errorNumber_; }

  // Records the throw site; returns *this so that a throw can follow.
  FileIO& At(const String& source, int line) {
    SetLocation(source, line);
    return *this;
  }

  static String KindText(int32_t kind);

 private:
  FilePath file_;
  FolderPath folder_;
  Kind kind_;
  int32_t errorNumber_;
};

}  // namespace Exception

// A named file on disk, opened through the C stream library.
class File : private noncopyable {
 public:
  enum class OpenFlags : uint32_t {
    None = 0,
    Binary = 0x01,
    Read = 0x02,
    Write = 0x04,
    ReadWrite = 0x08,
    Append = 0x10,
    Truncate = 0x20,
    Text = 0x40,
    CreateNew = 0x80,
  };
  enum class CopyMode : int {
    Overwrite = 0,
    FailIfExists = 1,
  };

  File() = default;
  explicit File(const FilePath& path);
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  ~File();

  void SetPath(const FilePath& path);
  const FilePath& GetPath() const { return path_; }
  bool IsOpen() const { return handle_ != nullptr; }
  OpenFlags GetOpenFlags() const { return flags_; }
  bool Exists() const;
  bool IsReadable() const;
  bool IsWritable() const;

  void Open(OpenFlags flags);
  void Close();
  void Read(void* buffer, uint32_t count);
  std::vector<uint8_t> ReadAll();
  void Write(const void* data, uint32_t count);
  bool Flush();
  void Seek(uint64_t offset);
  checked_value<int64_t> Tell() const;
  bool IsEOF() const;
  checked_value<uint64_t> GetSize() const;
  checked_value<uint64_t> GetRemaining() const;

  void SetPermissions(mode_t mode);
  void SetTimes(const FileTimes& times);
  void GetTimes(FileTimes& times) const;
  // Always 0 here: this platform keeps no creator codes.
  uint32_t GetCreatorCode() const;

  void Remove(bool throwOnError);
  static void Rename(const FilePath& from, const FilePath& to);
  // Copies through a hidden file beside the target ("<folder>/" +
  // kPartialCopyPrefix + 6 characters), held locked while written and given
  // the target's name only when whole; FailIfExists never replaces an entry
  // there. Throws FileIO with the error number.
  static void Copy(const FilePath& from, const FilePath& to, CopyMode mode);
  static constexpr const char* kPartialCopyPrefix = ".tavro-partial-";
  // Gives the whole file at temp the name target: in place of an entry there
  // (replace), or only while the name is free. 0 or the error number (EEXIST
  // for a taken name); temp itself stays.
  static int GiveName(const std::string& temp, const std::string& target, bool replace);
  // Removes the hidden partial copies in folder that no running copy holds
  // (left by a program killed while copying); the count.
  static unsigned RemoveAbandonedPartialCopies(const FolderPath& folder);
  // Whether a file of `bytes` bytes can be made in folder now: a probe file
  // is created there and removed, and the folder's device must have that
  // much space free for the user. 0, or the error number that says why not
  // (ENOENT, EACCES, EROFS, ENOSPC, ...).
  static int CanCreateIn(const FolderPath& folder, uint64_t bytes);
  // Moves the file or folder to the trash of its device: the user's trash
  // ($XDG_DATA_HOME/Trash) when it is on the same device, else $top/.Trash/$uid
  // (a shared sticky .Trash) or $top/.Trash-$uid at the top of the item's
  // device. False, with the item left in place, when no trash could take it.
  static bool MoveToTrash(const FilePath& path);
  // Answers the device of the entry at a path (not following a last link).
  using DeviceOf = std::function<bool(const std::string& path, dev_t& device)>;
  // As above, with the devices told by deviceOf.
  static bool MoveToTrash(const FilePath& path, const DeviceOf& deviceOf);

 private:
  FilePath path_;
  std::FILE* handle_ = nullptr;
  OpenFlags flags_ = OpenFlags::None;
};

inline File::OpenFlags operator|(File::OpenFlags a, File::OpenFlags b) {
  return static_cast<File::OpenFlags>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
inline File::OpenFlags operator&(File::OpenFlags a, File::OpenFlags b) {
  return static_cast<File::OpenFlags>(static_cast<uint32_t>(a) & static_cast<uint32_t>(b));
}
inline File::OpenFlags& operator|=(File::OpenFlags& a, File::OpenFlags b) { return a = a | b; }
inline bool HasFlag(File::OpenFlags flags, File::OpenFlags flag) {
  return (static_cast<uint32_t>(flags) & static_cast<uint32_t>(flag)) != 0;
}

}  // namespace Util
