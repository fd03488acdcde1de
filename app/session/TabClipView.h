#pragma once

#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "app/session/OrderedWindows.h"

namespace UI {

class TavroResizableTab;

// The strip of track tabs: one tab per track, keyed by the track's index,
// numbered from 1, all of one width between "Min Tab Width" and
// "Max Tab Width" - 1. A tab's position is its place left to right; its list
// index its place in the order of AddTab. Clicking or keypad Enter selects;
// dragging reorders (windowMoved). The strip only reports: tabSelected with
// the selected position, sizeChanged when its width was recomputed,
// tabFocused with a focused tab's left edge.
class TabClipView : public OrderedWindows {
 public:
  static constexpr unsigned int kDefaultMaxTabWidth = 115;
  static constexpr unsigned int kDefaultMinTabWidth = 50;
  static constexpr unsigned int kDefaultMinimumStripWidth = 300;

  TabClipView(Frame* frame, Window* parent);
  ~TabClipView() override;

  bool onKeyDown(unsigned key, unsigned modifiers, bool isRepeat) override;

  // A missing tab stands for a track without its audio: drawn dimmed.
  void AddTab(const String& caption, unsigned int index, bool missing = false);
  bool IsMissingTab(const Window* tab) const;
  void SelectTab(unsigned int position);
  checked_value<unsigned int> GetSelectedTab() const;
  void RemoveAllTabs();
  void RemoveTab(unsigned int position);
  void GetTabs(std::vector<Window*>& out) const;
  void LayoutTabs();
  void UpdateTabWidths();
  void UpdateTabAppearance();
  void ApplyTextOffsets();
  void ApplyTabImages();
  void MarkSelected(unsigned int listIndex);
  checked_value<unsigned int> FindTabIndex(const Window* tab) const;
  checked_value<unsigned int> FindTabPosition(const Window* tab) const;
  int GetStripWidth() const;
  void OnTabFocused();

  unsigned int getTabWidth() const { return m_uTabWidth; }
  unsigned int getMinimumStripWidth() const { return m_uMinimumStripWidth; }
  void setMinimumStripWidth(unsigned int width) { m_uMinimumStripWidth = width; }
  const std::vector<TavroResizableTab*>& getTabList() const { return m_tabs; }
  const checked_value<unsigned int>& getPendingSelection() const { return m_pendingSelection; }

  Signal<unsigned int> tabSelected;
  Signal<> sizeChanged;
  Signal<int> tabFocused;

 private:
  void onTabClicked(TavroResizableTab* tab);
  void selectOnly(unsigned int listIndex);
  void fitStripWidth();

  std::vector<TavroResizableTab*> m_tabs;
  std::vector<const Window*> m_missingTabs;
  unsigned int m_uMaxTabWidth = kDefaultMaxTabWidth;
  unsigned int m_uMinTabWidth = kDefaultMinTabWidth;
  unsigned int m_uTabWidth = kDefaultMaxTabWidth;
  unsigned int m_uMinimumStripWidth = kDefaultMinimumStripWidth;
  int m_nCaptionXOffset = 10;
  int m_nCaptionYOffset = 30;
  int m_nNumberXOffset = 10;
  int m_nNumberYOffset = 5;
  String m_images[6];
  checked_value<unsigned int> m_pendingSelection;
};

}  // namespace UI
