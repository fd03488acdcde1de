#pragma once

// A stereo sine written to a WAV file, the same on both channels, for the
// programs the tests and benches start.

#include <filesystem>

namespace e2e {

struct Tone {
  int rate = 44100;
  int seconds = 1;
  double frequency = 997.0;
  double amplitude = 0.25;  // peak, full scale 1
  int bits = 24;            // 16 or 24
};

// Written a second at a time; false unless every frame was written.
bool writeToneFile(const std::filesystem::path& path, const Tone& tone);

}  // namespace e2e
