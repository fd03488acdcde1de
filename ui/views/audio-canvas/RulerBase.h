#pragma once

// What the audio canvas rulers share: their default colours, the pointer
// position that drives auto-scroll, the drag band of a two-lane ruler and
// the frame, ticks and lane separators of a vertical lane ruler, and the
// window they all derive from.
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "ui/core/Window.h"
#include "ui/graphics/DrawContext.h"
#include "ui/views/audio-canvas/AudioCanvas.h"

namespace UI {

class Frame;

namespace ruler_colors {
const unsigned int kLabel = 0xFFE0E0E0u;
const unsigned int kShadow = 0xFF000000u;
const unsigned int kBackground = 0xFF222222u;
const unsigned int kOutline = 0xFFAEB5BEu;
const unsigned int kTicks = 0xFFE0E0E0u;
const unsigned int kSeparators = 0xFF868686u;
}  // namespace ruler_colors

namespace ruler {

// The pointer in the window's coordinates; none while the frame has no
// native view.
checked_value<Point> pointerIn(const Window& window, Frame* frame);

// Rows [lo, hi] a drag keeps to: the whole ruler with one lane, else the
// upper half, or the lower half while the second lane is dragged.
void laneDragBand(int height, int lanes, bool secondLane, int& lo, int& hi);

// The frame of a vertical lane ruler with its major and minor ticks.
void drawLaneFrame(DrawContext& dc, int width, int height, unsigned char alpha, const std::vector<int>& majorTicks,
                   const std::vector<int>& minorTicks);

// A separator line three rows above each lane after the first.
template <typename Scale>
void drawLaneSeparators(DrawContext& dc, int width, unsigned char alpha, const Scale& scale, unsigned lanes) {
  for (unsigned k = 1; k < lanes; ++k) {
    const int y = scale.getLaneBounds(k).min - 3;
    dc.drawLine(Point(0, y), Point(width - 1, y), ruler_colors::kSeparators, false, alpha);
  }
}

}  // namespace ruler

// A ruler window: while it exists a 10 ms timer auto-scrolls toward the
// pointer, and a right-button release is reported.
class RulerWindow : public Window, public AudioCanvasWindow {
 public:
  ~RulerWindow() override;

  Signal<> rightClick;

  void onTimer(unsigned timerId) override;
  bool onMouseRightRelease(const Point& pt, unsigned modifiers) override;

  // The auto-scroll step for a point in ruler coordinates.
  virtual void autoScroll(const Point& pt) = 0;

 protected:
  RulerWindow(AudioCanvas* canvas, Frame* frame, Window* parent, const String& name);

 private:
  unsigned m_uTimer = 0;
};

}  // namespace UI
