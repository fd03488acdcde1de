#pragma once

// A small AIFF-C file that no decoder reads: stereo, 16-bit, 44100 Hz, 1000
// frames of silence, its common chunk naming a compression no one knows
// (type "QX12", named "Made-up 3:1").

#include <cstdint>
#include <string>

namespace test_files {

inline std::string UnreadableAifc() {
  std::string bytes;
  auto be = [&](uint32_t v, int n) {
    for (int k = n - 1; k >= 0; --k) bytes.push_back(char((v >> (8 * k)) & 0xFF));
  };
  bytes += "FORM";
  be(0, 4);
  bytes += "AIFCFVER";
  be(4, 4);
  be(0xA2805140, 4);
  bytes += "COMM";
  be(34, 4);
  be(2, 2);       // channels
  be(1000, 4);    // frames
  be(16, 2);      // bits
  be(0x400E, 2);  // 44100 Hz as an 80-bit number
  be(0xAC440000, 4);
  be(0, 4);
  bytes += "QX12";
  bytes += char(11);
  bytes += "Made-up 3:1";
  bytes += "SSND";
  be(4008, 4);
  be(0, 4);
  be(0, 4);
  bytes.append(4000, '\0');
  return bytes;
}

// What the program says such a file holds.
inline const char* UnreadableAifcWords() {
  return "it holds AIFF-C audio compressed as \"Made-up 3:1\" (QX12), which no decoder here reads";
}

}  // namespace test_files
