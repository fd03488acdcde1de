#pragma once

// Helpers shared by the fuzz targets.

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace FuzzSupport {

// A private folder for the process, removed at exit.
class ScratchFolder {
 public:
  static ScratchFolder& Get() {
    static ScratchFolder folder;
    return folder;
  }
  const std::string& Path() const { return path_; }
  // Writes bytes to a file of the folder and returns its path.
  std::string Write(const std::string& name, const uint8_t* data, size_t size) const {
    const std::string file = path_ + "/" + name;
    if (std::FILE* f = std::fopen(file.c_str(), "wb")) {
      if (size) std::fwrite(data, 1, size, f);
      std::fclose(f);
    }
    return file;
  }
  // Empties the folder (one level of subfolders).
  void Clear() const { RemoveInside(path_); }

 private:
  ScratchFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tavro-fuzz-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data())) path_ = buffer.data();
  }
  ~ScratchFolder() {
    RemoveInside(path_);
    rmdir(path_.c_str());
  }
  static void RemoveInside(const std::string& dir) {
    if (dir.empty()) return;
    if (DIR* d = opendir(dir.c_str())) {
      while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        const std::string full = dir + "/" + name;
        struct stat st;
        if (lstat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
          RemoveInside(full);
          rmdir(full.c_str());
        } else {
          unlink(full.c_str());
        }
      }
      closedir(d);
    }
  }
  std::string path_;
};

// Takes bytes off the front of an input.
class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Take() {
    if (!size_) return 0;
    --size_;
    return *data_++;
  }
  uint32_t Take32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | Take();
    return v;
  }
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  const uint8_t* data_;
  size_t size_;
};

}  // namespace FuzzSupport
