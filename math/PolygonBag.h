#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TsBase/Util/CheckedValue.h"

class String;

// A point of the time-frequency plane: x in samples, y in Hz (both doubles).
struct FloatPoint {
  double x = 0.0;
  double y = 0.0;
  FloatPoint() = default;
  FloatPoint(double px, double py) : x(px), y(py) {}
  bool operator==(const FloatPoint& o) const { return x == o.x && y == o.y; }
  bool operator!=(const FloatPoint& o) const { return !(*this == o); }
};

// A set of polygons, each an outer loop with any number of inner loops; the
// inside of a polygon follows the even-odd rule over all of its loops. Loops
// are closed explicitly (the last point repeats the first) and are stored once
// in the bag, referred to by index from the polygon records.
class PolygonBag {
 public:
  typedef std::vector<FloatPoint> Loop;
  typedef std::vector<std::vector<FloatPoint> > DrawnLoops;
  typedef std::vector<std::pair<double, double> > RangeList;

  struct Polygon {
    unsigned outerLoop = 0;
    std::vector<unsigned> innerLoops;
  };

  enum SetOp : int32_t { Intersection = 0, Union = 1, Subtraction = 2, ExclusiveOr = 3 };

  // An edge runs from point `point` to point `point + 1` of loop `loop`.
  // Bag loops count from 0; drawn loop i is numbered ~i (-1 - i).
  struct EdgeId {
    int32_t loop = 0;
    uint32_t point = 0;
    EdgeId() = default;
    EdgeId(int32_t l, uint32_t p) : loop(l), point(p) {}
    bool operator<(const EdgeId& o) const { return loop != o.loop ? loop < o.loop : point < o.point; }
    bool operator==(const EdgeId& o) const { return loop == o.loop && point == o.point; }
    bool operator!=(const EdgeId& o) const { return !(*this == o); }
  };

  // How two segments meet.
  enum class Meeting { None, Crossing, TouchAtEnd, CollinearOverlap, DegenerateTouch };

  // What the sweep-line order reads: the loops that edge ids refer to, the
  // sweep point, and the point at which each active edge last entered.
  struct SweepGeometry {
    const std::vector<Loop>* bagLoops = nullptr;
    const DrawnLoops* drawnLoops = nullptr;
    FloatPoint sweepPoint;
    std::map<EdgeId, FloatPoint> reentry;

    const FloatPoint& First(const EdgeId& e) const;
    const FloatPoint& Second(const EdgeId& e) const;
    // The end that a downward sweep meets first (larger y, then smaller x).
    const FloatPoint& Upper(const EdgeId& e) const;
    const FloatPoint& Lower(const EdgeId& e) const;
    // The edge's x where the sweep line through `at` cuts it.
    double XAt(const EdgeId& e, const FloatPoint& at) const;
  };

  // One cutting line (a column at x, or a row at y) and the ranges of the
  // other coordinate that lie inside the bag there.
  struct ScanLine {
    double position = 0.0;
    RangeList spans;

    ScanLine() = default;
    explicit ScanLine(double pos) : position(pos) {}

    // n / 2 + 1 weights for a spectrum of n points.
    void FillBinWeights(unsigned n, float* weights, float sampleRate) const;
    // Multiplies interleaved complex spectra (n / 2 + 1 bins each) in place.
    void MaskSpectra(unsigned n, unsigned channels, float* const* spectra, float sampleRate) const;
    void MaskSpectraMel(unsigned n, unsigned channels, float* const* spectra, float sampleRate,
                        float widthMel) const;
  };

  // Column-scan progress kept between calls; it refers to the bag's loops by
  // index, so the bag must not change while the state is in use.
  class ScanState {
   public:
    struct Event {
      double x;
      double y;
      EdgeId edge;
      int kind;  // 1 end, 2 start
    };
    const std::vector<Event>& GetEvents() const { return events_; }
    bool HasPosition() const { return positionValid_; }
    double GetPosition() const { return position_; }

   private:
    friend class PolygonBag;
    std::vector<Event> events_;
    size_t cursor_ = 0;
    double position_ = 0.0;
    bool positionValid_ = false;
    std::vector<EdgeId> active_;   // sorted by id
    std::vector<double> scratch_;  // cut values of one column
  };

  PolygonBag();
  PolygonBag(const std::vector<Polygon>& polygons, const std::vector<Loop>& loops);

  // Appends a polygon whose outer loop is [first, last) followed by
  // [rfirst, rlast) without its first element. Returns the polygon's index.
  template <class ForwardIt, class ReverseIt>
  unsigned AddPolygon(ForwardIt first, ForwardIt last, ReverseIt rfirst, ReverseIt rlast) {
    loops_.push_back(JoinSides(first, last, rfirst, rlast));
    Polygon polygon;
    polygon.outerLoop = static_cast<unsigned>(loops_.size() - 1);
    polygons_.push_back(polygon);
    WidenBoundsForNewPolygon(loops_.back());
    return static_cast<unsigned>(polygons_.size() - 1);
  }

  // Appends an inner loop built the same way to a polygon; nothing happens
  // for a polygon index that does not exist.
  template <class ForwardIt, class ReverseIt>
  void AddInnerLoop(unsigned polygon, ForwardIt first, ForwardIt last, ReverseIt rfirst, ReverseIt rlast) {
    if (polygon >= polygons_.size()) return;
    loops_.push_back(JoinSides(first, last, rfirst, rlast));
    polygons_[polygon].innerLoops.push_back(static_cast<unsigned>(loops_.size() - 1));
  }

  void Clear();

  const std::vector<Polygon>& GetPolygons() const { return polygons_; }
  const std::vector<Loop>& GetLoops() const { return loops_; }
  const value_range<double>& GetXBounds() const { return xBounds_; }
  const value_range<double>& GetYBounds() const { return yBounds_; }

  checked_value<unsigned> FindPolygonAt(double x, double y) const;
  bool IsRectangle(unsigned polygon) const;
  void GetMergedXRanges(RangeList& out) const;

  // Bounds of one loop; NaN coordinates are passed over, no points give (1, 0).
  static void LoopBounds(const Loop& loop, value_range<double>& x, value_range<double>& y);
  // Upward-ray crossings of one loop from (px, py).
  static unsigned CountCrossings(const Loop& loop, double px, double py);

  // Segment geometry of the plane sweep.
  static int AreaSign(const FloatPoint& a, const FloatPoint& b, const FloatPoint& c);
  static bool OnOneLine(const FloatPoint& a, const FloatPoint& b, const FloatPoint& c);
  static bool Between(const FloatPoint& a, const FloatPoint& b, const FloatPoint& c);
  static Meeting IntersectSegments(const FloatPoint& p0, const FloatPoint& p1, const FloatPoint& q0,
                                   const FloatPoint& q1, FloatPoint& point);
  static bool IntersectEdges(const SweepGeometry& geometry, const EdgeId& a, const EdgeId& b, FloatPoint& point);
  static bool EdgeOrder(const SweepGeometry& geometry, const EdgeId& a, const EdgeId& b);

  // Combines the bag with the drawn loops (even-odd over all of them) and
  // writes the outcome into `result`, which may be this bag. Open drawn loops
  // are closed for the call and reopened afterwards. False when the sweep met
  // an inconsistent state: the result is then unchanged and the drawn loops
  // keep their closing points (or, for a boundary piece left open at the end,
  // the result holds the pieces before it).
  bool SimplifyAndApplyOperation(DrawnLoops& drawn, SetOp op, PolygonBag& result) const;

  // Rasterising onto columns and rows.
  static std::unique_ptr<ScanState> MakeScanState(const PolygonBag& bag);
  static void ScanColumns(const PolygonBag& bag, std::vector<ScanLine>& columns, ScanState& state);
  static void ScanColumnsOnce(const PolygonBag& bag, std::vector<ScanLine>& columns);
  static void ScanRows(const PolygonBag& bag, std::vector<ScanLine>& rows);

  // Diagnostics: a program text that replays a set operation, and a script
  // for the interactive drawing test tool written to standard output.
  static String ReproductionText(const PolygonBag& bag, const DrawnLoops& drawn, int32_t op);
  static void PrintDrawingScript(const DrawnLoops& drawn, const PolygonBag& bag, bool scriptMode, int32_t op);
  static std::string DrawingScriptText(const DrawnLoops& drawn, const PolygonBag& bag, bool scriptMode,
                                       int32_t op);

 private:
  template <class ForwardIt, class ReverseIt>
  static Loop JoinSides(ForwardIt first, ForwardIt last, ReverseIt rfirst, ReverseIt rlast) {
    Loop loop(first, last);
    if (rfirst != rlast) {
      ++rfirst;
      loop.insert(loop.end(), rfirst, rlast);
    }
    return loop;
  }
  void WidenBoundsForNewPolygon(const Loop& outer);

  std::vector<Polygon> polygons_;
  std::vector<Loop> loops_;
  value_range<double> xBounds_;
  value_range<double> yBounds_;
};

// A growing outline (one loop) with bounds that follow its points.
class PolygonOutline {
 public:
  PolygonOutline();
  explicit PolygonOutline(const std::vector<FloatPoint>& points);

  void AddPoint(const FloatPoint& point);
  // Drops trailing copies of the point first, so repeats collapse into one.
  void AddPointUnique(const FloatPoint& point);

  const std::vector<std::vector<FloatPoint> >& GetLoops() const { return loops_; }
  const std::vector<FloatPoint>& GetPoints() const { return loops_.front(); }
  double GetTop() const { return top_; }
  double GetBottom() const { return bottom_; }
  double GetRight() const { return right_; }
  double GetLeft() const { return left_; }

 private:
  std::vector<std::vector<FloatPoint> > loops_;
  double top_ = 0.0;
  double bottom_ = 0.0;
  double right_ = 0.0;
  double left_ = 0.0;
};
