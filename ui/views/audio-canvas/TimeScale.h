#pragma once

#include <cstdint>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Object.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"

namespace UI {

// The model of a horizontal time axis measured in samples: the total length,
// the visible view (inclusive sample indices; empty when its end is below its
// start) and the axis length in pixels. Pixel edges map to sample edges.
class TimeScale : public Object {
 public:
  using SampleRange = value_range<uint64_t>;

  // Spans of 0 or less are no bound; a reversed scale puts the view's end at
  // the first pixel.
  TimeScale(String name, int64_t maxSpan, int64_t minSpan, bool reversed);
  ~TimeScale() override;

  // The view became empty.
  Signal<void> cleared;
  // After every applied view change (also after cleared).
  Signal<void> viewChanged;

  int32_t pixelLength = 1;
  uint64_t length = 0;
  SampleRange view{1, 0};
  const int64_t maxSpan, minSpan;
  const bool reversed;

  // Ignored when not positive; emits nothing.
  void setPixelLength(int pixels);
  // Empties a view that reaches the new length (emitting cleared only).
  void setLength(uint64_t samples);
  // Held to the spans and the length; an unchanged view is ignored unless
  // forced.
  void setViewRange(SampleRange range, bool force);
  // A view of the given width in which the anchor keeps its relative place.
  void zoomAround(uint64_t width, bool force, double anchor);
  // A view of the given width centred on a sample, slid back inside the data.
  void centerOn(int64_t width, bool force, double centre);

  // The extend flag takes the view's end as end + 1.
  int64_t getSampleAtPixel(int pixel, bool extend, bool clamp) const;
  double getExactSampleAtPixel(bool extend, bool clamp, double pixel) const;
  uint64_t getSampleFloorAtPixel(int pixel, bool extend, bool clamp) const;
  // With check, not valid outside 0 .. pixelLength - 1 (or for an empty
  // view).
  checked_value<int64_t> getPixelForSample(uint64_t sample, bool check) const;
  checked_value<int64_t> getPixelForSample(double sample, bool check) const;
  checked_value<double> getExactPixelForSample(bool check, double sample) const;

  bool isEmpty() const { return view.max < view.min; }

 private:
  // The pixel span and the sample span, edge to edge.
  struct Spans {
    double p0, p1, s0, s1;
  };
  Spans spans(bool extend) const;
  double pixelOf(double sample) const;
};

}  // namespace UI
