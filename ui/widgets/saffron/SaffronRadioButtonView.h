#pragma once

#include <map>

#include "TsBase/Util/Signal.h"
#include "ui/core/Window.h"

namespace UI {

// A row of styled radio buttons: with auto spacing on, its radio button
// children stand side by side in child order, each followed by the margin
// and centred vertically, and the view is sized to hold them; optionally a
// short divider line stands between neighbours. Buttons register themselves
// when their layout is loaded and the row is laid out again whenever one of
// them changes its images. Resizing the view does not move its buttons.
class SaffronRadioButtonView : public Window {
 public:
  SaffronRadioButtonView(Frame* frame, Window* parent, String name);
  ~SaffronRadioButtonView() override;

  // A styled radio button is followed (once, however often it registers)
  // and the row laid out at once; any other window, or null, changes nothing.
  void registerButton(Window* window);
  void layoutButtons();

  // The number of buttons the last layout pass placed.
  unsigned int getButtonCount() const { return m_uButtonCount; }

  void draw(DrawContext& dc) override;

 private:
  bool m_bDrawDividers = false;
  bool m_bUseAutoSpacing = false;
  int m_nLayoutCursor = 0;
  int m_nButtonXMargin = 0;
  int m_nButtonYMargin = 0;
  int m_nDividerXOffset = 0;
  int m_nDividerYOffset = 0;
  int m_nDividerHeight = 15;
  unsigned int m_uButtonCount = 0;
  // One layout follow per registered button.
  std::map<const Window*, ScopedConnection> m_follows;
};

}  // namespace UI
