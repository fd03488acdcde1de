#pragma once

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "ui/core/Window.h"

namespace UI {

class Text;

// The header of one page in a row of tabs: a caption label that reports
// presses and shows whether its page is selected. It draws nothing but its
// caption; its owner switches pages and sets the selected state.
class Tab : public Window {
 public:
  static constexpr unsigned int kActiveCaptionColor = 0xFFFFFFFFu;
  static constexpr unsigned int kInactiveCaptionColor = 0xFFAFAFAFu;

  Tab(Frame* frame, Window* parent, String name, const String& caption, const checked_value<unsigned int>& font);
  ~Tab() override;

  const String& getCaption() const { return m_caption; }
  // Through the "Caption" property.
  void setCaption(const String& caption);
  bool isSelected() const { return m_bSelected; }
  bool isDimmed() const { return m_bDimmed; }
  void setDimmed(bool dimmed);
  Text* getCaptionText() const { return m_pCaptionText; }

  // ---- Window operations -------------------------------------------------------
  void onEnabledChanged(bool enabled) override;
  void onAlphaChanged(unsigned char ownAlpha) override;
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;
  bool onKeyDown(unsigned key, unsigned modifiers, bool isRepeat) override;

  // ---- Tab operations, in slot order -----------------------------------------------
  virtual void setSelected(bool selected);
  // A press and a release at the centre, without modifiers.
  virtual void click();
  virtual void onCaptionChanged();
  // Active (selected, enabled, not dimmed) captions are white, others grey.
  virtual void updateCaptionColor();

  Signal<> clicked;

 protected:
  // The selected flag alone: no recolouring, no repaint.
  void storeSelected(bool selected) { m_bSelected = selected; }

 private:
  String m_caption;
  Text* m_pCaptionText = nullptr;
  bool m_bSelected = false;
  bool m_bDimmed = false;
  int m_nCaptionXOffset = 0;
  int m_nCaptionYOffset = 0;
};

}  // namespace UI
