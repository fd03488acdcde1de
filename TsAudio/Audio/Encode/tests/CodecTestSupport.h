#pragma once

// Signals, alignment search and file read-back for the lossy codec tests.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "TsAudio/Audio/Decode/Factory.h"
#include "TsAudio/Audio/Encode/tests/EncodeTestSupport.h"

namespace CodecTest {

// Interleaved test music: two detuned partials per channel and a slow
// envelope, so that a wrong alignment cannot correlate well.
inline std::vector<float> Music(uint32_t frames, int channels, float rate) {
  std::vector<float> s(size_t(frames) * channels);
  const double pi = 3.14159265358979323846;
  for (uint32_t f = 0; f < frames; ++f) {
    const double t = f / double(rate);
    const double env = 0.6 + 0.4 * std::sin(2 * pi * 3.0 * t);
    for (int c = 0; c < channels; ++c) {
      const double a = std::sin(2 * pi * (440.0 + 110.0 * c) * t) + 0.5 * std::sin(2 * pi * (1237.0 + 31.0 * c) * t);
      s[size_t(f) * channels + c] = float(0.4 * env * a);
    }
  }
  return s;
}

// Normalised correlation of channel c of `out` delayed by `lag` against `in`,
// over `count` frames from `from`.
inline double Correlation(const std::vector<float>& in, const std::vector<float>& out, int channels, int c,
                          long lag, size_t from, size_t count) {
  double xy = 0, xx = 0, yy = 0;
  for (size_t i = from; i < from + count; ++i) {
    const size_t j = i + size_t(lag);
    if (i * channels + c >= in.size() || j * channels + c >= out.size()) break;
    const double x = in[i * channels + c], y = out[j * channels + c];
    xy += x * y;
    xx += x * x;
    yy += y * y;
  }
  return xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0.0;
}

// The lag in [0, maxLag] at which `out` best matches `in` on channel 0.
inline long BestLag(const std::vector<float>& in, const std::vector<float>& out, int channels, long maxLag,
                    size_t from, size_t count, double* best = nullptr) {
  long bestLag = 0;
  double bestValue = -2;
  for (long lag = 0; lag <= maxLag; ++lag) {
    const double v = Correlation(in, out, channels, 0, lag, from, count);
    if (v > bestValue) {
      bestValue = v;
      bestLag = lag;
    }
  }
  if (best) *best = bestValue;
  return bestLag;
}

// Every frame of a file through the system's decoders, interleaved.
inline std::vector<float> ReadAll(const std::string& path, Audio::StreamFormat* format = nullptr) {
  std::vector<float> all;
  std::shared_ptr<Audio::Decode::Stream> d = Audio::Decode::OpenDecoder(EncodeTest::ToPath(path));
  if (!d) return all;
  const Audio::StreamFormat f = d->Sync();
  if (format) *format = f;
  std::vector<float> block(4096 * size_t(f.numChannels));
  for (;;) {
    uint32_t got = 0;
    d->ReadFloatInterleaved(4096, block.data(), &got);
    if (got == 0) break;
    all.insert(all.end(), block.begin(), block.begin() + size_t(got) * f.numChannels);
  }
  d->Close();
  return all;
}

// Interleaved 32-bit floats of a file as ffmpeg's own decoder gives them.
inline std::vector<float> FfmpegFloat(const std::string& path) {
  const std::string out = EncodeTest::Capture("ffmpeg -v error -i '" + path + "' -f f32le -acodec pcm_f32le -");
  std::vector<float> v(out.size() / 4);
  if (!v.empty()) std::memcpy(v.data(), out.data(), v.size() * 4);
  return v;
}

// Whether the ffmpeg command-line tool runs here.
inline bool HaveFfmpeg() { return !EncodeTest::Capture("ffmpeg -version").empty(); }

}  // namespace CodecTest
