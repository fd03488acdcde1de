#pragma once

#include "TsBase/Util/String.h"
#include "TsBase/Util/UIGeometry.h"
#include "ui/core/Window.h"

namespace UI {

class Frame;

// Shades the waveform under the trims and fades: the cropped audio before
// the trim start and after the trim end is darkened, and each fade carries a
// horizontal gradient from that darkening to clear. Told the four boundary
// columns by the trim and fade overlay; takes no input.
class TrimFadeWaveformTinting : public Window {
 public:
  // The fill of the cropped areas; the fades follow "Cropped Audio Overlay Color".
  static constexpr unsigned int kCroppedColor = 0xF52F3132;
  static constexpr unsigned int kDefaultOverlayColor = 0xD02F3032;

  // Inclusive columns and rows in the window's own coordinates; empty when
  // x1 < x0 or y1 < y0.
  struct Area {
    int x0 = 0, x1 = -1, y0 = 0, y1 = -1;
    bool isEmpty() const { return x1 < x0 || y1 < y0; }
    bool operator==(const Area& o) const { return x0 == o.x0 && x1 == o.x1 && y0 == o.y0 && y1 == o.y1; }
    bool operator!=(const Area& o) const { return !(*this == o); }
  };

  TrimFadeWaveformTinting(Frame* frame, Window* parent, String name);
  ~TrimFadeWaveformTinting() override;

  // Trim start, fade-in end, fade-out start and trim end columns. Repaints
  // only the areas that changed.
  void setBoundaries(int trimStart, int fadeInEnd, int fadeOutStart, int trimEnd);

  void draw(DrawContext& dc) override;

  const Area& getCropBeforeArea() const { return cropBeforeArea; }
  const Area& getCropAfterArea() const { return cropAfterArea; }
  const Area& getFadeInArea() const { return fadeInArea; }
  const Area& getFadeOutArea() const { return fadeOutArea; }

 private:
  void store(Area& stored, const Area& next);

  Area cropBeforeArea;
  Area cropAfterArea;
  Area fadeInArea;
  Area fadeOutArea;
};

}  // namespace UI
