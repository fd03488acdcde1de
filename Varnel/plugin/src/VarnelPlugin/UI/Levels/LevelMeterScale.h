#pragma once

#include <vector>

#include "TsBase/Util/CheckedValue.h"

namespace UI {
inline namespace Varnel {

// What the level meter's scale depends on, read from the level element's
// parameters.
struct LevelScaleSettings {
  // 0 RMS, 1 peak, 2 peak with RMS, 3 K-system, 4 momentary, 5 short-term,
  // 6 integrated.
  int kind = 1;
  // 0 dB linear, 1 dB non-linear, 2 BS.1771, 3 EBU +9, 4 EBU +18.
  int scaleType = 0;
  // 0 K-20, 1 K-14, 2 K-12.
  int kSystemType = 0;
  // "LUFS Target Type" is "Relative".
  bool relative = false;
  float peakTarget = 0.0f;
  float loudnessTarget = -23.0f;

  bool isLoudness() const { return kind >= 4 && kind <= 6; }
  bool isNonLinear() const { return scaleType == 1 || kind == 3; }
};

// The level meter's amplitude-to-row mapping, colour zones and gradient.
// Rows count from the bottom of the meter and are not clamped.
class LevelMeterScale {
 public:
  static constexpr float kNonLinearOffset = 0.005f;

  static float scaleTop(const LevelScaleSettings& s);
  static float scaleBottom(const LevelScaleSettings& s);
  // The target line's level in dB.
  static float target(const LevelScaleSettings& s);
  // e^(dB ln10 / 20); 0 below -400 dB.
  static float amplitude(float db);

  // Usable height: h - 8 rows when h > 10, else 99.
  void update(const LevelScaleSettings& s, int height);
  int row(float amplitude) const;
  int rows() const { return m_rows; }

  // Rows where the warning and the over zone start; unset when a zone is off
  // the scale. Uses the current mapping.
  struct Zones {
    checked_value<int> warningRow;
    checked_value<int> overRow;
  };
  Zones zones(const LevelScaleSettings& s) const;

  // The bar gradient, indexed from the bottom row: len opaque colours, the
  // zone colours smoothed across the zone borders.
  static std::vector<unsigned int> colorColumn(int len, const Zones& zones, unsigned int base, unsigned int warning,
                                               unsigned int over);

 private:
  bool m_nonLinear = false;
  int m_rows = 99;
  float m_slope = 1.0f;
  float m_offset = 0.0f;
};

// Bars side by side across a width: gap min(maxGap, (W - N) / (N - 1)),
// width (W - gap (N - 1)) / N.
struct BarPlace {
  int x;
  int width;
};
std::vector<BarPlace> layoutBars(int width, int count, int maxGap);

}  // namespace Varnel
}  // namespace UI
