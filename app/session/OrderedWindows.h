#pragma once

#include <list>
#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "ui/core/Window.h"

namespace UI {

class WindowAnimator;

// A container that keeps some of its children in a keyed order, places them
// side by side from the left with a shared overlap ("Window Overlap") and
// lets the user drag one sideways to another place; the neighbour it passes
// slides into the freed place. A release in another place emits
// windowMoved(old position, new position). A position is an index into the
// entries (0 = leftmost); the windows are not owned. A child that leaves the
// container also leaves its entries; an entry that goes at or before a
// drag's positions ends the drag without a move.
class OrderedWindows : public Window {
 public:
  struct Entry {
    Window* window = nullptr;
    unsigned int key = 0;
    bool valid = false;
  };
  struct Slide {
    Window* window = nullptr;
    Point start{0, 0};
    Point end{0, 0};
  };

  static constexpr unsigned int kSlideTag = 33456;
  static constexpr unsigned int kSlideMs = 150;
  static constexpr int kSwapMargin = 10;

  OrderedWindows(Frame* frame, Window* parent, const String& name);
  ~OrderedWindows() override;

  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftRelease(const Point& pt, unsigned modifiers) override;
  bool onMouseMove(const Point& pt, unsigned modifiers) override;
  void onChildRemoved(Window* child) override;

  // An unset key is the present entry count.
  void AddWindow(Window* window, checked_value<unsigned int> key);
  // Before the first entry whose key is >= key; other keys unchanged.
  void InsertEntry(Window* window, unsigned int key);
  void LayoutWindows();
  // Past the end: {null, 0, false}.
  Entry GetEntry(unsigned int position) const;
  unsigned int GetEntryCount() const { return static_cast<unsigned int>(m_entries.size()); }
  void MoveEntry(unsigned int from, unsigned int to);
  void MoveWindow(unsigned int from, unsigned int to);
  // Keys are not renumbered and nothing is laid out.
  void RemoveWindowAt(unsigned int position);
  void RemoveWindow(Window* window);
  void RemoveAllWindows();
  checked_value<int> GetPreviousSwapEdge(unsigned int position) const;
  checked_value<int> GetNextSwapEdge(unsigned int position) const;
  void StartSlide();
  bool ReverseSlide(Slide& slide);
  void AnimateSlide();
  void OnSlideFinished();

  const checked_value<unsigned int>& getPressPosition() const { return m_pressPosition; }
  const checked_value<unsigned int>& getDragPosition() const { return m_dragPosition; }
  const Slide& getSlide() const { return *m_pSlide; }
  size_t getSlidesInFlight() const { return m_inFlight.size(); }

  Signal<unsigned int, unsigned int> windowMoved;

 private:
  int overlap() const;
  int sumOfWidths(unsigned int first, unsigned int last) const;
  // After the entry at a position went: ends a drag whose positions it moved.
  void entryErased(unsigned int position);

  std::vector<Entry> m_entries;
  checked_value<unsigned int> m_pressPosition;
  checked_value<unsigned int> m_dragPosition;
  Point m_grabOffset{0, 0};
  Point m_slideStart{0, 0};
  Point m_slideEnd{0, 0};
  Window* m_pDisplaced = nullptr;
  std::unique_ptr<Slide> m_pSlide;
  WindowAnimator* m_pAnimator = nullptr;
  std::list<Slide*> m_inFlight;
  // The animator's id of the slide record's running slide; 0 when over.
  unsigned int m_uSlideAnimation = 0;
  // Completions of slides still running see this expire with the container.
  std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);
};

}  // namespace UI
