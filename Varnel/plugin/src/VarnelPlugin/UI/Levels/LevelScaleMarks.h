#pragma once

#include <functional>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"

namespace UI {
inline namespace Varnel {

// The numbers beside the level bars: which values a scale labels, where they
// sit and in which colour.
enum class ScaleMarkTable {
  NonLinearDb,
  LinearDb,
  Bs1771Absolute,
  Bs1771Relative,
  Ebu9Absolute,
  Ebu9Relative,
  Ebu18Absolute,
  Ebu18Relative
};

struct ScaleMark {
  float value;  // after snapping to the scale top
  int row;      // from the bar's bottom
  unsigned int color;
  String text;
};

const std::vector<float>& scaleMarkValues(ScaleMarkTable table);
bool isDbTable(ScaleMarkTable table);
// The channel bars: non-linear for the K-system level type or the
// non-linear peak/RMS scale.
ScaleMarkTable channelMarkTable(unsigned levelType, unsigned peakRmsScaleType);
// The loudness bars by "LUFS Scale Type"; unset for a type without marks.
checked_value<ScaleMarkTable> loudnessMarkTable(unsigned lufsScaleType, bool relative);

// "+" above 0, "-Inf" for -400, else the nearest integer (halves away from 0).
String scaleMarkText(float value);

// The marks of a table beside a bar `barSpan` (bottom - top) rows high whose
// scale ends at scaleTop: the topmost value snaps to the top, and the list
// ends at a repeated value or within 6 rows of the top. dB tables stop once
// a value of 20 was placed. Colours from the bar's gradient (bottom row
// first): dB tables at alpha 0xC0 (0xC0000000 below the bar), loudness tables
// opaque (0 below the bar); rows past the gradient take its top colour.
std::vector<ScaleMark> scaleMarks(ScaleMarkTable table, float scaleTop, int barSpan,
                                  const std::function<int(float amplitude)>& rowOfAmplitude,
                                  const std::vector<unsigned int>& colorColumn);

}  // namespace Varnel
}  // namespace UI
