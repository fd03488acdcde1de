/*
 * Writes a polygon bag and the loops drawn over it as text that replays one set operation, either
 * as C++ statements or as drawing calls and plain coordinate lines. ReproductionText goes polygon
 * by polygon through the loop indices, while DrawingScriptText takes the bag's loops in their
 * stored order. Both put the bag before the drawn loops. PrintDrawingScript sends the second form
 * to stdout.
 */
#include <cstdio>
#include <string>

#include "TsBase/Util/String.h"
#include "math/PolygonBag.h"

namespace {

// op is a plain integer, so a value outside the four operations can arrive; the text then carries
// UNKNOWN_OPERATION.
const char* OperationName(int32_t op) {
  switch (op) {
    case PolygonBag::Intersection: return "PolygonBag::Intersection";
    case PolygonBag::Union: return "PolygonBag::Union";
    case PolygonBag::Subtraction: return "PolygonBag::Subtraction";
    case PolygonBag::ExclusiveOr: return "PolygonBag::ExclusiveOr";
  }
  return "UNKNOWN_OPERATION";
}

// One "...(FloatPoint(%1,%2));" line with both coordinates in 18 digits.
void AppendPointLine(std::string& out, const char* format, const FloatPoint& p) {
  const String line = String(format).Arg(String::NumberC(p.x, 18, 'g')).Arg(String::NumberC(p.y, 18, 'g'));
  out += line.CStr();
  out += '\n';
}

// One coordinate as "%018.18lf" writes it, with '.' whatever the numeric locale.
std::string Coordinate(double v) {
  // The longest finite double needs a sign, 309 digits, the point and 18 decimals, 329 characters
  // in all, so no number is cut short.
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, "%018.18lf", v);
  std::string s(buffer);
  for (char& c : s) {
    if (c == ',') c = '.';
  }
  return s;
}

// head ends inside an open NSMakePoint call, which is why the closing brackets are added here.
std::string ScriptLine(const char* head, const FloatPoint& p) {
  return std::string(head) + Coordinate(p.x) + ", " + Coordinate(p.y) + ")];\n";
}

std::string PlainLine(const FloatPoint& p) { return Coordinate(p.x) + "\t" + Coordinate(p.y) + "\n"; }

// Expects a closed loop, whose last point repeats the first. In script mode a square stored as
// five points gives one start line, two added points and one end line at index n - 2 = 3.
void AppendScriptLoop(std::string& out, const std::vector<FloatPoint>& loop, bool scriptMode) {
  const size_t n = loop.size();
  if (n == 0) return;
  if (!scriptMode) {
    for (size_t i = 0; i + 1 < n; ++i) out += PlainLine(loop[i]);
    // Ends the listing where it began, and prints a one-point loop once.
    out += PlainLine(loop[0]);
    return;
  }
  for (size_t i = 0; i + 1 < n; ++i) {
    const char* head = "    [self drawView:drawView addedPoint:NSMakePoint(";
    if (i == 0) {
      head = "    [self drawView:drawView startedPathAtPoint:NSMakePoint(";
    } else if (i == n - 2) {
      head = "    [self drawView:drawView endedPathAtPoint:NSMakePoint(";
    }
    out += ScriptLine(head, loop[i]);
  }
}

}  // namespace

String PolygonBag::ReproductionText(const PolygonBag& bag, const DrawnLoops& drawn, int32_t op) {
  std::string out;
  out += "PolygonBag bag, result;\n";
  out += "vector<vector<FloatPoint> > drawnVertices;\n";
  out += String("const PolygonBag::SetOp currentOp=%1;").Arg(OperationName(op)).CStr();
  out += '\n';
  const std::vector<Loop>& loops = bag.GetLoops();
  static const Loop kNoPoints;
  for (const Polygon& polygon : bag.GetPolygons()) {
    out += "{\n// add outer loop\nvector<FloatPoint> outerloop;\n";
    // An index with no loop behind it gives an empty vector in the text instead of a read out of
    // range.
    const Loop& outer = polygon.outerLoop < loops.size() ? loops[polygon.outerLoop] : kNoPoints;
    for (const FloatPoint& p : outer) AppendPointLine(out, "outerloop.push_back(FloatPoint(%1,%2));", p);
    // The number of the polygon is kept just where inner loops follow, since they refer to it. The
    // braces let the next polygon declare the same names again.
    if (!polygon.innerLoops.empty()) out += "int poly= ";
    // The second pair of iterators is an empty range, so the first pair carries the whole loop.
    out += "bag.AddPolygon(outerloop.begin(), outerloop.end(), outerloop.rend(), outerloop.rend());\n";
    for (unsigned index : polygon.innerLoops) {
      out += "{\n// add inner loop\nvector<FloatPoint> innerloop;\n";
      const Loop& inner = index < loops.size() ? loops[index] : kNoPoints;
      for (const FloatPoint& p : inner) AppendPointLine(out, "innerloop.push_back(FloatPoint(%1,%2));", p);
      out += "bag.AddInnerLoop(poly, innerloop.begin(), innerloop.end(), innerloop.rend(), innerloop.rend());\n";
      out += "}\n";
    }
    out += "}\n";
  }
  for (const std::vector<FloatPoint>& loop : drawn) {
    if (loop.empty()) continue;
    out += "// add drawn vertices\ndrawnVertices.push_back(vector<FloatPoint>());\n";
    for (const FloatPoint& p : loop) AppendPointLine(out, "drawnVertices.back().push_back(FloatPoint(%1,%2));", p);
  }
  out += "bag.SimplifyAndApplyOperation(drawnVertices, currentOp, result);\n";
  return String(out);
}

std::string PolygonBag::DrawingScriptText(const DrawnLoops& drawn, const PolygonBag& bag, bool scriptMode,
                                          int32_t op) {
  std::string out;
  const std::vector<Loop>& loops = bag.GetLoops();
  for (size_t i = 0; i < loops.size(); ++i) {
    out += i == 0 ? "    [self setLassoMode];\n" : "    [self setXorMode];\n";
    AppendScriptLoop(out, loops[i], scriptMode);
  }
  char line[128];
  // The sum is formed in 64 bits because the largest int32_t plus 1 would overflow. The line has
  // to stand between the bag's loops and the drawn ones, which follow the click.
  std::snprintf(line, sizeof line, "    [[modeMatrix cellWithTag:%d] performClick:nil];\n",
                static_cast<int>(static_cast<int64_t>(op) + 1));
  out += line;
  for (const std::vector<FloatPoint>& loop : drawn) AppendScriptLoop(out, loop, scriptMode);
  return out;
}

void PolygonBag::PrintDrawingScript(const DrawnLoops& drawn, const PolygonBag& bag, bool scriptMode, int32_t op) {
  const std::string text = DrawingScriptText(drawn, bag, scriptMode, op);
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    // Each write takes its newline along; a last line without one runs to the end of the text.
    const size_t stop = end == std::string::npos ? text.size() : end + 1;
    std::fwrite(text.data() + start, 1, stop - start, stdout);
    start = stop;
  }
  std::fflush(stdout);
}
