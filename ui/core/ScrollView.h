#pragma once

#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "ui/core/Borders.h"
#include "ui/core/Window.h"

namespace UI {

class ScrollBar;
class Splitter;

// Shows part of a larger content area through a viewport, with scroll bars
// shown by policy and an optional border. Its entries (content windows,
// children of the view) lie freely at their own content positions, in a
// vertical stack as wide as the viewport, or in a row as tall as it; in the
// two arranged modes a splitter entry resizes the entry before it. A view
// whose creation hook made no bar works without that bar.
class ScrollView : public Window {
 public:
  enum Arrangement { Free = 0, VerticalStack = 1, HorizontalRow = 2 };
  enum ScrollBarPolicy { Automatic = 0, Never = 1, Always = 2 };

  struct Entry {
    Window* window = nullptr;
    Point position;
    checked_value<int> minimumSize;
    checked_value<int> maximumSize;
    bool visible = true;
  };

  // Null bars are made through the canvas's creation hooks.
  ScrollView(Frame* frame, Window* parent, String name, int arrangement = Free, int horizontalPolicy = Automatic,
             int verticalPolicy = Automatic, ScrollBar* horizontalBar = nullptr, ScrollBar* verticalBar = nullptr,
             checked_value<Borders::BorderStyle> borderStyle = checked_value<Borders::BorderStyle>());
  ~ScrollView() override;

  void draw(DrawContext& dc) override;
  void onChildRemoved(Window* child) override;
  void onEnabledChanged(bool enabled) override;
  void layoutChildren() override;
  bool onMouseWheel(const Point& pt, int delta, unsigned modifiers) override;

  void setBorderStyle(checked_value<Borders::BorderStyle> style);
  void setBorderType(Borders::BorderStyle style);
  // The border's colour; unset draws no border.
  void setBorderColor(checked_value<unsigned int> color);
  void setHorizontalScrollBarPolicy(int policy);
  void setVerticalScrollBarPolicy(int policy);
  void setScrollBarEndReserve(int horizontal, int vertical);
  void setScrollBarMargin(int margin);
  // Free arrangement only; the arranged modes follow their entries.
  void setContentSize(const Size& size);
  void setContentPadding(int width, int height);
  void setMinimumCrossSize(checked_value<int> size);
  void setReservedSpace(checked_value<int> width, checked_value<int> height);
  void setScrollPosition(const Point& position);
  void scrollBy(int dx, int dy);
  void clampScrollPosition(Point& position) const;
  // Scrolls the least that shows both inclusive ranges.
  void ensureVisible(value_range<int> xRange, value_range<int> yRange);
  void ensureChildVisible(Window* window);

  void insertChild(unsigned index, Window* window, const Point& position, bool visible = true);
  void insertChildWithLimits(unsigned index, Window* window, checked_value<int> minimum,
                             checked_value<int> maximum);
  void setChildPosition(Window* window, const Point& position);
  void setChildVisible(Window* window, bool visible);
  checked_value<unsigned int> indexOfChild(const Window* window) const;
  void removeChildAt(unsigned index);
  void removeAllChildren();
  void update() { updateLayout(); }

  int getViewportWidth(bool countVerticalBar) const;
  int getViewportHeight(bool countHorizontalBar) const;
  // (maxX + 1, maxY + 1).
  Size getScrollExtent() const;

  void onHorizontalScrollBarMoved(int position);
  void onVerticalScrollBarMoved(int position);
  void onSplitterMoved(Splitter* splitter, int position);

  const Size& getContentSize() const { return m_contentSize; }
  const Point& getScrollPosition() const { return m_scrollPosition; }
  const std::vector<Entry>& getEntries() const { return m_entries; }
  ScrollBar* getHorizontalScrollBar() const { return m_pHorizontalScrollBar; }
  ScrollBar* getVerticalScrollBar() const { return m_pVerticalScrollBar; }
  int getInset() const { return m_nInset; }
  int getArrangement() const { return m_eArrangement; }
  Borders& getBorders() { return *m_pBorders; }
  // While set, layout requests do nothing; call update afterwards.
  void setLayoutSuspended(bool suspended) { m_bLayoutSuspended = suspended; }
  bool isLayoutSuspended() const { return m_bLayoutSuspended; }

  // The scroll position, after the view handled a wheel event.
  Signal<const Point&> scrolled;

 private:
  void decideScrollBars(bool& horizontal, bool& vertical) const;
  void layoutScrollBars();
  void updateLayout();
  void computeContentSize();
  void arrangeEntries();
  void connectBar(ScrollBar* bar, bool horizontal);
  // Sizes of the bars, 0 for a missing one; the visible forms are 0 for a
  // hidden bar.
  int horizontalBarHeight() const;
  int verticalBarWidth() const;
  int visibleHorizontalBarHeight() const;
  int visibleVerticalBarWidth() const;
  int maxX() const;
  int maxY() const;
  int findEntry(const Window* window) const;

  int m_eArrangement;
  int m_nHorizontalPolicy;
  int m_nVerticalPolicy;
  ScrollBar* m_pHorizontalScrollBar = nullptr;
  ScrollBar* m_pVerticalScrollBar = nullptr;
  checked_value<Borders::BorderStyle> m_borderStyle;
  int m_nHorizontalBarEndReserve = 0;
  int m_nVerticalBarEndReserve = 0;
  int m_nScrollBarMargin = 0;
  Size m_contentPadding{0, 0};
  int m_nInset = 0;
  checked_value<int> m_minimumCrossSize;
  checked_value<int> m_reservedWidth;
  checked_value<int> m_reservedHeight;
  std::unique_ptr<Borders> m_pBorders;
  std::vector<Entry> m_entries;
  Size m_contentSize{100, 100};
  Point m_scrollPosition{0, 0};
  bool m_bLayoutSuspended = false;
};

}  // namespace UI
