#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "TsBase/Util/CheckedValue.h"
#include "math/PolygonBag.h"

namespace Util {
class DataStream;
}

namespace DSP {

// Kept in an inline namespace of its own so that its symbols never meet those
// of the element model's selection record, which shares the short name.
inline namespace regions {

// An area of the time-frequency plane (x: sample position, y: Hz) made of
// polygons with holes, and one value carried with it.
class Region : noncopyable {
 public:
  static constexpr uint32_t kMagic = 11004416u;  // 0x00A7EA00

  // A rectangle over samples [start, end] and frequencies [low, high]; an
  // inverted range gives an empty region that still carries the value.
  Region(uint64_t start, uint64_t end, std::pair<float, float> frequencies, float value);
  Region(const PolygonBag& shape, float value);

  virtual void GetBounds(std::pair<uint64_t, uint64_t>& samples, std::pair<float, float>& frequencies) const;
  virtual ~Region();
  // Inclusive (first, last); (1, 0) when empty.
  virtual std::pair<uint64_t, uint64_t> GetSampleRange() const;
  virtual std::pair<float, float> GetFrequencyRange() const;
  virtual uint64_t GetLength() const;
  virtual bool IsFullBand(float sampleRate) const;
  virtual bool IsFullBandEverywhere(float sampleRate) const;
  virtual float GetValue() const;
  virtual void SetValue(float value);
  virtual void Offset(int64_t samples, float hertz);
  virtual bool HasPolygons() const;
  virtual bool IsRectangle() const;
  virtual bool Equals(const Region& other) const;
  virtual std::unique_ptr<Region> Clone() const;
  virtual bool Write(Util::DataStream& stream) const;
  virtual void Dump() const;

  // None on a wrong magic, on a record that ends early, on counts larger than
  // the bytes left could hold, and on loop indices beyond the loops read.
  static std::unique_ptr<Region> Read(Util::DataStream& stream);

  // Analysis duration in seconds (0.001 .. 2) for the region's extent.
  float AnalysisLength(float sampleRate) const;

  const PolygonBag& GetShape() const { return shape; }
  // The text Dump prints.
  std::string DumpText() const;

 private:
  PolygonBag shape;
  float value = 0.0f;
};

}  // namespace regions
}  // namespace DSP
