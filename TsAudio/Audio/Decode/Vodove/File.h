#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/CriticalSection.h"
#include "TsBase/Util/String.h"

namespace Vodove {

// The engine's stdio file with 64-bit offsets, its own size and position
// record and a recursive lock around every operation. Nothing throws: each
// operation returns false and stores errno where a system call failed.
class File : private noncopyable {
 public:
  enum OpenFlags : uint32_t {
    OpenRead = 1,
    OpenWrite = 2,
    OpenReadWrite = 4,
    OpenAppend = 8,
    OpenTruncate = 16,
    OpenText = 32,
  };

  File(const String& path, bool& opened, uint32_t flags, int* error);
  virtual ~File();

  virtual bool Read(uint32_t count, void* buffer, checked_value<uint64_t> position, int* error);
  virtual bool Write(uint32_t count, const void* data, int* error);
  virtual bool WriteAt(const void* data, uint64_t length, uint64_t offset, int* error);
  virtual bool Append(uint32_t count, const void* data, uint64_t& offset, int* error);
  virtual bool Extend(uint64_t bytes, uint64_t& oldSize);
  virtual bool SetSize(uint64_t size);

  bool Open(uint32_t flags, int* error);
  bool Close();
  bool Seek(uint64_t offset);
  bool Flush();
  bool IsOpen() const { return stream_ != nullptr; }
  int Descriptor() const;
  uint64_t GetSize() const { return size_; }
  uint64_t GetPosition() const { return position_; }
  const String& GetPath() const { return path_; }

  static bool Exists(const String& path);
  static bool Remove(const String& path);

 private:
  enum LastOp { LastRead = 0, LastWrite = 1, LastPositioned = 2 };
  bool SeekStream(uint64_t offset, int* error);

  mutable Atomic::CriticalSection lock_;
  String path_;
  bool append_ = false;
  uint64_t size_ = 0;
  uint64_t position_ = 0;
  std::FILE* stream_ = nullptr;
  LastOp last_ = LastPositioned;
};

// Serves reads and writes of a file from memory-mapped regions where they
// exist, and through the file elsewhere. Not locked: one thread at a time.
class MemoryMappedFileCache {
 public:
  struct mmap_struct {
    uint64_t first = 1;
    uint64_t last = 0;
    void* address = nullptr;
    ~mmap_struct();
  };

  explicit MemoryMappedFileCache(File* file) : file_(file) {}
  virtual ~MemoryMappedFileCache() = default;
  virtual bool Append(uint32_t count, const void* data, uint64_t& offset, int* error);
  virtual bool Extend(uint64_t bytes, uint64_t& oldSize);

  bool Map(uint64_t first, uint64_t last);
  bool Read(void* data, uint64_t length, uint64_t offset, int* error);
  bool Write(const void* data, uint64_t length, uint64_t offset, int* error);
  std::shared_ptr<mmap_struct> FindRegion(uint64_t first, uint64_t last) const;
  bool Flush();
  size_t RegionCount() const { return regions_.size(); }

 private:
  bool Transfer(uint8_t* data, uint64_t length, uint64_t offset, bool toFile, int* error);

  File* file_;
  std::map<uint64_t, std::shared_ptr<mmap_struct>> regions_;
};

}  // namespace Vodove
