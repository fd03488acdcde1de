#pragma once

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "ui/core/Orientation.h"
#include "ui/core/Window.h"

namespace UI {

// The base of the scroll bars that skins draw: a range, a position inside
// it and a page size. Only the bar's own input moves the position and
// reports it; setRange never does.
class ScrollBar : public Window {
 public:
  // A new bar is 15 pixels thick across its axis.
  ScrollBar(Frame* frame, Window* parent, String name, Orientation orientation);

  // Stores the range, the position clamped into it (the minimum when
  // max < min) and the page; emits nothing.
  void setRange(value_range<int> range, int position, int page);
  const value_range<int>& getRange() const { return m_range; }
  int getPosition() const { return m_nPosition; }
  int getPage() const { return m_nPage; }
  Orientation getOrientation() const { return m_eOrientation; }

  // One wheel step moves the position by the delta, against its sign.
  bool onMouseWheel(const Point& pt, int delta, unsigned modifiers) override;

  // Emitted with the new position when the bar's own input moved it.
  Signal<int> positionChanged;

 protected:
  // Moves the position as the user did: clamped, and reported when changed.
  void moveTo(int position);
  int clampPosition(int position) const;
  // Subclasses place their thumb here.
  virtual void updateThumb() {}

 private:
  Orientation m_eOrientation;
  value_range<int> m_range{0, 0};
  int m_nPosition = 0;
  int m_nPage = 0;
};

}  // namespace UI
