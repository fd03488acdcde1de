#pragma once

#include "TsBase/Util/Signal.h"
#include "ui/core/Orientation.h"
#include "ui/core/Window.h"

namespace UI {

// A thin divider that the user drags. It moves nothing itself: it reports
// where its leading edge (left for Horizontal, top for Vertical) is to go,
// in its parent's coordinates, and its owner moves the windows.
class Splitter : public Window {
 public:
  // live: report on every move of a drag instead of once on release.
  Splitter(Frame* frame, Window* parent, String name, Orientation orientation, bool live);
  ~Splitter() override;

  void draw(DrawContext& dc) override;
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;
  bool onMouseMove(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftRelease(const Point& pt, unsigned modifiers) override;

  Orientation getOrientation() const { return m_eOrientation; }
  bool isLive() const { return m_bLive; }
  bool isDragging() const { return m_bDragging; }

  // The splitter and the position its leading edge is to take.
  Signal<Splitter*, int> moved;
  // Emitted right after every emission of moved.
  Signal<> changed;

 private:
  int targetPosition(const Point& pt) const;
  void report(const Point& pt);

  Orientation m_eOrientation;
  bool m_bLive;
  int m_nGrabOffset = 0;
  bool m_bDragging = false;
};

// The plain skin's splitter: a flat grey bar. It lives here because the
// framework's default creators make it.
class SimpleSplitter : public Splitter {
 public:
  using Splitter::Splitter;
  ~SimpleSplitter() override;
  void draw(DrawContext& dc) override;
};

}  // namespace UI
