#pragma once

#include <functional>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "app/views/ResizableTab.h"

namespace UI {

class SaffronProperMenu;
class Text;

// A track tab: the resizable tab with the track's number in a label of its
// own ("<name> Number Text", placed by "Number X Offset" and "Number Y
// Offset"), a caption shortened with an ellipsis to the tab's width, and a
// context menu with "Remove Track", which asks the dialogs to remove the
// current track. A right press opens the menu and emits clicked first-hand
// (so the strip makes this tab's track current). The menu is a top-level
// window of the frame and is deleted with the tab.
class TavroResizableTab : public ResizableTab {
 public:
  static constexpr int kCaptionMargin = 12;

  TavroResizableTab(Frame* frame, Window* parent, String name, const String& caption,
                    const checked_value<unsigned int>& font);
  ~TavroResizableTab() override;

  void onFocusGained() override;
  bool onMouseRightPress(const Point& pt, unsigned modifiers) override;
  // Stores the flag only: the strip sets the colours and repaints.
  void setSelected(bool selected) override;
  // Also fits the middle tilings to the whole width, fixes the caption's
  // width to end 12 pixels before the tab's right edge and shortens a
  // caption that does not fit (tool tip: the whole caption).
  void setWidth(int width) override;

  // The number in decimal; unset empties the label.
  void setNumber(const checked_value<unsigned int>& number);
  void setNumberColor(unsigned int color);

  // The tab of a track kept without its audio: its menu's "Remove Track"
  // runs remove in place of the dialog, and "Locate File..." runs locate.
  void setMissingActions(std::function<void()> locate, std::function<void()> remove);

  Text* getNumberText() const { return m_pNumberText; }
  SaffronProperMenu* getContextMenu() const { return m_pContextMenu; }

  // The tab gained the keyboard focus.
  Signal<> focusGained;

 protected:
  // The middle tilings span the whole width; the caps are drawn over its
  // ends, the right one at the tab's right edge.
  int midTilingWidth(int width) const override;
  int rightCapColumn(const DIBits& left, const DIBits& right, const TileBits& mid) const override;

 private:
  void removeTrack();
  // The caption fixed and shortened to its room at the present width and offset.
  void fitCaption();

  SaffronProperMenu* m_pContextMenu = nullptr;
  Text* m_pNumberText = nullptr;
  std::function<void()> m_removeMissing;
};

}  // namespace UI
