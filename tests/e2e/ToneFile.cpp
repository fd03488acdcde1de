/*
 * Renders a sine one second at a time into a block of interleaved stereo floats, which libsndfile
 * converts to the chosen PCM depth.
 */
#include "tests/e2e/ToneFile.h"

#include <sndfile.h>

#include <cmath>
#include <vector>

namespace e2e {

bool writeToneFile(const std::filesystem::path& path, const Tone& tone) {
  if (tone.rate <= 0 || tone.seconds < 0 || (tone.bits != 16 && tone.bits != 24)) return false;
  SF_INFO info{};
  info.samplerate = tone.rate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | (tone.bits == 16 ? SF_FORMAT_PCM_16 : SF_FORMAT_PCM_24);
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) return false;
  std::vector<float> block(size_t(tone.rate) * 2);
  sf_count_t written = 0;
  for (int s = 0; s < tone.seconds; ++s) {
    for (int i = 0; i < tone.rate; ++i) {
      // Time counts from the start of the file, so the phase runs on unbroken from one block to
      // the next.
      const double t = (double(s) * tone.rate + i) / tone.rate;
      const float v = float(tone.amplitude * std::sin(2.0 * M_PI * tone.frequency * t));
      block[2 * size_t(i)] = v;
      block[2 * size_t(i) + 1] = v;
    }
    written += sf_writef_float(file, block.data(), tone.rate);
  }
  // The close comes first so that it happens even after a short write.
  return sf_close(file) == 0 && written == sf_count_t(tone.rate) * tone.seconds;
}

}  // namespace e2e
