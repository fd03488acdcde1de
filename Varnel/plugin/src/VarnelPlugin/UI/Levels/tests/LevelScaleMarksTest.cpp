/*
 * Checks the text, row and colour of the scale marks that scaleMarks places beside a level bar.
 * The function walks a mark table, asks a callback for the row of each amplitude and takes the
 * colour from a gradient column. Most tests go through marksFor, which supplies a real
 * LevelMeterScale as the callback; others pass hand-made rows to reach cases below the bar or past
 * the gradient.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/Levels/LevelScaleMarks.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Varnel/plugin/src/VarnelPlugin/UI/Levels/LevelMeterScale.h"

namespace {

using namespace UI::Varnel;

LevelScaleSettings settings(int kind, int scaleType, bool relative = false, int kSystemType = 0) {
  LevelScaleSettings s;
  s.kind = kind;
  s.scaleType = scaleType;
  s.relative = relative;
  s.kSystemType = kSystemType;
  return s;
}

// Hands over height - 1 as the rows on offer, while the scale itself is updated with the full
// height. The one-entry default column is enough for tests that look at texts or rows, because
// rows past its end take the last entry.
std::vector<ScaleMark> marksFor(const LevelScaleSettings& s, ScaleMarkTable table, int height,
                                const std::vector<unsigned>& column = std::vector<unsigned>(1, 0xFF00FF00u)) {
  LevelMeterScale scale;
  scale.update(s, height);
  return scaleMarks(table, LevelMeterScale::scaleTop(s), height - 1,
                    [&scale](float a) { return scale.row(a); }, column);
}

std::string texts(const std::vector<ScaleMark>& marks) {
  std::string out;
  for (const ScaleMark& m : marks) out += (out.empty() ? "" : " ") + m.text.StdString();
  return out;
}

// The last mark carries the top of the scale even where that breaks the spacing: the K-system row
// goes from +9 to +14, and the BS.1771 one from -18 to -14. A height of 408 leaves 400 rows,
// enough room for the whole table.
TEST(VarnelScaleMarks, ValuesSnapToTheTopAndEndThere) {
  const struct {
    LevelScaleSettings s;
    ScaleMarkTable table;
    const char* expected;
  } cases[] = {
      {settings(2, 1), channelMarkTable(0, 1), "-Inf -50 -40 -30 -20 -15 -10 -6 -3 0"},
      {settings(2, 0), channelMarkTable(0, 0), "-60 -54 -48 -42 -36 -30 -24 -18 -12 -6 0"},
      {settings(3, 0, false, 1), channelMarkTable(1, 0), "-Inf -50 -40 -30 -20 -15 -10 -6 -3 0 +3 +6 +9 +14"},
      {settings(4, 2, false), loudnessMarkTable(2, false).get(), "-40 -35 -30 -27 -24 -21 -18 -14"},
      {settings(4, 4, true), loudnessMarkTable(4, true).get(), "-36 -30 -24 -18 -12 -6 0 +6 +12 +18"},
      {settings(4, 3, true), loudnessMarkTable(3, true).get(), "-18 -12 -9 -6 -3 0 +3 +6 +9"},
      {settings(4, 0, true), loudnessMarkTable(0, true).get(), "-60 -54 -48 -42 -36 -30 -24 -18 -12 -6 0 +6 +12 +20"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, texts(marksFor(c.s, c.table, 408))) << c.expected;
  // A scale type without a table gives an empty value, so get() is valid only for the types used
  // above.
  EXPECT_FALSE(loudnessMarkTable(5, false).valid());
}

TEST(VarnelScaleMarks, MarksSitOnTheirRowsAndStopNearTheTop) {
  LevelMeterScale scale;
  scale.update(settings(2, 0), 208);
  const std::vector<ScaleMark> marks = marksFor(settings(2, 0), ScaleMarkTable::LinearDb, 208);
  // From -60 to 0 dB in steps of 6 makes 11 marks. On 200 rows they stand 20 rows apart, so index
  // 5, -30 dB, is at row 100.
  ASSERT_EQ(11u, marks.size());
  EXPECT_EQ(0, marks.front().row);
  EXPECT_EQ(200, marks.back().row);
  EXPECT_EQ(scale.row(LevelMeterScale::amplitude(-30.0f)), marks[5].row);
  // 10 rows: the mapping keeps 99 rows, so -54 dB lies past the 3 rows below the top margin.
  EXPECT_EQ("-60", texts(marksFor(settings(2, 0), ScaleMarkTable::LinearDb, 10)));
  // A mark past the rows the bar offers ends the pass before anything is placed.
  EXPECT_TRUE(scaleMarks(ScaleMarkTable::LinearDb, 0.0f, 5, [](float) { return 0; }, {}).empty());
}

TEST(VarnelScaleMarks, ColoursComeFromTheGradientRow) {
  std::vector<unsigned> column;
  // The blue byte holds the row number, so a mark's colour tells which gradient row it was read
  // from.
  for (unsigned j = 0; j < 10; ++j) column.push_back(0xFF000000u | j);
  // Rows by hand: -60 below the bar, then rows 0, 3 and 12 (past the gradient's 10 rows).
  const int rows[] = {-2, 0, 3, 12};
  int call = 0;
  // Ignores the amplitude and deals out the rows in call order, so the checks rely on one call per
  // mark from the bottom up. The counter has to go back to zero before the second table.
  auto rowOf = [&](float) { return rows[call++ % 4]; };
  const std::vector<ScaleMark> db = scaleMarks(ScaleMarkTable::LinearDb, 0.0f, 100, rowOf, column);
  ASSERT_GE(db.size(), 4u);
  // The dB table clamps to the gradient at both ends, row -2 to entry 0 and row 12 to entry 9, and
  // draws with alpha 0xC0.
  EXPECT_EQ(0xC0000000u, db[0].color);
  EXPECT_EQ(0xC0000000u, db[1].color);
  EXPECT_EQ(0xC0000003u, db[2].color);
  EXPECT_EQ(0xC0000009u, db[3].color);
  call = 0;
  const std::vector<ScaleMark> loud = scaleMarks(ScaleMarkTable::Ebu9Relative, 9.0f, 100, rowOf, column);
  ASSERT_GE(loud.size(), 4u);
  // The loudness table instead makes a mark below the bar fully transparent; the others are
  // opaque.
  EXPECT_EQ(0u, loud[0].color);
  EXPECT_EQ(0xFF000000u, loud[1].color);
  EXPECT_EQ(0xFF000003u, loud[2].color);
  EXPECT_EQ(0xFF000009u, loud[3].color);
}

// The sign follows the rounded number: -0.4 becomes a bare 0 and 0.6 becomes +1. Rounding halves
// to even would turn 2.5 into +2.
TEST(VarnelScaleMarks, TextRoundsHalvesAwayFromZero) {
  const struct {
    float v;
    const char* text;
  } cases[] = {{-400.0f, "-Inf"}, {0.0f, "0"}, {2.5f, "+3"}, {-2.5f, "-3"}, {-0.4f, "0"}, {14.0f, "+14"}, {0.6f, "+1"}};
  for (const auto& c : cases) EXPECT_EQ(c.text, scaleMarkText(c.v).StdString()) << c.v;
}

}  // namespace
