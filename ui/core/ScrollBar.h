#pragma once

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "ui/core/Orientation.h"
#include "ui/core/Window.h"

namespace UI {

// The logic of a scroll bar: an integer position within a range, a page
// size, a thumb whose length shows the page's share of the whole, two arrows
// and a track. Skins give the geometry of arrows and track and draw; the base
// draws nothing. Only the bar's own input moves the position and reports it;
// setRange never does.
class ScrollBar : public Window {
 public:
  // What a press holds until its release.
  enum Pressed { PressedNone = 0, PressedThumb = 1, PressedTrack = 2, PressedStartArrow = 3, PressedEndArrow = 4 };

  ScrollBar(Frame* frame, Window* parent, String name, Orientation orientation);
  ~ScrollBar() override;

  // Stores the range as given (max < min: nothing to scroll), the position
  // clamped into it (the minimum when empty) and the page, and places the
  // thumb; emits nothing. Does nothing at all when nothing changes.
  void setRange(value_range<int> range, int position, int pageSize);
  const value_range<int>& getRange() const { return m_range; }
  int getPosition() const { return m_nPosition; }
  int getPageSize() const { return m_nPageSize; }
  int getPage() const { return m_nPageSize; }
  Orientation getOrientation() const { return m_eOrientation; }
  bool isScrollable() const { return m_range.max >= m_range.min; }

  // Recomputes the thumb from range, position and track and repaints the track.
  void updateThumb();
  int getThumbOffset() const { return m_nThumbOffset; }
  int getThumbLengthPixels() const { return m_nThumbLength; }
  int getPressed() const { return m_nPressed; }

  // Position units per wheel notch; unset: the wheel moves the thumb by
  // 3 pixels per notch. Owners and skins write it directly.
  checked_value<float> wheelStep{40.0f};

  virtual int getThumbLength();
  virtual Rect getStartArrowRect() = 0;
  virtual Rect getEndArrowRect() = 0;
  virtual Rect getTrackRect() = 0;
  virtual int getMinimumThumbLength() = 0;
  virtual int getRepeatDelay();
  virtual int getRepeatInterval();

  void layoutChildren() override;
  void onTimer(unsigned timerId) override;
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftRelease(const Point& pt, unsigned modifiers) override;
  bool onMouseMove(const Point& pt, unsigned modifiers) override;
  bool onMouseWheel(const Point& pt, int delta, unsigned modifiers) override;

  // After the user moved the position (arrow, track, thumb, wheel, repeat).
  Signal<int> positionChanged;
  // An arrow was pressed at its end of the range, or with nothing to scroll:
  // true for the end arrow.
  Signal<bool> endReached;

 protected:
  // Stores a user move: clamped, thumb placed and reported when changed.
  void moveTo(double position);
  int clampPosition(double position) const;
  // The track length along the orientation and a point's offset along it.
  int trackLength();
  int offsetAlongTrack(const Point& pt);

 private:
  void stepHeld();
  void stopTimers();

  Orientation m_eOrientation;
  value_range<int> m_range{0, 100};
  int m_nPosition = 0;
  int m_nPageSize = 100;
  int m_nThumbOffset = 0;
  int m_nThumbLength = 0;
  int m_nGrabOffset = 0;
  int m_nPressed = PressedNone;
  unsigned m_uDelayTimer = 0;
  bool m_bDelayTimer = false;
  unsigned m_uRepeatTimer = 0;
  bool m_bRepeatTimer = false;
};

// The bar the framework creates when no skin supplies one: 15 pixels thick,
// no arrows, the whole bar is the track, and a flat thumb of at least 12
// pixels.
class PlainScrollBar : public ScrollBar {
 public:
  PlainScrollBar(Frame* frame, Window* parent, String name, Orientation orientation);
  Rect getStartArrowRect() override;
  Rect getEndArrowRect() override;
  Rect getTrackRect() override;
  int getMinimumThumbLength() override;
  void draw(DrawContext& dc) override;
};

}  // namespace UI
