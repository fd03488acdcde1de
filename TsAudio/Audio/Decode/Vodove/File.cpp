#include "TsAudio/Audio/Decode/Vodove/File.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace Vodove {

namespace {
void Store(int* error, int value) {
  if (error) *error = value;
}
}  // namespace

File::File(const String& path, bool& opened, uint32_t flags, int* error)
    : lock_(String("Vodove File %1").Arg(path)), path_(path) {
  opened = Open(flags, error);
}

File::~File() { Close(); }

bool File::Open(uint32_t flags, int* error) {
  Atomic::ScopedLock hold(&lock_);
  if (stream_) {
    std::fclose(stream_);
    stream_ = nullptr;
  }
  position_ = 0;
  last_ = LastPositioned;
  if (path_.IsEmpty()) return false;
  append_ = (flags & OpenAppend) != 0;
  const bool readable = (flags & (OpenRead | OpenReadWrite)) != 0 || (flags & (OpenRead | OpenWrite | OpenReadWrite | OpenAppend)) == 0;
  const bool writable = (flags & (OpenWrite | OpenReadWrite | OpenAppend)) != 0;
  std::string mode;
  if (readable && !writable)
    mode = "r";
  else if (!readable)
    mode = "w";
  else if (flags & OpenTruncate)
    mode = "w+";
  else if (flags & OpenAppend)
    mode = "a+";
  else
    mode = "r+";
  mode += (flags & OpenText) ? "t" : "b";
  if (mode.compare(0, 2, "r+") == 0) {
    // Create a missing file without truncating an existing one, then reopen.
    std::FILE* f = std::fopen(path_.CStr(), "a+b");
    if (f) f = std::freopen(path_.CStr(), mode.c_str(), f);
    stream_ = f;
  } else {
    stream_ = std::fopen(path_.CStr(), mode.c_str());
  }
  if (!stream_) {
    Store(error, errno);
    return false;
  }
  struct stat st;
  size_ = fstat(fileno(stream_), &st) == 0 ? uint64_t(st.st_size) : 0;
  const off_t at = ftello(stream_);
  position_ = at < 0 ? 0 : uint64_t(at);
  return true;
}

bool File::Close() {
  Atomic::ScopedLock hold(&lock_);
  if (!stream_) return true;
  const bool ok = std::fclose(stream_) == 0;
  stream_ = nullptr;
  return ok;
}

int File::Descriptor() const {
  Atomic::ScopedLock hold(&lock_);
  return stream_ ? fileno(stream_) : -1;
}

bool File::SeekStream(uint64_t offset, int* error) {
  last_ = LastPositioned;
  if (fseeko(stream_, off_t(offset), SEEK_SET) != 0) {
    Store(error, errno);
    return false;
  }
  position_ = offset;
  return true;
}

bool File::Seek(uint64_t offset) {
  Atomic::ScopedLock hold(&lock_);
  if (!stream_) return false;
  if (offset == position_) return true;
  return SeekStream(offset, nullptr);
}

bool File::Flush() {
  Atomic::ScopedLock hold(&lock_);
  return stream_ && std::fflush(stream_) == 0;
}

bool File::Exists(const String& path) { return access(path.CStr(), F_OK) == 0; }
bool File::Remove(const String& path) { return std::remove(path.CStr()) == 0; }

bool File::Read(uint32_t count, void* buffer, checked_value<uint64_t> position, int* error) {
  Atomic::ScopedLock hold(&lock_);
  if (count == 0) return true;
  if (!stream_ || !buffer) return false;
  if (last_ == LastWrite && std::fflush(stream_) != 0) {
    Store(error, errno);
    return false;
  }
  if (last_ == LastWrite) last_ = LastPositioned;
  if (position.valid() && (position.get() != position_ || last_ == LastWrite)) {
    if (!SeekStream(position.get(), error)) return false;
  }
  const size_t got = std::fread(buffer, 1, count, stream_);
  position_ += got;
  last_ = LastRead;
  if (got != count) {
    Store(error, std::ferror(stream_) ? errno : 0);
    std::clearerr(stream_);
    return false;
  }
  return true;
}

bool File::Write(uint32_t count, const void* data, int* error) {
  Atomic::ScopedLock hold(&lock_);
  if (count == 0) return true;
  if (!stream_ || !data) return false;
  if ((append_ && last_ != LastWrite) || (!append_ && last_ == LastRead)) {
    if (!SeekStream(size_, error)) return false;
  }
  last_ = LastWrite;
  if (append_) position_ = size_;
  const size_t put = std::fwrite(data, 1, count, stream_);
  position_ += put;
  size_ = std::max(size_, position_);
  if (put != count) {
    Store(error, errno);
    return false;
  }
  return true;
}

bool File::WriteAt(const void* data, uint64_t length, uint64_t offset, int* error) {
  Atomic::ScopedLock hold(&lock_);
  if (length == 0) return true;
  if (!stream_ || !data || append_) return false;
  if (last_ != LastWrite || offset != position_) {
    if (last_ == LastWrite) std::fflush(stream_);
    if (!SeekStream(offset, error)) return false;
  }
  last_ = LastWrite;
  const size_t put = std::fwrite(data, 1, size_t(length), stream_);
  position_ += put;
  size_ = std::max(size_, offset + put);
  if (put != length) {
    Store(error, errno);
    return false;
  }
  return true;
}

bool File::Append(uint32_t count, const void* data, uint64_t& offset, int* error) {
  Atomic::ScopedLock hold(&lock_);
  offset = size_;
  if (!append_ && stream_ && position_ != size_) {
    if (!SeekStream(size_, error)) return false;
  }
  return Write(count, data, error);
}

bool File::Extend(uint64_t bytes, uint64_t& oldSize) {
  Atomic::ScopedLock hold(&lock_);
  Flush();
  oldSize = size_;
  return SetSize(size_ + bytes);
}

bool File::SetSize(uint64_t size) {
  Atomic::ScopedLock hold(&lock_);
  if (!stream_) return false;
  std::fflush(stream_);
  if (ftruncate(fileno(stream_), off_t(size)) != 0) return false;
  size_ = size;
  return true;
}

MemoryMappedFileCache::mmap_struct::~mmap_struct() {
  if (address && last >= first) munmap(address, size_t(last - first + 1));
}

bool MemoryMappedFileCache::Append(uint32_t count, const void* data, uint64_t& offset, int* error) {
  if (!file_) {
    if (error) *error = 9;
    return false;
  }
  return file_->Append(count, data, offset, error);
}

bool MemoryMappedFileCache::Extend(uint64_t bytes, uint64_t& oldSize) { return file_ && file_->Extend(bytes, oldSize); }

bool MemoryMappedFileCache::Flush() { return file_ && file_->Flush(); }

std::shared_ptr<MemoryMappedFileCache::mmap_struct> MemoryMappedFileCache::FindRegion(uint64_t first, uint64_t last) const {
  auto it = regions_.upper_bound(first);
  if (it != regions_.begin()) {
    auto before = std::prev(it);
    if (before->second->last >= first) return before->second;
  }
  if (it != regions_.end() && it->first <= last) return it->second;
  return nullptr;
}

bool MemoryMappedFileCache::Map(uint64_t first, uint64_t last) {
  const uint64_t page = uint64_t(sysconf(_SC_PAGESIZE));
  if (last < first) {
    auto r = FindRegion(first, first);
    return r && r->first <= first && r->last >= first;
  }
  if (!file_ || file_->Descriptor() < 0) return false;
  // Bytes still in the stream's buffer are not in the file yet: a mapping of
  // them would fault when touched. Flush, then map only what is on disk.
  if (!file_->Flush()) return false;
  struct stat st;
  if (fstat(file_->Descriptor(), &st) != 0 || st.st_size <= 0) return false;
  const uint64_t onDisk = uint64_t(st.st_size);
  if (last >= onDisk + page - 1 - (onDisk + page - 1) % page) return false;
  uint64_t start = first - first % page;
  const uint64_t end = std::min(last - last % page + page - 1, onDisk - 1);
  for (;;) {
    auto r = FindRegion(start, end);
    if (!r) break;
    if (r->first <= start && r->last >= end) return true;
    if (r->first <= start) {
      start = r->last + 1;
      if (start % page != 0 || start > end) return false;
      continue;
    }
    return false;
  }
  const size_t bytes = size_t(end - start + 1);
  void* address = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, file_->Descriptor(), off_t(start));
  if (address == MAP_FAILED) return false;
  auto region = std::make_shared<mmap_struct>();
  region->first = start;
  region->last = end;
  region->address = address;
  regions_.emplace(start, region);
  return true;
}

bool MemoryMappedFileCache::Transfer(uint8_t* data, uint64_t length, uint64_t offset, bool toFile, int* error) {
  if (!file_) {
    if (error) *error = 9;
    return false;
  }
  const uint64_t fileSize = file_->GetSize();
  while (length > 0) {
    auto r = FindRegion(offset, offset);
    if (r && r->first <= offset) {
      // Only the part of a mapping that lies inside the file is touched.
      const uint64_t limit = std::min(r->last, fileSize > 0 ? fileSize - 1 : 0);
      if (offset <= limit && fileSize > 0) {
        const uint64_t n = std::min(length, limit - offset + 1);
        uint8_t* at = static_cast<uint8_t*>(r->address) + (offset - r->first);
        if (toFile)
          std::memcpy(at, data, size_t(n));
        else
          std::memcpy(data, at, size_t(n));
        data += n;
        offset += n;
        length -= n;
        continue;
      }
    }
    auto next = FindRegion(offset + 1, offset + length - 1);
    uint64_t n = length;
    if (next && next->first > offset) n = std::min(length, next->first - offset);
    if (toFile) {
      if (!file_->WriteAt(data, n, offset, error)) return false;
    } else {
      n = std::min<uint64_t>(n, 0xFFFFFFFFu);
      if (!file_->Read(uint32_t(n), data, checked_value<uint64_t>(offset), error)) return false;
    }
    data += n;
    offset += n;
    length -= n;
  }
  return true;
}

bool MemoryMappedFileCache::Read(void* data, uint64_t length, uint64_t offset, int* error) {
  return Transfer(static_cast<uint8_t*>(data), length, offset, false, error);
}

bool MemoryMappedFileCache::Write(const void* data, uint64_t length, uint64_t offset, int* error) {
  return Transfer(static_cast<uint8_t*>(const_cast<void*>(data)), length, offset, true, error);
}

}  // namespace Vodove
