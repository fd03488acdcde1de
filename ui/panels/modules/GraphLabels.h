#pragma once

// The axis labels of a response graph, as texts of the window that draws
// the graph: each frequency's number right of its pixel along the bottom
// ("100", "2k"), each gain's at the left edge just above its row ("+10",
// "0", "-10"), and faint lines across the graph at the labelled gains. A label
// that would not lie whole inside the window, or would touch another, is
// hidden.
#include <vector>

#include "TsBase/Util/String.h"

namespace UI {

class DrawContext;
class FreqScale;
class MagScale;
class Text;
class Window;

class GraphLabels {
 public:
  static constexpr unsigned kFont = 1;
  static constexpr unsigned kLabelColor = 0xFFB4AEA4u;
  static constexpr unsigned kLineColor = 0xFF9A9590u;
  static constexpr unsigned char kLineAlpha = 60;

  GraphLabels(Window* owner, std::vector<float> frequencies, std::vector<float> gains);
  GraphLabels(const GraphLabels&) = delete;
  GraphLabels& operator=(const GraphLabels&) = delete;

  // Places the labels over the owner's area by the scales, which map its
  // width and height.
  void place(const FreqScale& freq, const MagScale& mag);
  // The gain lines, across the owner.
  void drawGainLines(DrawContext& dc) const;

  // "100", "1k", "1.5k"; "+10", "0", "-10".
  static String frequencyText(float hz);
  static String gainText(float dB);

  // The labels the owner still has, in list order; each is one of its
  // children, found by name, so one deleted on its own is left out.
  std::vector<Text*> getFrequencyTexts() const;
  std::vector<Text*> getGainTexts() const;

 private:
  std::vector<Text*> texts(const std::vector<String>& names) const;
  void makeText(const String& name, const String& text);

  Window* owner;
  std::vector<float> frequencies, gains;
  std::vector<String> frequencyNames, gainNames;
  // Row and first column of each shown gain's line.
  struct Line {
    int y, left;
  };
  std::vector<Line> lines;
};

}  // namespace UI
