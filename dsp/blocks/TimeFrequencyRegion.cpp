/*
 * Holds an area of the time-frequency plane as loops of points, with polygons that refer to those
 * loops by index. The range and length getters use the bounds of the whole shape, while
 * IsFullBandEverywhere and AnalysisLength measure outer loops one at a time. Offset moves the area
 * by building a new shape from shifted loops. Write and Read share one record layout, so a change
 * to either must be matched in the other.
 */
#include "dsp/blocks/TimeFrequencyRegion.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "TsBase/Util/DataStream.h"

namespace DSP {

namespace {

// Written as a negated comparison so that bounds holding a NaN count as empty too, which a plain
// max < min would miss.
bool IsEmpty(const value_range<double>& r) { return !(r.max >= r.min); }

double RoundHalfAway(double v) { return v < 0.0 ? std::ceil(v - 0.5) : std::floor(v + 0.5); }

// hi - lo (0 when inverted) equals max(nu, 0) and min(lo, hi) equals min(nu, 0).
bool SpansBand(float lo, float hi, float sampleRate) {
  const float nu = sampleRate / 2.0f;
  const float span = hi < lo ? 0.0f : hi - lo;
  // The comparison is exact, with no tolerance: at 48000 Hz a range of 0 to 24000 passes and 0 to
  // 23999.9 does not.
  return span == std::max(nu, 0.0f) && std::min(lo, hi) == std::min(nu, 0.0f);
}

std::string HexPoint(double x, double y) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%a,%a", x, y);
  return buffer;
}

}  // namespace

TimeFrequencyRegion::TimeFrequencyRegion(uint64_t start, uint64_t end, std::pair<float, float> frequencies, float v)
    : value(v) {
  // A NaN frequency fails this test as well and leaves the shape empty. Equal ends pass and give a
  // rectangle without extent on that axis.
  if (frequencies.second >= frequencies.first && end >= start) {
    const double x0 = static_cast<double>(start), x1 = static_cast<double>(end);
    const double y0 = frequencies.first, y1 = frequencies.second;
    std::vector<PolygonBag::Loop> loops(1);
    loops[0] = {FloatPoint(x0, y0), FloatPoint(x0, y1), FloatPoint(x1, y1), FloatPoint(x1, y0), FloatPoint(x0, y0)};
    std::vector<PolygonBag::Polygon> polygons(1);
    polygons[0].outerLoop = 0;
    shape = PolygonBag(polygons, loops);
  }
}

TimeFrequencyRegion::TimeFrequencyRegion(const PolygonBag& s, float v) : shape(s), value(v) {}

TimeFrequencyRegion::~TimeFrequencyRegion() = default;

void TimeFrequencyRegion::GetBounds(std::pair<uint64_t, uint64_t>& samples,
                                    std::pair<float, float>& frequencies) const {
  samples = GetSampleRange();
  frequencies = GetFrequencyRange();
}

std::pair<uint64_t, uint64_t> TimeFrequencyRegion::GetSampleRange() const {
  const value_range<double>& x = shape.GetXBounds();
  if (IsEmpty(x)) return {1, 0};
  // Rounds outwards, so samples touched only in part are included: 10.2 to 20.5 gives (10, 21).
  // Offset can move points below zero, and converting a negative double to an unsigned integer is
  // undefined, hence the clamp before the cast.
  const double first = std::max(0.0, std::floor(x.min));
  const double last = std::max(0.0, std::ceil(x.max));
  return {static_cast<uint64_t>(std::nearbyint(first)), static_cast<uint64_t>(std::nearbyint(last))};
}

std::pair<float, float> TimeFrequencyRegion::GetFrequencyRange() const {
  const value_range<double>& y = shape.GetYBounds();
  return {static_cast<float>(y.min), static_cast<float>(y.max)};
}

uint64_t TimeFrequencyRegion::GetLength() const {
  const value_range<double>& x = shape.GetXBounds();
  if (IsEmpty(x)) return 0;
  // Rounds the true span, not the difference of GetSampleRange: 10.2 to 20.5 is 10.3 long and
  // gives 10, though the range runs from 10 to 21. There is no clamp at zero, so a region shifted
  // below zero keeps its length.
  return static_cast<uint64_t>(RoundHalfAway(x.max - x.min));
}

bool TimeFrequencyRegion::IsFullBand(float sampleRate) const {
  if (!IsRectangle()) return false;
  const std::pair<float, float> f = GetFrequencyRange();
  return SpansBand(f.first, f.second, sampleRate);
}

bool TimeFrequencyRegion::IsFullBandEverywhere(float sampleRate) const {
  const auto& polygons = shape.GetPolygons();
  // Each polygon must span the band by itself; partial bands that only add up to it do not count.
  // A shape without polygons passes through the loop and gives true, whereas IsFullBand gives
  // false for it.
  for (unsigned i = 0; i < polygons.size(); ++i) {
    if (!shape.IsRectangle(i)) return false;
    value_range<double> x, y;
    PolygonBag::LoopBounds(shape.GetLoops()[polygons[i].outerLoop], x, y);
    if (!SpansBand(static_cast<float>(y.min), static_cast<float>(y.max), sampleRate)) return false;
  }
  return true;
}

float TimeFrequencyRegion::GetValue() const { return value; }

void TimeFrequencyRegion::SetValue(float v) { value = v; }

void TimeFrequencyRegion::Offset(int64_t samples, float hertz) {
  if (shape.GetLoops().empty()) return;
  std::vector<PolygonBag::Loop> loops = shape.GetLoops();
  const double dx = static_cast<double>(samples), dy = hertz;
  // Holes are loops too, so they move along with the outlines. Order and number of loops stay the
  // same, which keeps the polygons' indices valid for the new shape.
  for (auto& loop : loops)
    for (auto& p : loop) {
      p.x += dx;
      p.y += dy;
    }
  shape = PolygonBag(shape.GetPolygons(), loops);
}

bool TimeFrequencyRegion::HasPolygons() const { return !shape.GetPolygons().empty(); }

bool TimeFrequencyRegion::IsRectangle() const {
  return shape.GetPolygons().size() == 1 && shape.GetLoops().size() == 1 && shape.IsRectangle(0);
}

bool TimeFrequencyRegion::Equals(const TimeFrequencyRegion& other) const {
  // Compares the stored structure, not the area covered: the same rectangle started from another
  // corner is unequal. A NaN value makes a region unequal even to itself.
  if (!(value == other.value)) return false;
  const auto& a = shape.GetPolygons();
  const auto& b = other.shape.GetPolygons();
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].outerLoop != b[i].outerLoop || a[i].innerLoops != b[i].innerLoops) return false;
  const auto& la = shape.GetLoops();
  const auto& lb = other.shape.GetLoops();
  if (la.size() != lb.size()) return false;
  for (size_t i = 0; i < la.size(); ++i) {
    if (la[i].size() != lb[i].size()) return false;
    for (size_t j = 0; j < la[i].size(); ++j)
      if (!(la[i][j].x == lb[i][j].x) || !(la[i][j].y == lb[i][j].y)) return false;
  }
  return true;
}

std::unique_ptr<TimeFrequencyRegion> TimeFrequencyRegion::Clone() const {
  return std::make_unique<TimeFrequencyRegion>(shape, value);
}

bool TimeFrequencyRegion::Write(Util::DataStream& stream) const {
  stream.Write(static_cast<unsigned int>(kMagic));
  stream.Write(static_cast<unsigned char>(0));
  stream.Write(value);
  // Loops precede polygons so that Read knows the loop count before it checks the indices. By the
  // sizes Read expects, one loop of five points and one polygon without holes take 13 + 84 + 12 =
  // 109 bytes.
  const auto& loops = shape.GetLoops();
  stream.Write(static_cast<unsigned int>(loops.size()));
  for (const auto& loop : loops) {
    stream.Write(static_cast<unsigned int>(loop.size()));
    for (const auto& p : loop) {
      stream.Write(p.x);
      stream.Write(p.y);
    }
  }
  const auto& polygons = shape.GetPolygons();
  stream.Write(static_cast<unsigned int>(polygons.size()));
  for (const auto& polygon : polygons) {
    stream.Write(static_cast<unsigned int>(polygon.outerLoop));
    stream.Write(static_cast<unsigned int>(polygon.innerLoops.size()));
    for (unsigned hole : polygon.innerLoops) stream.Write(static_cast<unsigned int>(hole));
  }
  return true;
}

std::unique_ptr<TimeFrequencyRegion> TimeFrequencyRegion::Read(Util::DataStream& stream) {
  // Every count is checked against the bytes left before anything is sized
  // from it, and every loop index against the loops read.
  auto have = [&stream](uint64_t bytes) { return static_cast<uint64_t>(stream.GetRemaining()) >= bytes; };
  if (!have(4)) return nullptr;
  unsigned int magic = 0;
  stream.Read(magic);
  if (magic != kMagic) return nullptr;
  if (!have(1 + 4 + 4)) return nullptr;
  unsigned char version = 0;
  float v = 0.0f;
  unsigned int loopCount = 0;
  stream.Read(version);
  stream.Read(v);
  stream.Read(loopCount);
  // Each loop needs at least its 4-byte point count. The product is formed in 64 bits because a
  // count of 0x40000000 times 4 would wrap to 0 in 32 bits and pass.
  if (!have(static_cast<uint64_t>(loopCount) * 4)) return nullptr;
  std::vector<PolygonBag::Loop> loops(loopCount);
  for (auto& loop : loops) {
    if (!have(4)) return nullptr;
    unsigned int points = 0;
    stream.Read(points);
    if (!have(static_cast<uint64_t>(points) * 16)) return nullptr;
    loop.resize(points);
    for (auto& p : loop) {
      stream.Read(p.x);
      stream.Read(p.y);
    }
  }
  if (!have(4)) return nullptr;
  unsigned int polygonCount = 0;
  stream.Read(polygonCount);
  if (!have(static_cast<uint64_t>(polygonCount) * 8)) return nullptr;
  std::vector<PolygonBag::Polygon> polygons(polygonCount);
  for (auto& polygon : polygons) {
    // Needed again for each polygon, since the hole lists of the earlier ones have used up bytes
    // that the check before the loop still counted.
    if (!have(8)) return nullptr;
    unsigned int outer = 0, holes = 0;
    stream.Read(outer);
    stream.Read(holes);
    if (outer >= loopCount || !have(static_cast<uint64_t>(holes) * 4)) return nullptr;
    polygon.outerLoop = outer;
    polygon.innerLoops.resize(holes);
    for (auto& hole : polygon.innerLoops) {
      unsigned int index = 0;
      stream.Read(index);
      if (index >= loopCount) return nullptr;
      hole = index;
    }
  }
  return std::make_unique<TimeFrequencyRegion>(PolygonBag(polygons, loops), v);
}

std::string TimeFrequencyRegion::DumpText() const {
  std::string text = "PolyRegion: ";
  const auto& polygons = shape.GetPolygons();
  char buffer[64];
  for (size_t i = 0; i < polygons.size(); ++i) {
    std::snprintf(buffer, sizeof buffer, "\tPoly %d edgeloops: %d", static_cast<int>(i),
                  static_cast<int>(polygons[i].outerLoop));
    text += buffer;
    for (unsigned hole : polygons[i].innerLoops) {
      std::snprintf(buffer, sizeof buffer, ",%d", static_cast<int>(hole));
      text += buffer;
    }
    text += '\n';
  }
  const auto& loops = shape.GetLoops();
  for (size_t v = 0; v < loops.size(); ++v) {
    std::snprintf(buffer, sizeof buffer, "\t edge loop %d vertices: ", static_cast<int>(v));
    text += buffer;
    for (size_t j = 0; j < loops[v].size(); ++j) {
      if (j) text += ' ';
      text += HexPoint(loops[v][j].x, loops[v][j].y);
    }
    text += '\n';
  }
  return text;
}

void TimeFrequencyRegion::Dump() const {
  const std::string text = DumpText();
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

float TimeFrequencyRegion::AnalysisLength(float sampleRate) const {
  // The length starts from 0.05 s; e lengthens it for narrow bands and d shortens it for brief
  // regions. Both start at 1, so the division by d is never by zero. At 48000 Hz, 4800 samples
  // give d = 8 and 100 Hz gives e = 6.4, hence 0.05 * 6.4 / 8 = 0.04 s.
  double d = 1.0, e = 1.0;
  const auto& loops = shape.GetLoops();
  for (const auto& polygon : shape.GetPolygons()) {
    if (polygon.outerLoop >= loops.size()) continue;
    value_range<double> x, y;
    PolygonBag::LoopBounds(loops[polygon.outerLoop], x, y);
    const double xSpan = x.max < x.min ? 0.0 : x.max - x.min;
    const double ySpan = y.max < y.min ? 0.0 : y.max - y.min;
    // A loop without extent on an axis asks nothing of that axis.
    if (xSpan > 0.0) d = std::max(d, 0.8 * sampleRate / xSpan);
    if (ySpan > 0.0) e = std::max(e, 32.0 / (0.05 * ySpan));
  }
  const double result = 0.05 * e / d;
  return static_cast<float>(std::min(2.0, std::max(0.001, result)));
}

}  // namespace DSP
