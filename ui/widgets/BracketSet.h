#pragma once

#include "TsBase/Util/CheckedValue.h"
#include "ui/core/Dialog.h"
#include "ui/core/Window.h"

namespace UI {

class BracketSet;
class Text;

// The window whose rectangle and opacity the brackets are drawn with; the
// animator grows and fades it. It draws nothing itself.
class BracketSetWindow : public Window {
 public:
  BracketSetWindow(Frame* frame, BracketSet* owner);
  void layoutChildren() override;
  void onAlphaChanged(unsigned char ownAlpha) override;

 private:
  BracketSet* m_pBracketSet;
};

// Frames a region of a dialog with a square bracket at the left and the
// right edge, in its "Color", with a caption centred on its top edge (the
// caption is a sibling). Dialogs open the brackets from their centre line
// and fade the caption in with their entrance.
class BracketSet : public Window, public Dialog::FramedRegion {
 public:
  BracketSet(Frame* frame, Window* parent, String name, const String& caption);
  ~BracketSet() override;

  String getCaption() const;
  void setCaption(const String& caption);
  void setCaptionFont(unsigned int font);
  Text* getCaptionText() const { return m_pCaption; }
  BracketSetWindow* getBracketWindow() const { return m_pBracketWindow; }

  void animateOpen(checked_value<unsigned int> group, unsigned int duration,
                   checked_value<unsigned int> after) override;
  void animateClose(checked_value<unsigned int> group, unsigned int duration,
                    checked_value<unsigned int> after) override;
  void fadeInCaption(checked_value<unsigned int> group, unsigned int duration,
                     checked_value<unsigned int> after) override;
  void fadeOutCaption(checked_value<unsigned int> group, unsigned int duration,
                      checked_value<unsigned int> after) override;

  void draw(DrawContext& dc) override;
  void onShow() override;
  void onHide() override;
  void layoutChildren() override;
  void onColorChanged() override;
  void onAlphaChanged(unsigned char ownAlpha) override;

 private:
  BracketSetWindow* m_pBracketWindow = nullptr;
  Text* m_pCaption = nullptr;
};

}  // namespace UI
