#pragma once

// The session view's row of track tabs: a clip tab view inside a horizontal
// scroll view, the add and remove track buttons and two scroll buttons. Tab
// clicks and drags go to the clips controller; the controller's clip changes
// rebuild the tabs.
#include <limits>
#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Path.h"
#include "ui/core/Window.h"

namespace UIControllers {
class SessionClipsController;
}

namespace UI {

class DIBits;
class PixmapButton;
class ScrollView;
class TabClipView;

class SessionClipsView : public Window {
 public:
  enum Direction { Left = 0, Right = 1 };

  SessionClipsView(Frame* frame, Window* parent, UIControllers::SessionClipsController* controller);
  ~SessionClipsView() override;

  // The tab view never gets narrower than its laid-out width.
  void OnLayoutLoaded() override;
  void draw(DrawContext& dc) override;
  // One tab width per event, sideways; not handled while nothing can scroll.
  bool onMouseWheel(const Point& pt, int delta, unsigned modifiers) override;

  // The tabs in display order.
  void appendFocusChain(std::vector<Window*>& chain);

  void updateScrollState();
  void updateScrollButtons();
  void scroll(Direction direction);
  // x: the left edge of the tab that gained focus, in tab view coordinates.
  void ensureTabVisible(int x);
  void rebuildTabs();
  // For the tab of a track kept without its audio: runs the open panel and
  // points the track at the chosen file.
  void locateMissingThroughPanel(unsigned int missing);
  // Points the missing track at file; a refusal is told with its reason, and
  // a file unlike the track's audio is taken only when the user says so.
  // Whether it was taken.
  bool locateMissing(unsigned int missing, const Util::FilePath& file);

  bool getCanScroll() const { return canScroll; }
  TabClipView* getTabView() const { return tabView; }
  ScrollView* getScrollView() const { return scrollView; }
  PixmapButton* getAddButton() const { return addButton; }
  PixmapButton* getRemoveButton() const { return removeButton; }
  PixmapButton* getRightButton() const { return rightButton; }
  PixmapButton* getLeftButton() const { return leftButton; }

 private:
  void onAddTrack();
  void onRemoveTrack();
  // The track number of the tab at a display position, and back.
  checked_value<unsigned int> trackAt(unsigned int position) const;
  checked_value<unsigned int> positionOf(unsigned int track) const;
  // The missing track of the tab at a display position: tabs of missing
  // tracks follow the others, keyed from the track count.
  checked_value<unsigned int> missingAt(unsigned int position) const;

  bool canScroll = false;
  UIControllers::SessionClipsController* controller;
  TabClipView* tabView = nullptr;
  ScrollView* scrollView = nullptr;
  std::shared_ptr<DIBits> background;
  PixmapButton* addButton = nullptr;
  PixmapButton* removeButton = nullptr;
  PixmapButton* rightButton = nullptr;
  PixmapButton* leftButton = nullptr;
  // The tabs' keys (track numbers) in display order.
  std::vector<unsigned int> tabKeys;
  // The first key of a missing track's tab; none before the tabs are built.
  unsigned int missingKeyBase = std::numeric_limits<unsigned int>::max();
};

}  // namespace UI
