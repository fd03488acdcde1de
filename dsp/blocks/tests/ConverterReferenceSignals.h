#pragma once

// The converter's stored reference outputs (tests/data/converter-*.f32) and
// how they were made: each case converts the same stereo input, tones on the
// left and noise on the right, at the default filter in blocks of 512, and
// keeps the first kOutputs outputs of each channel, channel after channel in
// single precision.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "dsp/blocks/ResamplerEngine.h"

namespace ConverterReference {

constexpr unsigned kBlock = 512;
constexpr size_t kOutputs = 2560;

struct Case {
  unsigned inRate, outRate;
  bool fixedInput;
  bool floatBlocks;
};

constexpr Case kCases[] = {
    {44100, 48000, true, true},  {44100, 48000, true, false},  {44100, 48000, false, true},
    {44100, 48000, false, false}, {96000, 44100, true, true},  {96000, 44100, true, false},
    {96000, 44100, false, true},  {96000, 44100, false, false},
};

// The stored outputs a case's converter is held to now, and the latency of
// the converter that made them. At 96 -> 44.1 kHz both buffering modes run
// the prefiltered form, on the grid of the fixed-output outputs stored; the
// fixed-input ones stored lay 0.09 / 147 of an input sample off it.
struct Reference {
  Case stored;
  unsigned latency;
};

inline Reference ReferenceOf(const Case& c) {
  if (c.inRate == 96000 && c.outRate == 44100) return {{c.inRate, c.outRate, false, c.floatBlocks}, 62};
  return {c, c.inRate == 44100 ? (c.fixedInput ? 85u : 67u) : 0u};
}

inline std::string FileName(const Case& c) {
  return "converter-" + std::to_string(c.inRate) + "-" + std::to_string(c.outRate) +
         (c.fixedInput ? "-in" : "-out") + (c.floatBlocks ? "-float" : "-double") + ".f32";
}

// Left: three tones, the last near the lower Nyquist frequency (in the
// transition band) and, from 96 kHz, a fourth in the stop band; right: full
// band noise. The largest sum stays below 1.
inline std::vector<std::vector<double>> Input(const Case& c, size_t n) {
  std::vector<std::vector<double>> x(2, std::vector<double>(n));
  const double fs = c.inRate;
  const double edge = 0.49 * std::min(c.inRate, c.outRate);
  uint32_t state = 12345u;
  for (size_t i = 0; i < n; ++i) {
    const double t = double(i) / fs;
    double v = 0.25 * std::sin(2 * M_PI * 997.0 * t) + 0.25 * std::sin(2 * M_PI * 9973.0 * t + 0.3) +
               0.2 * std::sin(2 * M_PI * edge * t + 1.1);
    if (c.inRate > 2 * c.outRate - 1) v += 0.2 * std::sin(2 * M_PI * 30011.0 * t + 2.0);
    x[0][i] = v;
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    x[1][i] = 0.5 * (double(state) / 2147483648.0 - 1.0);
  }
  return x;
}

// The case's first skip + kOutputs outputs per channel.
inline std::vector<std::vector<double>> Run(const Case& c, size_t skip = 0) {
  using namespace TsResampler;
  ResamplerEngine* e = nullptr;
  ResamplerEngine::Create(0, &e, c.inRate, c.outRate, 2, c.fixedInput ? FixedInput : FixedOutput, kBlock,
                          GetDefaultFilterParams());
  std::vector<std::vector<double>> y(2);
  if (!e) return y;
  const size_t outputs = skip + kOutputs;
  const std::vector<std::vector<double>> x = Input(c, 3 * outputs * size_t(c.inRate) / c.outRate + 4 * kBlock);
  const unsigned room = e->GetMaxCount() + kBlock;
  std::vector<std::vector<float>> fin(2, std::vector<float>(room)), fout(2, std::vector<float>(room));
  std::vector<std::vector<double>> dout(2, std::vector<double>(room));
  size_t pos = 0;
  while (y[0].size() < outputs) {
    const unsigned n = e->GetCount(0);
    const unsigned need = c.fixedInput ? kBlock : n;
    const unsigned made = c.fixedInput ? n : kBlock;
    if (pos + need > x[0].size()) break;
    if (c.floatBlocks) {
      for (unsigned ch = 0; ch < 2; ++ch)
        for (unsigned i = 0; i < need; ++i) fin[ch][i] = float(x[ch][pos + i]);
      const float* ip[2] = {fin[0].data(), fin[1].data()};
      float* op[2] = {fout[0].data(), fout[1].data()};
      e->ProcessFloat(ip, op);
      for (unsigned ch = 0; ch < 2; ++ch) y[ch].insert(y[ch].end(), fout[ch].begin(), fout[ch].begin() + made);
    } else {
      const double* ip[2] = {x[0].data() + pos, x[1].data() + pos};
      double* op[2] = {dout[0].data(), dout[1].data()};
      e->ProcessDouble(ip, op);
      for (unsigned ch = 0; ch < 2; ++ch) y[ch].insert(y[ch].end(), dout[ch].begin(), dout[ch].begin() + made);
    }
    pos += need;
  }
  ResamplerEngine::Destroy(e);
  for (auto& ch : y)
    if (ch.size() > outputs) ch.resize(outputs);
  return y;
}

}  // namespace ConverterReference
