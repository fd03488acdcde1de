/*
 * Shapes a band in place: every sample passes through two tabulated curves, the results are
 * blended by mode, and a gain drawn from running mean squares pulls the level back to that of the
 * input. The table is filled in its constructor and Process only reads it, so instances can share
 * one. The smoothers are kept per channel and carry over from one call to the next.
 */
#include "dsp/modules/Excitation.h"

#include <cmath>

namespace DSP {
namespace Dynamics {

namespace {
const double kPi = 3.14159265358979323846;
}  // namespace

ExcitationLookupTable::ExcitationLookupTable() : data_(new Data()) { Fill(-8.0f, 8.0f, 4096, &CurveAt); }

ExcitationLookupTable::~ExcitationLookupTable() = default;

std::pair<float, float> ExcitationLookupTable::CurveAt(float x) {
  const float k = 0.8f;
  const float c = float(0.4 * kPi);
  const float d = 0.25f * x + 0.5f;
  const float u = (d * d - 0.25f) * 4.0f;
  const float first = float(std::sin(double(k) * double(u) * kPi * 0.25) / (double(c) * 0.5));
  const float second = x > 0.0f ? 1.0f - 1.0f / (x + 1.0f) : 1.0f / (1.0f - x) - 1.0f;
  return {first, second};
}

void ExcitationLookupTable::Fill(float lo, float hi, unsigned count, std::pair<float, float> (*curve)(float)) {
  Data& t = *data_;
  t.scale = float(count) / (hi - lo);
  t.offset = -(t.scale * lo);
  t.entries.resize(count);
  // Lookup also reads entry i + 1, so count must be at least 2; 4096 entries over -8..8 give scale
  // 256, offset 2048 and last index 4094.
  t.lastIndex = int(count) - 2;
  for (unsigned i = 0; i < count; ++i) t.entries[i] = curve((float(i) - t.offset) / t.scale);
}

Excitation::Excitation(unsigned channels, std::shared_ptr<ExcitationLookupTable> table, float sampleRate)
    : sampleRate_(sampleRate), channels_(channels), table_(std::move(table)) {
  if (!table_) table_ = std::make_shared<ExcitationLookupTable>();
  const float h = 0.5f * sampleRate_;
  Smoother env;
  env.settleValue = 1.0f;
  env.coefficient = 1.0f - std::exp(std::pow(0.005f * h, 0.7f) * 200.0f * (-0.2f) / h);
  Smoother power;
  power.settleValue = 0.0f;
  // A time constant of h samples, half a second at any rate.
  power.coefficient = float(1.0 - std::exp(-1.0 / double(h)));
  envelope_.assign(channels_, env);
  inputPower_.assign(channels_, power);
  outputPower_.assign(channels_, power);
}

Excitation::~Excitation() = default;

void Excitation::SetMode(int mode) {
  if (mode == mode_) return;
  mode_ = mode;
  // Changing between modes 1 and 2 keeps the running levels.
  if (mode_ == 0) Reset();
}

void Excitation::Reset() {
  for (unsigned c = 0; c < channels_; ++c) {
    envelope_[c].Settle();
    inputPower_[c].Settle();
    outputPower_[c].Settle();
  }
}

void Excitation::Process(unsigned frames, float** channels) {
  if (mode_ == 0 || channels_ == 0 || frames == 0) return;
  const float mix = mode_ == 1 ? 0.5625f : 0.0f;
  const ExcitationLookupTable& table = *table_;
  for (unsigned c = 0; c < channels_; ++c) {
    float* s = channels[c];
    Smoother& env = envelope_[c];
    Smoother& in = inputPower_[c];
    Smoother& out = outputPower_[c];
    for (unsigned i = 0; i < frames; ++i) {
      const float x = s[i];
      in.Step(x * x);
      env.Step(std::fabs(x));
      // The 1.25 below undoes this 0.8 input scale.
      const auto t = table.Lookup(0.8f * x);
      const float y1 = 1.25f * t.first + x;
      const float e = env.value * (std::fabs(0.8f * x) * 0.3f) + x;
      const float y2 = 1.25f * t.second + x;
      const float z = (y2 - e) * 0.5f + e;
      const float y = (z - y1) * mix + y1;
      out.Step(y * y);
      // The tiny terms turn silence into a gain of 1 instead of 0 / 0. The output is measured
      // before the gain, so the gain never feeds back into itself.
      float g = std::sqrt((in.value + 1e-15f) / (out.value + 1e-15f));
      if (g < 0.03f) g = 0.03f;
      if (g > 10.0f) g = 10.0f;
      s[i] = g * y;
    }
  }
}

}  // namespace Dynamics
}  // namespace DSP
