/*
 * Cuts polygons into spans along vertical or horizontal scan lines, and uses a line's spans as
 * bands in hertz to weight or mask the bins of a spectrum. Both scans sort the edge ends into
 * events, keep the edges that cross the current line and pair the sorted crossings, so inside and
 * outside alternate. ScanColumns keeps its cursor and active edges in a ScanState, so that batches
 * moving right resume where the last one stopped; ScanRows starts afresh on each call. MaskSpectra
 * and MaskSpectraMel change the spectra in place.
 */
#include <algorithm>
#include <cmath>

#include "math/IPPMemory.h"
#include "math/PolygonBag.h"

namespace {

using EdgeId = PolygonBag::EdgeId;
typedef PolygonBag::ScanState::Event ColumnEvent;

// The values are part of the sort order: at one point, edges that end come before edges that
// start.
enum { kEnd = 1, kStart = 2 };

// Left to right, and top to bottom within one x, so a vertical edge starts at its upper end before
// it ends at the lower one. Loop and point settle the remaining ties.
bool ColumnEventLess(const ColumnEvent& a, const ColumnEvent& b) {
  if (a.x != b.x) return a.x < b.x;
  if (a.y != b.y) return a.y > b.y;
  if (a.kind != b.kind) return a.kind < b.kind;
  if (a.edge.loop != b.edge.loop) return a.edge.loop < b.edge.loop;
  return a.edge.point < b.edge.point;
}

// Top to bottom, and left to right within one y, so a horizontal edge starts at its left end
// before it ends.
bool RowEventLess(const ColumnEvent& a, const ColumnEvent& b) {
  if (a.y != b.y) return a.y > b.y;
  if (a.x != b.x) return a.x < b.x;
  if (a.kind != b.kind) return a.kind < b.kind;
  if (a.edge.loop != b.edge.loop) return a.edge.loop < b.edge.loop;
  return a.edge.point < b.edge.point;
}

// Does no range check. ScanColumns asks HasEdge first, and ScanRows uses ids made from the same
// bag in the same call.
const FloatPoint& PointOf(const PolygonBag& bag, const EdgeId& e, unsigned offset) {
  return bag.GetLoops()[static_cast<size_t>(e.loop)][e.point + offset];
}

// Edge k joins points k and k + 1, so a loop of five points has edges 0 to 3.
bool HasEdge(const PolygonBag& bag, const EdgeId& e) {
  const std::vector<PolygonBag::Loop>& loops = bag.GetLoops();
  return e.loop >= 0 && static_cast<size_t>(e.loop) < loops.size() &&
         static_cast<size_t>(e.point) + 1 < loops[static_cast<size_t>(e.loop)].size();
}

// Keeps active sorted and free of duplicates, which the binary searches here and in Deactivate
// rely on.
void Activate(std::vector<EdgeId>& active, const EdgeId& e) {
  auto it = std::lower_bound(active.begin(), active.end(), e);
  if (it == active.end() || *it != e) active.insert(it, e);
}

void Deactivate(std::vector<EdgeId>& active, const EdgeId& e) {
  auto it = std::lower_bound(active.begin(), active.end(), e);
  if (it != active.end() && *it == e) active.erase(it);
}

// Sorts the cut values and appends them pairwise as spans.
void AppendPairs(std::vector<double>& values, PolygonBag::RangeList& spans) {
  std::sort(values.begin(), values.end());
  // The values 5, 1, 9, 3 give the spans 1 to 3 and 5 to 9. A value without a partner is dropped,
  // and spans already in the list stay.
  for (size_t i = 0; i + 1 < values.size(); i += 2) spans.emplace_back(values[i], values[i + 1]);
}

// Integer nearest to v, ties to even; v is kept within a few bins of the
// spectrum so that the conversion cannot overflow.
long Nearest(float v) { return std::lrint(v); }

// With n = 1024 at 48000 samples per second the ratio is about 0.02133, so 3000 Hz is bin 64.
float ToBin(double hz, float ratio) { return static_cast<float>(hz * static_cast<double>(ratio)); }

// Zero n at a zero rate gives a ratio that is not a number; the two mask methods test for that and
// clear the spectrum.
float BinRatio(unsigned n, float sampleRate) { return static_cast<float>(n) / sampleRate; }

// A value that is not a number fails both comparisons and comes back unchanged, so FillBinWeights
// tests for it before calling this.
float Limit(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Walks the spans that have no bound that is not a number, without
// allocating (the masks run on the audio thread).
struct SpanWalk {
  const PolygonBag::RangeList& spans;
  static const size_t kNone = static_cast<size_t>(-1);

  // Starts at i itself, so a caller moves on by passing the last result plus one.
  size_t NextFrom(size_t i) const {
    for (; i < spans.size(); ++i) {
      if (!std::isnan(spans[i].first) && !std::isnan(spans[i].second)) return i;
    }
    return kNone;
  }
};

// Bin positions far outside the spectrum are pulled in to one bin beyond it,
// which selects no bin inside.
float BinPosition(double hz, float ratio, float nyq) { return Limit(ToBin(hz, ratio), -1.0f, nyq + 1.0f); }

// A view of the caller's spectra, which it does not own. Each bin takes two consecutive floats, so
// a channel needs 2 * (last + 1) of them: n = 8 gives last = 4 and ten floats.
struct Bins {
  float* const* spectra;
  unsigned channels;
  long last;  // index of the highest bin (n / 2)

  void Scale(long k, float g) const {
    // The callers rely on this test, as the limited positions can lead to bin -1 or last + 1.
    if (k < 0 || k > last) return;
    for (unsigned c = 0; c < channels; ++c) {
      spectra[c][2 * k] *= g;
      spectra[c][2 * k + 1] *= g;
    }
  }
  void Clear(long from, long to) const {
    // Both ends are inclusive, and an empty gap, with from above to, clears nothing.
    from = std::max(from, 0L);
    to = std::min(to, last);
    for (long k = from; k <= to; ++k) Scale(k, 0.0f);
  }
};

// 700 Hz gives 1125 * ln 2, about 779.8. At -700 Hz the logarithm has no finite value, so a large
// negative number stands in for it.
double Mel(double hz) {
  const double arg = 1.0 + hz / 700.0;
  if (std::fabs(arg) <= 1e-36) return -1e35;
  return 1125.0 * std::log(arg);
}

// Negative mel values mirror the positive ones, so Hz(-779.8) is about -700. It undoes Mel only
// from 0 Hz upwards.
double Hz(double mel) {
  if (mel < 0.0) return -Hz(-mel);
  return 700.0 * (std::exp(mel / 1125.0) - 1.0);
}

}  // namespace

std::unique_ptr<PolygonBag::ScanState> PolygonBag::MakeScanState(const PolygonBag& bag) {
  std::unique_ptr<ScanState> state(new ScanState);
  const std::vector<Loop>& loops = bag.GetLoops();
  for (size_t l = 0; l < loops.size(); ++l) {
    const Loop& loop = loops[l];
    for (size_t k = 0; k + 1 < loop.size(); ++k) {
      const FloatPoint& a = loop[k];
      const FloatPoint& b = loop[k + 1];
      // Both events of a zero-length edge would share one point, where the end sorts before the
      // start. The edge would be activated after its own end and stay active.
      if (a == b) continue;
      const bool aFirst = a.x < b.x || (a.x == b.x && a.y > b.y);
      const FloatPoint& start = aFirst ? a : b;
      const FloatPoint& end = aFirst ? b : a;
      const EdgeId id(static_cast<int32_t>(l), static_cast<uint32_t>(k));
      state->events_.push_back(ScanState::Event{start.x, start.y, id, kStart});
      state->events_.push_back(ScanState::Event{end.x, end.y, id, kEnd});
    }
  }
  std::sort(state->events_.begin(), state->events_.end(), ColumnEventLess);
  // Half the events is the number of edges, the most that either vector has to hold, so
  // ScanColumns need not grow them.
  state->active_.reserve(state->events_.size() / 2);
  state->scratch_.reserve(state->events_.size() / 2);
  return state;
}

// Column positions must ascend within a batch, because the cursor only moves forward. Crossings
// are appended, so the spans should come in empty. An edge counts from just right of its left end
// up to and including its right end: one from x = 2 to x = 5 is missed by a column at 2 and met by
// a column at 5.
void PolygonBag::ScanColumns(const PolygonBag& bag, std::vector<ScanLine>& columns, ScanState& state) {
  if (columns.empty()) return;
  // Events already passed cannot be taken back, so a batch that does not begin beyond the last
  // position starts again from the first event.
  if (!state.positionValid_ || !(columns.front().position > state.position_)) {
    state.active_.clear();
    state.cursor_ = 0;
  }
  const std::vector<ScanState::Event>& events = state.events_;
  for (size_t c = 0; c < columns.size(); ++c) {
    ScanLine& column = columns[c];
    const double x = column.position;
    // Events exactly at x wait for a later column. A vertical edge starts and ends within one
    // group, so it is gone again before crossings are computed.
    while (state.cursor_ < events.size() && events[state.cursor_].x < x) {
      const double groupX = events[state.cursor_].x;
      while (state.cursor_ < events.size() && events[state.cursor_].x == groupX) {
        const ScanState::Event& e = events[state.cursor_];
        if (e.kind == kEnd) {
          Deactivate(state.active_, e.edge);
        } else {
          Activate(state.active_, e.edge);
        }
        ++state.cursor_;
      }
    }
    if (!state.active_.empty()) {
      state.scratch_.clear();
      for (const EdgeId& id : state.active_) {
        if (!HasEdge(bag, id)) continue;  // the bag changed under the state
        const FloatPoint& a = PointOf(bag, id, 0);
        const FloatPoint& b = PointOf(bag, id, 1);
        const bool aLeft = a.x < b.x || (a.x == b.x && a.y > b.y);
        const FloatPoint& l = aLeft ? a : b;
        const FloatPoint& r = aLeft ? b : a;
        // An edge from (0, 0) to (4, 8) gives 2 at x = 1. The test for equal x prevents a division
        // by zero.
        state.scratch_.push_back(l.x == r.x ? l.y : l.y + (x - l.x) * (r.y - l.y) / (r.x - l.x));
      }
      AppendPairs(state.scratch_, column.spans);
    }
    // With the events used up, each edge that started has also ended, so this column and those
    // after it have no spans.
    if (state.cursor_ >= events.size()) {
      for (size_t rest = c; rest < columns.size(); ++rest) columns[rest].spans.clear();
      break;
    }
  }
  // Set from the last column even after an early break, so that a batch further right keeps the
  // used-up cursor and does not start over.
  state.position_ = columns.back().position;
  state.positionValid_ = true;
}

void PolygonBag::ScanColumnsOnce(const PolygonBag& bag, std::vector<ScanLine>& columns) {
  // Collecting and sorting the events is paid for on each call. For several batches over one bag,
  // keep a ScanState and call ScanColumns.
  std::unique_ptr<ScanState> state = MakeScanState(bag);
  ScanColumns(bag, columns, *state);
}

// Rows must come in descending position and with empty spans, for the same reasons as in
// ScanColumns. Rows below the last event are left as they are.
void PolygonBag::ScanRows(const PolygonBag& bag, std::vector<ScanLine>& rows) {
  std::vector<ScanState::Event> events;
  const std::vector<Loop>& loops = bag.GetLoops();
  for (size_t l = 0; l < loops.size(); ++l) {
    const Loop& loop = loops[l];
    for (size_t k = 0; k + 1 < loop.size(); ++k) {
      const FloatPoint& a = loop[k];
      const FloatPoint& b = loop[k + 1];
      if (a == b) continue;
      const bool aFirst = a.y > b.y || (a.y == b.y && a.x < b.x);
      const FloatPoint& start = aFirst ? a : b;
      const FloatPoint& end = aFirst ? b : a;
      const EdgeId id(static_cast<int32_t>(l), static_cast<uint32_t>(k));
      events.push_back(ScanState::Event{start.x, start.y, id, kStart});
      events.push_back(ScanState::Event{end.x, end.y, id, kEnd});
    }
  }
  std::sort(events.begin(), events.end(), RowEventLess);
  std::vector<EdgeId> active;
  std::vector<double> values;
  size_t cursor = 0;
  size_t r = 0;
  while (r < rows.size() && cursor < events.size()) {
    ScanLine& row = rows[r];
    // Events at the row's own height are not applied yet, so a row through a vertex sees the edges
    // just above it. Each pass finishes a row or uses up a group of events, so the loop ends.
    if (row.position >= events[cursor].y) {
      values.clear();
      for (const EdgeId& id : active) {
        const FloatPoint& a = PointOf(bag, id, 0);
        const FloatPoint& b = PointOf(bag, id, 1);
        if (a.y == b.y) {
          values.push_back(std::min(a.x, b.x));
        } else {
          // An edge from (0, 0) to (4, 8) gives x = 1 for a row at 2; the branch above keeps equal
          // heights out of the divisor.
          values.push_back(a.x + (row.position - a.y) * (b.x - a.x) / (b.y - a.y));
        }
      }
      AppendPairs(values, row.spans);
      ++r;
      continue;
    }
    const double groupY = events[cursor].y;
    while (cursor < events.size() && events[cursor].y == groupY) {
      if (events[cursor].kind == kEnd) {
        Deactivate(active, events[cursor].edge);
      } else {
        Activate(active, events[cursor].edge);
      }
      ++cursor;
    }
  }
}

// weights must hold n / 2 + 1 floats. Bin k covers k - 0.5 to k + 0.5, and an edge bin is weighted
// by its covered share. A span from 10.2 to 20.4 bins gives bin 10 the weight 0.3, bins 11 to 19
// the weight 1 and bin 20 the weight 0.9.
void PolygonBag::ScanLine::FillBinWeights(unsigned n, float* weights, float sampleRate) const {
  const uint32_t bins = n / 2 + 1;
  IPP::Zero_32f(bins, weights);
  const float nyq = static_cast<float>(n / 2);
  const float ratio = BinRatio(n, sampleRate);
  const long last = static_cast<long>(n / 2);
  for (size_t i = 0; i < spans.size(); ++i) {
    float lo = ToBin(spans[i].first, ratio);
    float hi = ToBin(spans[i].second, ratio);
    if (std::isnan(lo) || std::isnan(hi)) continue;
    lo = Limit(lo, 0.0f, nyq);
    hi = Limit(hi, 0.0f, nyq);
    const long kLo = Nearest(lo);
    const long kHi = Nearest(hi);
    float first = static_cast<float>(kLo) + 0.5f - lo;
    // Half of bin 0 lies below 0 Hz, so a span limited to 0 would get just 0.5 there. The highest
    // bin has the same exception below.
    if (i == 0 && lo == 0.0f) first = 1.0f;
    float lastWeight = hi + 0.5f - static_cast<float>(kHi);
    if (i + 1 == spans.size() && hi == nyq) lastWeight = 1.0f;
    if (kLo >= 0 && kLo <= last) weights[kLo] = first;
    // The count is unsigned; without the test, a span whose ends share a bin would turn -1 into a
    // huge length.
    if (kHi - kLo > 1) IPP::Set_32f(static_cast<uint32_t>(kHi - kLo - 1), weights + kLo + 1, 1.0f);
    if (kHi >= 0 && kHi <= last) weights[kHi] = lastWeight;
  }
}

// Works on the gaps rather than the spans: before the first usable span, between neighbours and
// after the last. Bins well inside a span are not touched. With n = 64 and one span from 10.2 to
// 20.4 bins, the first gap clears bins 0 to 9 and scales bin 10 by 0.3; the last gap scales bin 20
// by 0.9 and clears bins 21 to 32.
void PolygonBag::ScanLine::MaskSpectra(unsigned n, unsigned channels, float* const* spectra, float sampleRate) const {
  const float nyq = static_cast<float>(n / 2);
  const float ratio = BinRatio(n, sampleRate);
  const Bins bins{spectra, channels, static_cast<long>(n / 2)};
  const SpanWalk walk{spans};
  size_t next = walk.NextFrom(0);
  if (next == SpanWalk::kNone || std::isnan(ratio)) {
    bins.Clear(0, bins.last);
    return;
  }
  size_t previous = SpanWalk::kNone;
  for (;;) {
    const bool firstGap = previous == SpanWalk::kNone;
    const bool lastGap = next == SpanWalk::kNone;
    const float f = firstGap ? 0.0f : BinPosition(spans[previous].second, ratio, nyq);
    const float g = lastGap ? nyq : BinPosition(spans[next].first, ratio, nyq);
    const long kf = Nearest(f);
    const long kg = Nearest(g);
    if (!firstGap) bins.Scale(kf, f - static_cast<float>(kf) + 0.5f);
    bins.Clear(firstGap ? 0 : kf + 1, kg - 1);
    // A first span that starts exactly at bin 0 has no gap before it, so bin 0 keeps its full
    // value.
    if (!(firstGap && g == 0.0f) && !(lastGap && g == nyq)) bins.Scale(kg, static_cast<float>(kg) + 0.5f - g);
    // Bin n / 2 lies outside the last span unless it is that span's edge bin.
    if (lastGap && g == nyq && (firstGap || kf < kg)) bins.Scale(kg, 0.0f);
    if (lastGap) break;
    previous = next;
    next = walk.NextFrom(next + 1);
  }
}

// Walks the gaps as MaskSpectra does, but replaces the hard edges with fades that are widthMel
// wide on the mel scale, and clears what lies between the fades.
void PolygonBag::ScanLine::MaskSpectraMel(unsigned n, unsigned channels, float* const* spectra, float sampleRate,
                                          float widthMel) const {
  const Bins bins{spectra, channels, static_cast<long>(n / 2)};
  const double nyqBin = static_cast<double>(n / 2);
  const float ratio = BinRatio(n, sampleRate);
  const double w = widthMel;
  const SpanWalk walk{spans};
  size_t next = walk.NextFrom(0);
  if (next == SpanWalk::kNone || std::isnan(ratio)) {
    bins.Clear(0, bins.last);
    return;
  }
  size_t previous = SpanWalk::kNone;
  // Positions outside the spectrum are pulled in to one bin beyond it, and
  // a position that is not a number selects no bin.
  auto toBin = [&](double hz) {
    const float v = ToBin(hz, ratio);
    if (std::isnan(v)) return -1.0;
    return static_cast<double>(Limit(v, -1.0f, static_cast<float>(nyqBin) + 1.0f));
  };
  const double pi = 3.14159265358979323846;
  for (;;) {
    const bool firstGap = previous == SpanWalk::kNone;
    const bool lastGap = next == SpanWalk::kNone;

    // Fade-out after the previous span: [A, V].
    bool hasOut = !firstGap;
    double A = 0.0, V = 0.0;
    if (hasOut) {
      const double f0 = spans[previous].first;
      const double f = spans[previous].second;
      const double t = Hz(Mel(f) + w) - f;
      // The fade starts a quarter of its width inside the span, but not before the middle, so the
      // two fades of a short span cannot overlap. For 100 to 700 Hz and a width of 779.8 mel,
      // Hz(1559.6) is 2100 and t is 1400. A quarter back would be 350, the middle at 400 wins, and
      // the fade runs from 400 to 1800 Hz.
      const double a = std::max(f - t / 4.0, (f + f0) / 2.0);
      A = toBin(a);
      V = toBin(a + t);
    }
    // Fade-in before the next span: [G, H].
    double G = nyqBin, H = nyqBin;
    bool hasIn = !lastGap;
    if (!lastGap) {
      const double g = spans[next].first;
      const double g1 = spans[next].second;
      // The same step in mel, taken downwards. At 2100 Hz and 779.8 mel u is 1400, so in a long
      // span the fade runs from 1050 to 2450 Hz.
      const double u = g - Hz(Mel(g) - w);
      const double b = std::min(g + u / 4.0, (g + g1) / 2.0);
      G = toBin(b - u);
      H = toBin(b);
      // The first span has its full gain from bin 0 on, so there is nothing to fade in.
      if (firstGap && H <= 0.0) hasIn = false;
    }

    auto gainOut = [&](long k) {
      // Falls from 1 at A through 1/16 halfway to 0 at V. It is called where V - A is at least 1,
      // so the divisor is not zero.
      const double c = (1.0 + std::cos(pi * (static_cast<double>(k) - A) / (V - A))) / 2.0;
      return c * c * c * c;
    };
    auto gainIn = [&](long k) {
      const double c = (1.0 - std::cos(pi * (static_cast<double>(k) - G) / (H - G))) / 2.0;
      return c * c * c * c;
    };

    long inFrom = static_cast<long>(std::ceil(G));
    long zeroFrom = 0;
    if (hasOut) {
      // A fade narrower than one bin becomes a hard edge, and its bin gets the covered share as in
      // MaskSpectra.
      if (V - A < 1.0) {
        const long k = Nearest(static_cast<float>(A));
        bins.Scale(k, static_cast<float>(A - static_cast<double>(k) + 0.5));
        zeroFrom = k + 1;
      } else {
        const long kFrom = static_cast<long>(std::ceil(A));
        double limit = std::min(V, nyqBin);
        if (hasIn) limit = std::min(limit, H);
        long k = kFrom;
        for (; static_cast<double>(k) <= limit; ++k) {
          // Where two fades overlap, the larger gain counts. The fade-out stops at the first bin
          // where the fade-in is stronger, and inFrom resumes at that bin, so the two loops never
          // scale the same bin.
          if (hasIn && H - G >= 1.0 && static_cast<double>(k) >= G && gainIn(k) > gainOut(k)) break;
          bins.Scale(k, static_cast<float>(gainOut(k)));
        }
        zeroFrom = std::max(static_cast<long>(std::ceil(V)), k);
        inFrom = std::max(inFrom, k);
      }
    }
    long zeroTo = static_cast<long>(std::floor(G));
    // With a whole-numbered G, floor and ceiling are the same bin. The fade-in loop handles that
    // bin, so clearing stops one below it.
    if (hasIn && H - G >= 1.0 && static_cast<double>(zeroTo) >= std::ceil(G)) zeroTo = static_cast<long>(std::ceil(G)) - 1;
    // Clearing must stop before the edge bin, or its share would be taken of zero.
    if (hasIn && H - G < 1.0) zeroTo = std::min(zeroTo, Nearest(static_cast<float>(H)) - 1);
    // A span that starts at 0 Hz leaves nothing to clear before it.
    if (!(firstGap && !hasIn)) bins.Clear(zeroFrom, zeroTo);
    if (hasIn) {
      if (H - G < 1.0) {
        const long k = Nearest(static_cast<float>(H));
        bins.Scale(k, static_cast<float>(static_cast<double>(k) + 0.5 - H));
      } else {
        const double limit = std::min(H, nyqBin);
        for (long k = inFrom; static_cast<double>(k) <= limit; ++k) bins.Scale(k, static_cast<float>(gainIn(k)));
      }
    }
    if (lastGap) {
      // With 512 as the highest bin, this line acts for a fade that starts at 510.5 but not for
      // one at 511.2.
      if (!hasOut || A < nyqBin - 1.0) bins.Scale(bins.last, 0.0f);
      break;
    }
    previous = next;
    next = walk.NextFrom(next + 1);
  }
}
