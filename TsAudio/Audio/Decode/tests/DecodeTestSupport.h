/*
 * Supports the decoder tests with a private scratch folder, WAV and raw-float file access, and a
 * builder for hand-made headers. A test keeps one Scratch alive for as long as it needs its files,
 * because the destructor deletes the whole tree. WriteWav goes through the Vodove encoder, while
 * Bytes assembles a file byte by byte and WriteBytes stores it. DecodeAll drains a Stream into one
 * vector that can be compared with what ReadFloats loads from a reference file.
 */
#pragma once

// Scratch folder, shell helpers and byte builders for the decoder tests.

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "TsAudio/Audio/Decode/Stream.h"
#include "TsAudio/Audio/Decode/Vodove/Decoders.h"

namespace DecodeTest {

// Uses lstat, so a symbolic link is itself unlinked and its target is never entered. A folder is
// emptied depth first, since rmdir only removes empty ones.
inline void RemoveTree(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    if (DIR* d = opendir(path.c_str())) {
      while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") RemoveTree(path + "/" + n);
      }
      closedir(d);
    }
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

class Scratch {
 public:
  Scratch() {
    char tmpl[] = "/tmp/TsDecodeXXXXXX";
    // mkdtemp overwrites the X characters in place, so the template has to be a writable array and
    // not a string literal.
    if (mkdtemp(tmpl)) root_ = tmpl;
  }
  ~Scratch() { RemoveTree(root_); }
  std::string Path(const std::string& name) const { return root_ + "/" + name; }
  const std::string& Root() const { return root_; }

 private:
  std::string root_;
};

// Interleaved float (bytes 4) or 16-bit (bytes 2) WAV; value(frame, channel).
inline bool WriteWav(const std::string& path, uint32_t channels, uint64_t frames,
                     const std::function<float(uint64_t, uint32_t)>& value, uint32_t bytes = 4,
                     uint32_t rate = 44100) {
  Vodove::Encode::WAV::Encoder::Settings settings;
  settings.channels = channels;
  settings.bytesPerSample = bytes;
  settings.sampleRate = rate;
  settings.isFloat = bytes == 4;
  bool ok = false;
  Vodove::Encode::WAV::Encoder encoder(settings, String(path.c_str()), ok);
  if (!ok) return false;
  std::vector<float> chunk;
  for (uint64_t f = 0; f < frames;) {
    // Converts at most 65536 frames at a time to bound the buffer: 100000 frames go out as 65536
    // and then 34464.
    const uint64_t n = std::min<uint64_t>(frames - f, 65536);
    chunk.resize(size_t(n * channels));
    for (uint64_t i = 0; i < n; ++i)
      for (uint32_t c = 0; c < channels; ++c) chunk[size_t(i * channels + c)] = value(f + i, c);
    if (!encoder.Write(uint32_t(n), chunk.data())) return false;
    f += n;
  }
  return encoder.Finish();
}

// Runs a shell command quietly; true on exit status 0.
inline bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::vector<float> ReadFloats(const std::string& path) {
  std::vector<uint8_t> b = ReadBytes(path);
  // One to three bytes left over at the end of the file are dropped.
  std::vector<float> v(b.size() / 4);
  for (size_t i = 0; i < v.size(); ++i) {
    // Builds the word from little-endian bytes by shifting, so the result does not depend on the
    // host's byte order. The memcpy then reinterprets the bits without breaking aliasing rules.
    uint32_t u = uint32_t(b[4 * i]) | uint32_t(b[4 * i + 1]) << 8 | uint32_t(b[4 * i + 2]) << 16 |
                 uint32_t(b[4 * i + 3]) << 24;
    std::memcpy(&v[i], &u, 4);
  }
  return v;
}

// Little- and big-endian byte builder for hand-made files.
struct Bytes {
  std::vector<uint8_t> b;
  // Copies exactly four characters, so t must have at least four; a short tag needs its trailing
  // spaces, as in "fmt ".
  Bytes& Tag(const char* t) {
    b.insert(b.end(), t, t + 4);
    return *this;
  }
  Bytes& Text(const char* t) {
    b.insert(b.end(), t, t + std::strlen(t));
    return *this;
  }
  Bytes& U8(uint32_t v) {
    b.push_back(uint8_t(v));
    return *this;
  }
  // U8 keeps only the low eight bits, so the shifts need no masks: LE16(0x1234) appends 34 12, and
  // BE16 appends 12 34.
  Bytes& LE16(uint32_t v) { return U8(v).U8(v >> 8); }
  Bytes& LE32(uint32_t v) { return U8(v).U8(v >> 8).U8(v >> 16).U8(v >> 24); }
  Bytes& BE16(uint32_t v) { return U8(v >> 8).U8(v); }
  Bytes& BE32(uint32_t v) { return U8(v >> 24).U8(v >> 16).U8(v >> 8).U8(v); }
  Bytes& Raw(const std::vector<uint8_t>& r) {
    b.insert(b.end(), r.begin(), r.end());
    return *this;
  }
  Bytes& Zeros(size_t n) {
    b.insert(b.end(), n, 0);
    return *this;
  }
};

// Reads a whole stream as interleaved floats in blocks, bounded so that a
// decoder that never ends fails the test instead of hanging it.
inline std::vector<float> DecodeAll(Audio::Decode::Stream& d, uint32_t block = 1000, size_t maxFrames = 10000000) {
  std::vector<float> out;
  const uint32_t channels = uint32_t(d.GetStreamFormat().numChannels);
  std::vector<float> buf(size_t(block) * channels);
  size_t frames = 0;
  for (;;) {
    uint32_t got = 0;
    d.ReadFloatInterleaved(block, buf.data(), &got);
    if (got == 0) break;
    out.insert(out.end(), buf.begin(), buf.begin() + ptrdiff_t(got) * channels);
    frames += got;
    // Checked after the block is stored, so a runaway decoder returns more than maxFrames frames,
    // which lets a caller detect the overrun.
    if (frames > maxFrames) break;
  }
  return out;
}

}  // namespace DecodeTest
