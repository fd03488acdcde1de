#pragma once

#include <memory>
#include <utility>
#include <vector>

namespace DSP {
namespace Dynamics {

// Two tabulated transfer curves of the vintage colouring stage, filled once
// and shared read-only by every band record.
class ExcitationLookupTable {
 public:
  struct Data {
    std::vector<std::pair<float, float>> entries;
    float scale = 0.0f;
    float offset = 0.0f;
    int lastIndex = -1;
  };
  // Range -8..8, 4096 entries.
  ExcitationLookupTable();
  ~ExcitationLookupTable();
  ExcitationLookupTable(const ExcitationLookupTable&) = delete;
  ExcitationLookupTable& operator=(const ExcitationLookupTable&) = delete;

  // The curve pair at x, with the constants 0.8 and 0.4 pi.
  static std::pair<float, float> CurveAt(float x);
  void Fill(float lo, float hi, unsigned count, std::pair<float, float> (*curve)(float));
  // Linear interpolation; outside the range the end segments run on.
  std::pair<float, float> Lookup(float x) const {
    const Data& t = *data_;
    const float p = x * t.scale + t.offset;
    int i = int(p);
    if (i < 0) i = 0;
    if (i > t.lastIndex) i = t.lastIndex;
    const float f = p - float(i);
    const auto& a = t.entries[size_t(i)];
    const auto& b = t.entries[size_t(i) + 1];
    return {a.first + (b.first - a.first) * f, a.second + (b.second - a.second) * f};
  }
  const Data& GetData() const { return *data_; }

 private:
  std::unique_ptr<Data> data_;
};

// Waveshaper of the "Vintage" mode: adds harmonics and returns the band to the
// mean-square level of its input.
class Excitation {
 public:
  // One-pole smoother that settles to a fixed value.
  struct Smoother {
    float settleValue = 0.0f, value = 0.0f, coefficient = 1.0f;
    void Step(float x) { value += (x - value) * coefficient; }
    void Settle() { value = settleValue; }
  };

  // An empty table makes a private one.
  Excitation(unsigned channels, std::shared_ptr<ExcitationLookupTable> table, float sampleRate);
  ~Excitation();

  // 0 off, 1 blended shaping, 2 plain shaping.
  void SetMode(int mode);
  int GetMode() const { return mode_; }
  void Reset();
  void Process(unsigned frames, float** channels);

  const Smoother& Envelope(unsigned c) const { return envelope_[c]; }
  const Smoother& InputMeanSquare(unsigned c) const { return inputPower_[c]; }
  const Smoother& OutputMeanSquare(unsigned c) const { return outputPower_[c]; }
  const std::shared_ptr<ExcitationLookupTable>& Table() const { return table_; }

 private:
  float sampleRate_;
  unsigned channels_;
  int mode_ = 0;
  std::shared_ptr<ExcitationLookupTable> table_;
  std::vector<Smoother> envelope_, inputPower_, outputPower_;
};

}  // namespace Dynamics
}  // namespace DSP
