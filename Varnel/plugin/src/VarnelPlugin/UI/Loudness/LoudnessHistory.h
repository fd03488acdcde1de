#pragma once

// The loudness history's data, apart from any window: a bounded list of
// points (each the maxima of a group of level results), the results that do
// not yet fill a group, the pixel polylines drawn from the points, and the
// tab-separated text of the points. UI thread only; nothing here allocates
// once the lists have their reserved room, unless a single batch outgrows it.

#include <cstdint>
#include <vector>

#include "TsBase/Util/String.h"

namespace Ormelin {
namespace DSP {
namespace Meter {
namespace Level {
class LevelResult;
}
}  // namespace Meter
}  // namespace DSP
}  // namespace Ormelin

namespace UI {

class MagScale;
class TimeScale;

inline namespace Varnel {

// One history point: momentary, short-term and integrated power (LUFS =
// 10 log10), the length of the results it came from and the sample count at
// the start of its last result, unwrapped past 2^32.
struct LoudnessPoint {
  uint32_t length = 0;
  uint64_t time = 0;
  float values[3] = {0.0f, 0.0f, 0.0f};
};

class LoudnessHistory {
 public:
  typedef Ormelin::DSP::Meter::Level::LevelResult Result;

  static constexpr unsigned kCapacity = 3571;
  static constexpr unsigned kTraces = 3;

  LoudnessHistory();

  // Empties points and pending results, forgets the seconds per point and the
  // stamp unwrapping; the total length becomes 1.
  void clear();
  // Pairs of points become one (maxima, the later stamp); an odd last point
  // is dropped. Doubles the seconds per point once it is known.
  void halve();
  // Whether a batch can be measured: its first result covers at least one
  // sample and the rate is at least 1 Hz.
  static bool isMeasurable(const std::vector<Result*>& batch, float sampleRate);
  // Steps 5 to 9 of the intake: seconds per point (true when it became known
  // with this batch), groups appended, pending results kept, total length
  // grown. The batch must be measurable.
  bool appendGroups(const std::vector<Result*>& batch, float sampleRate);

  const std::vector<LoudnessPoint>& points() const { return points_; }
  const std::vector<LoudnessPoint>& pending() const { return pending_; }
  float secondsPerPoint() const { return secondsPerPoint_; }
  bool isSecondsPerPointKnown() const { return secondsPerPointKnown_; }
  uint64_t totalLength() const { return totalLength_; }
  // Result values that were NaN or infinite and counted as silence.
  uint64_t nonFiniteValues() const { return nonFiniteValues_; }

  // For tests and benchmarks: a history of given points.
  void assign(const std::vector<LoudnessPoint>& points, float secondsPerPoint, uint64_t totalLength);

 private:
  uint64_t unwrap(uint64_t stamp);

  std::vector<LoudnessPoint> points_;
  std::vector<LoudnessPoint> pending_;
  std::vector<LoudnessPoint> scratch_;
  float secondsPerPoint_ = 0.0f;
  bool secondsPerPointKnown_ = false;
  uint64_t totalLength_ = 0;
  // The low 32 bits of the last stamp taken and the wraps seen since.
  bool haveLastStamp_ = false;
  uint32_t lastStamp_ = 0;
  uint64_t wrapOffset_ = 0;
  uint64_t nonFiniteValues_ = 0;
};

// The polylines of the three traces: set 0 follows each trace at or below
// the target and runs along the target line above it; set 1 holds the parts
// above the target, each closed along the target line.
struct LoudnessTraces {
  LoudnessTraces();
  void clear();
  std::vector<float> xs[2][LoudnessHistory::kTraces];
  std::vector<float> ys[2][LoudnessHistory::kTraces];
  // Points left out because a scale gave a coordinate that is not finite.
  uint64_t nonFinitePoints = 0;
};

// Loudness in dB of a power: -200 below 1e-20 (and for values that are not
// finite numbers).
float loudnessOf(float power);

// Rebuilds every list from the points for a meter of width W and height H
// (nothing happens when H <= 0): x from the time scale, y from the
// magnitude scale, both unclamped, split at the target t (LUFS).
void buildLoudnessTraces(const std::vector<LoudnessPoint>& points, const TimeScale& time, const MagScale& mag,
                         float target, int width, int height, LoudnessTraces& traces);

// The tab-separated export: a header line and one line per point of time
// (h:m:s.ssss at the rate) and the three loudness values, every field
// followed by a tab, numbers with the user's decimal separator.
String loudnessExportText(const std::vector<LoudnessPoint>& points, float sampleRate);

}  // namespace Varnel
}  // namespace UI
