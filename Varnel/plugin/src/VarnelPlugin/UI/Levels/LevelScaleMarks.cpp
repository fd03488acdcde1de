/*
 * Picks the table of dB values that a scale labels and turns it into marks with row, colour and
 * text. scaleMarks walks the ascending table, asks the caller's function for each row and stops
 * near the scale's top, so a table may hold values beyond it.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/Levels/LevelScaleMarks.h"

#include <algorithm>
#include <cmath>

namespace UI {
inline namespace Varnel {

namespace {

// Steps of 6 from -60 to 30.
std::vector<float> linearDb() {
  std::vector<float> v;
  for (int k = 0; k < 16; ++k) v.push_back(6.0f * k - 60.0f);
  return v;
}

}  // namespace

const std::vector<float>& scaleMarkValues(ScaleMarkTable table) {
  // Indexed by the enum's numeric value, so the rows must keep the order of ScaleMarkTable.
  static const std::vector<float> kTables[8] = {
      {-400, -50, -40, -30, -20, -15, -10, -6, -3, 0, 3, 6, 9, 12, 15, 20},
      linearDb(),
      {-40, -35, -30, -27, -24, -21, -18, -15},
      {-20, -15, -10, -6, -3, 0, 3, 6, 9},
      {-40, -35, -30, -27, -24, -21, -18, -15},
      {-18, -12, -9, -6, -3, 0, 3, 6, 9},
      {-55, -45, -36, -30, -24, -18, -12, -6},
      {-36, -30, -24, -18, -12, -6, 0, 6, 12, 18},
  };
  return kTables[static_cast<int>(table)];
}

bool isDbTable(ScaleMarkTable table) {
  return table == ScaleMarkTable::NonLinearDb || table == ScaleMarkTable::LinearDb;
}

ScaleMarkTable channelMarkTable(unsigned levelType, unsigned peakRmsScaleType) {
  return levelType == 1 || peakRmsScaleType == 1 ? ScaleMarkTable::NonLinearDb : ScaleMarkTable::LinearDb;
}

checked_value<ScaleMarkTable> loudnessMarkTable(unsigned lufsScaleType, bool relative) {
  switch (lufsScaleType) {
    case 0:
      return ScaleMarkTable::LinearDb;
    case 1:
      return ScaleMarkTable::NonLinearDb;
    case 2:
      return relative ? ScaleMarkTable::Bs1771Relative : ScaleMarkTable::Bs1771Absolute;
    case 3:
      return relative ? ScaleMarkTable::Ebu9Relative : ScaleMarkTable::Ebu9Absolute;
    case 4:
      return relative ? ScaleMarkTable::Ebu18Relative : ScaleMarkTable::Ebu18Absolute;
    default:
      return checked_value<ScaleMarkTable>();
  }
}

String scaleMarkText(float value) {
  if (value == -400.0f) return String("-Inf");
  const long rounded = std::lround(value);
  return String(value > 0.0f ? "+%1" : "%1").Arg(static_cast<int>(rounded));
}

std::vector<ScaleMark> scaleMarks(ScaleMarkTable table, float scaleTop, int barSpan,
                                  const std::function<int(float amplitude)>& rowOfAmplitude,
                                  const std::vector<unsigned int>& colorColumn) {
  std::vector<ScaleMark> marks;
  const bool db = isDbTable(table);
  const std::vector<float>& values = scaleMarkValues(table);
  // Lower than any table value, so the first mark never counts as a repeat.
  float previous = -500.0f;
  for (size_t k = 0; k < values.size() && (!db || previous < 20.0f); ++k) {
    float v = values[k];
    // On a scale ending at 14, the value 12 snaps to 14 because 14.5 exceeds it. The next value,
    // 15, snaps to 14 as well and ends the list as a repeat.
    if (v + 2.5f > scaleTop) v = scaleTop;
    const float amplitude = v < -400.0f ? 0.0f : std::exp(0.115129255f * v);
    const int row = rowOfAmplitude(amplitude);
    // On a LevelMeterScale of height h the top is row h - 8 while barSpan is h - 1, so a mark at
    // the very top still passes.
    if (row > barSpan - 6 || v == previous) break;
    unsigned int color = db ? 0xC0000000u : 0u;
    if (row >= 0 && !colorColumn.empty()) {
      // Rows above the gradient's end would index past the vector, hence the clamp.
      const unsigned int c = colorColumn[std::min(static_cast<size_t>(row), colorColumn.size() - 1)];
      color = db ? (c & 0x00FFFFFFu) | 0xC0000000u : c;
    }
    marks.push_back(ScaleMark{v, row, color, scaleMarkText(v)});
    previous = v;
  }
  return marks;
}

}  // namespace Varnel
}  // namespace UI
