#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"
#include "math/PolygonBag.h"

namespace DSP {

class ElementImpl;

// Selection for offline rendering: polygons in the time-frequency
// plane (x samples, y Hz), a fade time in milliseconds and a transition time
// in seconds (0.001 .. 2) that sizes band splitting.
class Region {
 public:
  Region(const PolygonBag& bag, float fadeTimeMs, float transitionTime = 0.01f);
  // Samples [first, last] by frequencies [low, high]; no polygon when
  // last < first.
  static std::shared_ptr<Region> Rectangle(int64_t first, int64_t last, double low, double high,
                                           float fadeTimeMs = 0.0f);

  const PolygonBag& GetPolygonBag() const { return bag_; }
  bool HasPolygons() const { return !bag_.GetPolygons().empty(); }
  // First sample: start rounded down, not below 0; last: end rounded up.
  // Invalid when the region is empty.
  checked_value<int64_t> GetFirstSample() const;
  checked_value<int64_t> GetLastSample() const;
  value_range<double> GetFrequencyRange() const { return bag_.GetYBounds(); }
  bool IsSingleRectangle() const;
  bool CoversWholeBand(float sampleRate) const;
  float GetFadeTime() const { return fadeTimeMs_; }
  float GetTransitionTime() const { return transitionTime_; }

  // A region of some of this region's polygons.
  std::shared_ptr<Region> Subset(const std::vector<unsigned>& polygons) const;

 private:
  PolygonBag bag_;
  float fadeTimeMs_;
  float transitionTime_;
};

// The render host through which an element renders a selection offline.
// Only the rendering thread calls it, with the element's processing mutex
// held; it may allocate and wait (it reads and writes files), the audio
// thread never meets it.
class ElementOfflineHost {
 public:
  virtual int64_t GetLength() = 0;
  virtual void GetRenderRange(int64_t& start, int64_t& count) = 0;
  virtual std::shared_ptr<Region> GetRegion() = 0;
  virtual void SetRegionSettings(unsigned preRoll, bool flag) = 0;
  virtual bool ReadSource(int64_t position, unsigned count, float** channels) = 0;
  // False stops the rendering.
  virtual bool WriteOutput(int64_t position, unsigned count, float** channels) = 0;
  virtual bool ShouldStop() = 0;
  virtual void SetProgress(float fraction) = 0;
  virtual void SetProgressText(const String& text) = 0;
  // Rendering that changes the sample rate or the length: the rendered
  // audio's rate (a host starts its output version here when it has none),
  // the frames [start, start + count) that make up the output before they are
  // written (false when the host cannot size its output), and the region the
  // rendering produced. A host that renders in place ignores the rate and the
  // region and refuses the range.
  virtual void SetSampleRate(float rate) { (void)rate; }
  virtual bool PrepareRange(uint64_t start, uint64_t count) {
    (void)start;
    (void)count;
    return false;
  }
  virtual void SetRenderedRegion(const std::shared_ptr<Region>& region) { (void)region; }
  virtual ~ElementOfflineHost() = default;
};

// Per-channel history with room for the render range and margins.
struct RenderTail {
  std::vector<std::vector<float>> channels;
  std::vector<float*> Pointers();
};

// Reads the render range plus `margin` frames on either side (not before 0)
// into the tail; start and count receive the render range.
void ReadRenderRangeWithMargin(ElementImpl& element, unsigned margin, RenderTail& tail, ElementOfflineHost& host,
                               int64_t& start, int64_t& count);
// Writes the range back without its margins.
bool WriteRenderRangeWithMargin(ElementOfflineHost& host, int64_t start, int64_t count, unsigned margin,
                                RenderTail& tail);

}  // namespace DSP
