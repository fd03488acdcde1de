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

// An area of the time-frequency plane (x: sample position, y: Hz) made of
// polygons with holes, and one value carried with it.
class TimeFrequencyRegion : noncopyable {
 public:
  static constexpr uint32_t kMagic = 11004416u;  // 0x00A7EA00

  // A rectangle over samples [start, end] and frequencies [low, high]; an
  // inverted range gives an empty region that still carries the value.
  TimeFrequencyRegion(uint64_t start, uint64_t end, std::pair<float, float> frequencies, float value);
  TimeFrequencyRegion(const PolygonBag& shape, float value);

  virtual void GetBounds(std::pair<uint64_t, uint64_t>& samples, std::pair<float, float>& frequencies) const;
  virtual ~TimeFrequencyRegion();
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
  virtual bool Equals(const TimeFrequencyRegion& other) const;
  virtual std::unique_ptr<TimeFrequencyRegion> Clone() const;
  virtual bool Write(Util::DataStream& stream) const;
  virtual void Dump() const;

  // None on a wrong magic, on a record that ends early, on counts larger than
  // the bytes left could hold, and on loop indices beyond the loops read.
  static std::unique_ptr<TimeFrequencyRegion> Read(Util::DataStream& stream);

  // Analysis duration in seconds (0.001 .. 2) for the region's extent.
  float AnalysisLength(float sampleRate) const;

  const PolygonBag& GetShape() const { return shape; }
  // The text Dump prints.
  std::string DumpText() const;

 private:
  PolygonBag shape;
  float value = 0.0f;
};

}  // namespace DSP
