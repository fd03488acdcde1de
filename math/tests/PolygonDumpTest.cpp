/*
 * Checks the two text forms of a bag: C++ statements that rebuild a case, and a script of drawing
 * commands. The layout tests compare lines by position, so a line added to the output shifts the
 * indices they use. The round trip goes further: it writes a bag, a drawing and an operation as
 * text, reads them back through Replay and compares the results exactly. LinesOf does the
 * splitting for all of these.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "TsBase/Util/String.h"
#include "math/PolygonBag.h"

namespace {

typedef std::vector<FloatPoint> Points;

// A newline at the end of the text yields no extra empty line, and an empty text yields no lines,
// so the size checks count real output only.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

Points Rect(double x0, double y0, double x1, double y1) {
  return Points{{x0, y1}, {x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// Rebuilds the bag, the drawing and the operation from a reproduction text.
void Replay(const std::string& text, PolygonBag& bag, PolygonBag::DrawnLoops& drawn, std::string& op) {
  // Points gather here until the line that adds the loop arrives; the buffer is then cleared, as
  // the text declares a new vector for each loop. Lines that match no pattern, such as braces and
  // comments, are skipped.
  Points outer, inner;
  unsigned poly = 0;
  for (const std::string& line : LinesOf(text)) {
    double x, y;
    char name[64];
    // A result of 2 means both numbers were read. The text after the second number does not affect
    // the result, so a wrong ending would go unnoticed here; the layout test compares such lines
    // in full.
    if (std::sscanf(line.c_str(), "outerloop.push_back(FloatPoint(%lf,%lf));", &x, &y) == 2) {
      outer.emplace_back(x, y);
    } else if (std::sscanf(line.c_str(), "innerloop.push_back(FloatPoint(%lf,%lf));", &x, &y) == 2) {
      inner.emplace_back(x, y);
    } else if (std::sscanf(line.c_str(), "drawnVertices.back().push_back(FloatPoint(%lf,%lf));", &x, &y) == 2) {
      // Needs an earlier line that opened a drawn loop, since back() on an empty list is
      // undefined.
      drawn.back().emplace_back(x, y);
    } else if (line.find("bag.AddPolygon(") != std::string::npos) {
      // Found anywhere in the line, because the call is written with "int poly= " in front when
      // inner loops follow and without it otherwise. The index is kept for the inner loops that
      // come next.
      poly = bag.AddPolygon(outer.begin(), outer.end(), outer.rend(), outer.rend());
      outer.clear();
    } else if (line.find("bag.AddInnerLoop(poly,") == 0) {
      bag.AddInnerLoop(poly, inner.begin(), inner.end(), inner.rend(), inner.rend());
      inner.clear();
    } else if (line == "drawnVertices.push_back(vector<FloatPoint>());") {
      drawn.emplace_back();
    } else if (std::sscanf(line.c_str(), "const PolygonBag::SetOp currentOp=%63[^;];", name) == 1) {
      // The pattern reads at most 63 characters, which leaves room for the terminating zero in
      // name.
      op = name;
    }
  }
}

TEST(PolygonDump, ReproductionTextLayout) {
  EXPECT_EQ(LinesOf(PolygonBag::ReproductionText(PolygonBag(), {}, PolygonBag::Union).StdString()),
            (std::vector<std::string>{"PolygonBag bag, result;", "vector<vector<FloatPoint> > drawnVertices;",
                                      "const PolygonBag::SetOp currentOp=PolygonBag::Union;",
                                      "bag.SimplifyAndApplyOperation(drawnVertices, currentOp, result);"}));
  const struct {
    int32_t op;
    const char* name;
  } names[] = {{0, "PolygonBag::Intersection"}, {1, "PolygonBag::Union"}, {2, "PolygonBag::Subtraction"},
               {3, "PolygonBag::ExclusiveOr"},  {7, "UNKNOWN_OPERATION"},  {-1, "UNKNOWN_OPERATION"}};
  for (const auto& n : names) {
    EXPECT_EQ(LinesOf(PolygonBag::ReproductionText(PolygonBag(), {}, n.op).StdString())[2],
              std::string("const PolygonBag::SetOp currentOp=") + n.name + ";");
  }

  PolygonBag bag;
  const Points plain = Rect(0, 0, 1, 1);
  bag.AddPolygon(plain.begin(), plain.end(), plain.rend(), plain.rend());
  const Points outer = Rect(10, 10, 20, 20), hole = Rect(12, 12, 14, 14);
  const unsigned p = bag.AddPolygon(outer.begin(), outer.end(), outer.rend(), outer.rend());
  bag.AddInnerLoop(p, hole.begin(), hole.end(), hole.rend(), hole.rend());
  // Three header lines come first. The plain polygon then takes 3 to 12: brace, comment,
  // declaration, five points at 6 to 10, the call at 11 and the closing brace. The second polygon
  // opens at 13, so its call is at 21 and its inner block starts at 22.
  const std::vector<std::string> lines =
      LinesOf(PolygonBag::ReproductionText(bag, {Points(), {{0.5, 0.25}}}, PolygonBag::Subtraction).StdString());
  const std::vector<std::string> head = {"{", "// add outer loop", "vector<FloatPoint> outerloop;",
                                         "outerloop.push_back(FloatPoint(0,1));"};
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.begin() + 7), head);
  EXPECT_EQ(lines[11], "bag.AddPolygon(outerloop.begin(), outerloop.end(), outerloop.rend(), outerloop.rend());");
  EXPECT_EQ(lines[21],
            "int poly= bag.AddPolygon(outerloop.begin(), outerloop.end(), outerloop.rend(), outerloop.rend());");
  EXPECT_EQ(lines[22], "{");
  EXPECT_EQ(lines[23], "// add inner loop");
  EXPECT_EQ(lines[30], "bag.AddInnerLoop(poly, innerloop.begin(), innerloop.end(), innerloop.rend(), innerloop.rend());");
  // The empty drawn loop is left out.
  const std::vector<std::string> tail = {"}", "}", "// add drawn vertices", "drawnVertices.push_back(vector<FloatPoint>());",
                                         "drawnVertices.back().push_back(FloatPoint(0.5,0.25));",
                                         "bag.SimplifyAndApplyOperation(drawnVertices, currentOp, result);"};
  EXPECT_EQ(std::vector<std::string>(lines.end() - 6, lines.end()), tail);
}

TEST(PolygonDump, ReproductionReplaysExactly) {
  // Coordinates that need all their digits, written under a ',' locale.
  String::SetDecimalSeparatorForTesting(',');
  // The ',' separator must not reach the text: a comma inside a number would break both the C++
  // statement and the scan in Replay.
  PolygonBag bag;
  PolygonBag::DrawnLoops first = {Points{{0.1, 1.0 / 3}, {7e-20, 2.5e17}, {123456.789012345678, -0.3}}};
  // The operation on an empty bag turns the drawn triangle into stored loops, so the bag written
  // out holds computed data and not just hand-made points.
  ASSERT_TRUE(PolygonBag().SimplifyAndApplyOperation(first, PolygonBag::Union, bag));
  const PolygonBag::DrawnLoops drawn = {Points{{1.0 / 7, 2e16}, {99999.1, 0.2}, {-5.5, 1e-300}}};
  const String text = PolygonBag::ReproductionText(bag, drawn, PolygonBag::ExclusiveOr);
  String::SetDecimalSeparatorForTesting('.');

  PolygonBag replayed;
  PolygonBag::DrawnLoops replayedDrawn;
  std::string op;
  Replay(text.StdString(), replayed, replayedDrawn, op);
  EXPECT_EQ(op, "PolygonBag::ExclusiveOr");
  // Compared with == and no tolerance, so a single digit lost in writing or reading fails the
  // test.
  EXPECT_EQ(replayed.GetLoops(), bag.GetLoops());
  EXPECT_EQ(replayedDrawn, drawn);
  ASSERT_EQ(replayed.GetPolygons().size(), bag.GetPolygons().size());
}

TEST(PolygonDump, DrawingScript) {
  PolygonBag bag;
  const Points square = Rect(0, 0, 2, 2), hole = Rect(0.5, 0.5, 1, 1);
  const unsigned p = bag.AddPolygon(square.begin(), square.end(), square.rend(), square.rend());
  bag.AddInnerLoop(p, hole.begin(), hole.end(), hole.rend(), hole.rend());
  const PolygonBag::DrawnLoops drawn = {Points(), Points{{3, 4}}, Rect(1, 1, 3, 3)};

  const std::vector<std::string> script = LinesOf(PolygonBag::DrawingScriptText(drawn, bag, true, 7));
  // One line for lasso mode, four for the outer loop, one for xor mode and four for the hole, then
  // one for the operation's button and four for the drawn square. A square stored as five points
  // takes four lines because the closing point is not written: the path ends at (2, 2).
  ASSERT_EQ(script.size(), 2u + 4 + 4 + 1 + 4);
  EXPECT_EQ(script[0], "    [self setLassoMode];");
  EXPECT_EQ(script[1],
            "    [self drawView:drawView startedPathAtPoint:NSMakePoint(0.000000000000000000, "
            "2.000000000000000000)];");
  EXPECT_EQ(script[2].find("    [self drawView:drawView addedPoint:NSMakePoint("), 0u);
  EXPECT_EQ(script[3].find("    [self drawView:drawView addedPoint:NSMakePoint("), 0u);
  EXPECT_EQ(script[4],
            "    [self drawView:drawView endedPathAtPoint:NSMakePoint(2.000000000000000000, "
            "2.000000000000000000)];");
  EXPECT_EQ(script[5], "    [self setXorMode];");
  // The tag is the operation number plus one: 7 gives 8 here, and 0 gives 1 below.
  EXPECT_EQ(script[10], "    [[modeMatrix cellWithTag:8] performClick:nil];");
  EXPECT_EQ(script[11].find("    [self drawView:drawView startedPathAtPoint:NSMakePoint(1.0"), 0u)
      << "empty and one-point drawn loops write nothing";

  const std::vector<std::string> plain = LinesOf(PolygonBag::DrawingScriptText(drawn, PolygonBag(), false, 0));
  // The plain form keeps what the script form leaves out: the one-point loop gets its line and the
  // square keeps its closing point, hence 1 + 1 + 5. The empty loop still adds nothing.
  ASSERT_EQ(plain.size(), 1u + 1 + 5);
  EXPECT_EQ(plain[0], "    [[modeMatrix cellWithTag:1] performClick:nil];");
  EXPECT_EQ(plain[1], "3.000000000000000000\t4.000000000000000000");
  EXPECT_EQ(plain[2], "1.000000000000000000\t3.000000000000000000");
  EXPECT_EQ(plain[6], plain[2]);

  // Capturing has to start before the call that prints; fetching the captured text also ends the
  // capture and restores stdout.
  testing::internal::CaptureStdout();
  PolygonBag::PrintDrawingScript(drawn, bag, true, 7);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), PolygonBag::DrawingScriptText(drawn, bag, true, 7));
}

}  // namespace
