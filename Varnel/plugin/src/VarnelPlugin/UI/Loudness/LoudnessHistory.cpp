/*
 * Thins a stream of level results into history points and turns those points into polylines or
 * export text. appendGroups() joins held-over results with a new batch, folds each full group into
 * one point and keeps the rest for the next call, so batches must arrive in time order and pass
 * isMeasurable() first. halve() only merges stored points and doubles the seconds per point; the
 * next append reads that figure and forms larger groups to match. The trace and export functions
 * work on a plain point list and change no history state.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/Loudness/LoudnessHistory.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/LevelMeter.h"
#include "ui/views/audio-canvas/MagScale.h"
#include "ui/views/audio-canvas/TimeScale.h"

namespace UI {
inline namespace Varnel {

namespace {

// Crossings and the closing points can add up to two points per history
// point, and four more.
constexpr size_t kTraceRoom = 2 * size_t(LoudnessHistory::kCapacity) + 8;

// Clamps a negative frame count to 0; a bare cast would turn -1 into 4294967295 and make the
// result look measurable.
uint32_t lengthOf(const LoudnessHistory::Result& r) { return r.frames > 0 ? uint32_t(r.frames) : 0u; }

}  // namespace

LoudnessHistory::LoudnessHistory() {
  points_.reserve(kCapacity);
  pending_.reserve(kCapacity);
  scratch_.reserve(kCapacity);
}

// The vectors keep their reserved room, and nonFiniteValues_ keeps counting across clears.
void LoudnessHistory::clear() {
  points_.clear();
  pending_.clear();
  secondsPerPoint_ = 0.0f;
  secondsPerPointKnown_ = false;
  totalLength_ = 1;
  haveLastStamp_ = false;
  lastStamp_ = 0;
  wrapOffset_ = 0;
}

// Works in place: slot j is written only after slots 2j and 2j+1 are read, and p is a separate
// copy because for j = 0 the target is also a. Pending results stay single and are grouped at the
// new size by the next append.
void LoudnessHistory::halve() {
  const size_t pairs = points_.size() / 2;
  for (size_t j = 0; j < pairs; ++j) {
    const LoudnessPoint& a = points_[2 * j];
    const LoudnessPoint& b = points_[2 * j + 1];
    LoudnessPoint p;
    p.length = a.length;
    p.time = b.time;
    for (unsigned i = 0; i < kTraces; ++i) p.values[i] = std::max(a.values[i], b.values[i]);
    points_[j] = p;
  }
  points_.resize(pairs);
  // Before the first batch there is no time per point to double; marking
  // it known would leave it at 0 and the time axis would stop growing.
  if (secondsPerPointKnown_) secondsPerPoint_ *= 2.0f;
}

bool LoudnessHistory::isMeasurable(const std::vector<Result*>& batch, float sampleRate) {
  if (batch.empty() || !batch.front()) return false;
  // The negated comparison also rejects a NaN rate. A rate of 0.9 truncates to 0 and is refused,
  // which keeps appendGroups() from dividing by zero.
  if (!(std::trunc(sampleRate) >= 1.0f)) return false;
  return lengthOf(*batch.front()) > 0;
}

uint64_t LoudnessHistory::unwrap(uint64_t stamp) {
  const uint32_t low = uint32_t(stamp);
  // A smaller low word than the last one means the 32-bit count wrapped: after 4294967290, a stamp
  // of 10 returns 4294967306. Any step backwards counts as a wrap, so stamps must be passed once
  // each and in order.
  if (haveLastStamp_ && low < lastStamp_) wrapOffset_ += uint64_t(1) << 32;
  haveLastStamp_ = true;
  lastStamp_ = low;
  return wrapOffset_ + low;
}

bool LoudnessHistory::appendGroups(const std::vector<Result*>& batch, float sampleRate) {
  const float rate = std::trunc(sampleRate);
  const uint32_t firstLength = lengthOf(*batch.front());
  const float secondsPerResult = float(firstLength) / rate;
  bool becameKnown = false;
  if (!secondsPerPointKnown_) {
    secondsPerPoint_ = secondsPerResult;
    secondsPerPointKnown_ = true;
    becameKnown = true;
  }
  // Results per point. With 4800 frames at 48000 Hz a result lasts 0.1 s; after two halvings a
  // point lasts 0.4 s, so the group is 4.
  const long rounded = std::lround(secondsPerPoint_ / secondsPerResult);
  const size_t group = rounded < 1 ? 1 : size_t(rounded);

  // The pending results, then this batch's, in one list.
  scratch_.clear();
  scratch_.insert(scratch_.end(), pending_.begin(), pending_.end());
  for (const Result* r : batch) {
    if (!r) continue;
    LoudnessPoint p;
    p.length = lengthOf(*r);
    p.time = unwrap(r->samplePosition);
    for (unsigned i = 0; i < kTraces; ++i) {
      const float v = i < r->values.size() ? r->values[i] : 0.0f;
      // One NaN or infinity would otherwise spread into the group's maximum and from there through
      // every later halving.
      if (std::isfinite(v)) {
        p.values[i] = v;
      } else {
        p.values[i] = 0.0f;
        ++nonFiniteValues_;
      }
    }
    scratch_.push_back(p);
  }

  const size_t m = scratch_.size();
  // Only full groups become points: 3 pending and 6 new results with a group of 4 give 2 points
  // and leave 1 pending.
  const size_t groups = m / group;
  for (size_t j = 0; j < groups; ++j) {
    LoudnessPoint p;
    p.length = firstLength;
    p.time = scratch_[j * group + group - 1].time;
    for (unsigned i = 0; i < kTraces; ++i) {
      float v = 0.0f;
      for (size_t k = 0; k < group; ++k) v = std::max(v, scratch_[j * group + k].values[i]);
      p.values[i] = v;
    }
    points_.push_back(p);
  }
  // Grows by the time the new points stand for, not by the frames received: 2 points of 0.4 s at
  // 48000 Hz add 38400. Pending results count once their group is full.
  const double grown = std::round(double(groups) * double(secondsPerPoint_) * double(rate));
  totalLength_ += uint32_t(uint64_t(grown));
  pending_.assign(scratch_.begin() + std::ptrdiff_t(groups * group), scratch_.end());
  return becameKnown;
}

void LoudnessHistory::assign(const std::vector<LoudnessPoint>& points, float secondsPerPoint,
                             uint64_t totalLength) {
  points_ = points;
  pending_.clear();
  secondsPerPoint_ = secondsPerPoint;
  // Marked as known so that the next append derives its group size from the given value instead of
  // replacing it.
  secondsPerPointKnown_ = true;
  totalLength_ = totalLength;
}

LoudnessTraces::LoudnessTraces() {
  for (auto& set : xs)
    for (auto& list : set) list.reserve(kTraceRoom);
  for (auto& set : ys)
    for (auto& list : set) list.reserve(kTraceRoom);
}

void LoudnessTraces::clear() {
  for (auto& set : xs)
    for (auto& list : set) list.clear();
  for (auto& set : ys)
    for (auto& list : set) list.clear();
}

float loudnessOf(float power) {
  // The floor meets the formula, since 1e-20 gives exactly -200 dB. The negated test catches NaN,
  // zero and negative powers before the logarithm.
  if (!(power >= 1e-20f) || !std::isfinite(power)) return -200.0f;
  return 10.0f * std::log10(power);
}

void buildLoudnessTraces(const std::vector<LoudnessPoint>& points, const TimeScale& time, const MagScale& mag,
                         float target, int width, int height, LoudnessTraces& traces) {
  // Returns before clearing, so the earlier polylines survive a height of 0, whereas an empty
  // point list leaves the traces empty.
  if (height <= 0) return;
  traces.clear();
  if (points.empty()) return;
  const float H = float(height);
  const float right = float(width) + 1.0f;
  const float targetUp = float(mag.getPixelForMag(false, target));
  const float targetDown = float(mag.getPixelForMag(true, target));
  if (!std::isfinite(targetUp) || !std::isfinite(targetDown)) {
    traces.nonFinitePoints += points.size();
    return;
  }
  // When the whole scale lies above the target, the trace starts in set 1, which then needs its
  // own start corner for cross() to work from.
  const bool startAbove = mag.getRange().min > target;

  for (unsigned i = 0; i < LoudnessHistory::kTraces; ++i) {
    std::vector<float>& x0 = traces.xs[0][i];
    std::vector<float>& y0 = traces.ys[0][i];
    std::vector<float>& x1 = traces.xs[1][i];
    std::vector<float>& y1 = traces.ys[1][i];
    bool above = startAbove;
    bool used = false;
    x0.push_back(0.0f);
    y0.push_back(H);
    if (above) {
      x1.push_back(0.0f);
      y1.push_back(H);
    }
    // The crossing from the last point of the old state's set towards (x, y)
    // at row yt; on one column it lies at that column.
    auto cross = [&](const std::vector<float>& px, const std::vector<float>& py, float x, float y, float yt) {
      // Copied before the push_backs below, because px and py refer to lists that grow there. From
      // (10, 100) to (20, 50) with the target at row 80, q is 5 and the crossing lies at x = 14.
      // It goes into both sets, so set 0 runs along the target line until the trace falls back.
      const float xp = px.back(), yp = py.back();
      float xc = x;
      if (x != xp && yp != y) {
        const float q = (yp - y) / (x - xp);
        xc = (yp - yt) / q + xp;
      }
      if (!std::isfinite(xc)) xc = x;
      x1.push_back(xc);
      y1.push_back(yt);
      x0.push_back(xc);
      y0.push_back(yt);
    };
    for (const LoudnessPoint& p : points) {
      const float x = float(time.getExactPixelForSample(false, double(p.time)).get());
      const float L = loudnessOf(p.values[i]);
      const float y = float(mag.getPixelForMag(false, L));
      if (!std::isfinite(x) || !std::isfinite(y)) {
        // Counted per trace, so one point with a bad x adds 3.
        ++traces.nonFinitePoints;
        continue;
      }
      // A value exactly on the target belongs to set 0.
      if (L > target) {
        if (!above) cross(x0, y0, x, y, targetUp);
        x1.push_back(x);
        y1.push_back(y);
        used = true;
        above = true;
      } else {
        if (above) cross(x1, y1, x, y, targetDown);
        x0.push_back(x);
        y0.push_back(y);
        above = false;
      }
    }
    // Holds the last level to one pixel past the right edge, then drops to the bottom to close the
    // area.
    const float last0 = y0.back();
    x0.push_back(right);
    y0.push_back(last0);
    x0.push_back(right);
    y0.push_back(H);
    // Without a point above the target, set 1 has no area to close. If the trace ended below it,
    // last1 is the row of the last crossing.
    if (used) {
      const float last1 = y1.back();
      const float first1 = x1.front();
      x1.push_back(right);
      y1.push_back(last1);
      x1.push_back(right);
      y1.push_back(targetUp);
      x1.push_back(first1);
      y1.push_back(targetUp);
    }
  }
}

namespace {

void appendValue(std::string& out, float power, char separator) {
  // Same value as loudnessOf(), by natural logarithm: 8.685889 * 0.5 is 10 / ln 10, so a power of
  // 0.01 prints as -20.0000.
  const float L = !(power >= 1e-20f) || !std::isfinite(power) ? -200.0f : std::log(power) * 8.685889f * 0.5f;
  char buffer[64];
  const int n = std::snprintf(buffer, sizeof buffer, "%.4f", double(L));
  // snprintf follows the C locale, so either decimal mark may appear and both are replaced.
  for (int k = 0; k < n; ++k) out.push_back(buffer[k] == '.' || buffer[k] == ',' ? separator : buffer[k]);
  out.push_back('\t');
}

}  // namespace

String loudnessExportText(const std::vector<LoudnessPoint>& points, float sampleRate) {
  // The order must match the indices of LoudnessPoint::values.
  static const char* const kNames[LoudnessHistory::kTraces] = {"Momentary", "Short Term", "Integrated"};
  const char separator = String::DecimalSeparator();
  std::string out = "h:m:s\t";
  for (const char* name : kNames) {
    out += name;
    out += '\t';
  }
  out += '\n';
  out.reserve(out.size() + points.size() * 48);
  for (const LoudnessPoint& p : points) {
    // In ten-thousandths of a second, so that a time that rounds up to the
    // next minute or hour is written there.
    const double seconds = sampleRate > 0.0f ? double(p.time) / double(sampleRate) : 0.0;
    // Rounding before splitting carries properly: 3599.99996 s becomes 36000000 units and prints
    // as 1:0:0 plus four zero decimals, not as 60 seconds.
    const uint64_t units = uint64_t(std::llround(seconds * 10000.0));
    const uint64_t hours = units / 36000000u;
    const uint64_t minutes = units % 36000000u / 600000u;
    const uint64_t inMinute = units % 600000u;
    char buffer[96];
    const int n = std::snprintf(buffer, sizeof buffer, "%llu:%llu:%llu%c%04llu\t", (unsigned long long)hours,
                                (unsigned long long)minutes, (unsigned long long)(inMinute / 10000u), separator,
                                (unsigned long long)(inMinute % 10000u));
    out.append(buffer, size_t(n));
    for (unsigned i = 0; i < LoudnessHistory::kTraces; ++i) appendValue(out, p.values[i], separator);
    out += '\n';
  }
  return String(out);
}

}  // namespace Varnel
}  // namespace UI
