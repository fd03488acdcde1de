#pragma once

// Scratch folder, shell helpers and byte readers for the encoder tests.

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TsAudio/Audio/Encode/Stream.h"

namespace EncodeTest {

class Scratch {
 public:
  Scratch() {
    char tmpl[] = "/tmp/TsEncodeXXXXXX";
    if (mkdtemp(tmpl)) root_ = tmpl;
  }
  ~Scratch() {
    if (DIR* d = opendir(root_.c_str())) {
      while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") unlink((root_ + "/" + n).c_str());
      }
      closedir(d);
    }
    rmdir(root_.c_str());
  }
  std::string Path(const std::string& name) const { return root_ + "/" + name; }

 private:
  std::string root_;
};

inline Util::FilePath ToPath(const std::string& p) { return Util::FilePath(String(p)); }

// Standard output of a shell command (standard error dropped).
inline std::string Capture(const std::string& command) {
  std::string out;
  if (FILE* f = popen((command + " 2>/dev/null").c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
    pclose(f);
  }
  return out;
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::string Text4(const std::vector<uint8_t>& b, size_t at) {
  return at + 4 <= b.size() ? std::string(reinterpret_cast<const char*>(&b[at]), 4) : std::string();
}
inline uint32_t LE16(const std::vector<uint8_t>& b, size_t at) { return b.at(at) | (b.at(at + 1) << 8); }
inline uint32_t LE32(const std::vector<uint8_t>& b, size_t at) { return LE16(b, at) | (LE16(b, at + 2) << 16); }
inline uint32_t BE16(const std::vector<uint8_t>& b, size_t at) { return (b.at(at) << 8) | b.at(at + 1); }
inline uint32_t BE32(const std::vector<uint8_t>& b, size_t at) { return (BE16(b, at) << 16) | BE16(b, at + 2); }

inline Audio::StreamFormat Format(int channels, int bytes, uint32_t rate, bool isFloat, uint32_t mask = 0) {
  Audio::StreamFormat f;
  f.numChannels = channels;
  f.bytesPerSample = bytes;
  f.sampleRate = rate;
  f.isFloat = isFloat;
  f.channelMask = mask;
  return f;
}

inline Audio::Marker MakeMarker(uint32_t start, checked_value<unsigned> end, const char* name, const char* comment) {
  Audio::Marker m;
  m.start = start;
  m.end = end;
  m.name = String(name);
  m.comment = String(comment);
  return m;
}

}  // namespace EncodeTest
