#pragma once

#include <memory>
#include <vector>

#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/UIGeometry.h"
#include "ui/cocoa/DialogShell.h"
#include "ui/core/Window.h"
#include "ui/widgets/Text.h"

namespace UI {

class DIBits;

namespace Dialog {

// The base of the application's own dialogs: a flat "DialogBackgroundColor"
// with a scaled dark background picture over it, Return as accept, the four
// dialog signals and the answers the modal dialog shell asks for.
class TavroDialog : public Window, public DialogWindow {
 public:
  static constexpr const char* kDarkBackgroundImage = "UI/png/Dialog/options_dark_background_selected.png";

  // The caption is the title the presenter gives the shell; the dialog
  // itself shows it nowhere.
  TavroDialog(Frame* frame, Window* parent, String name, String caption);
  ~TavroDialog() override;

  Signal<> acceptRequested;
  Signal<> cancelRequested;
  Signal<> helpRequested;
  Signal<> alternateRequested;

  // ---- Dialog window answers ------------------------------------------------
  virtual void aboutToShow() {}
  void setShell(Native::Dialog::Shell*) override {}
  virtual void onCancelled() {}
  // True lets the dialog close on acceptance.
  virtual bool onAccept() { return true; }

  // ---- Window operations -------------------------------------------------------
  void draw(DrawContext& dc) override;
  bool onKeyDown(unsigned key, unsigned modifiers, bool isRepeat) override;

  // ---- Dialog operations, in slot order ----------------------------------------
  virtual void setTabOrder(const std::vector<Window*>& windows);
  // Shows the text in the label, shortened by mode to the label's present
  // width with the full text as its tooltip, and fixes that width.
  virtual void setTruncatedText(Text* label, const String& text, EllipsisMode mode);
  virtual void setupTabOrder() {}

  // ---- What the drawing uses ---------------------------------------------------
  const std::shared_ptr<DIBits>& getDarkBackgroundImage() const { return m_darkBackgroundImage; }
  const std::shared_ptr<DIBits>& getStretchedDarkBackground() const { return m_stretchedDarkBackground; }
  Size getDarkBackgroundSize() const { return m_darkBackgroundSize; }
  Point getDarkBackgroundPosition() const { return m_darkBackgroundPosition; }
  bool isDarkBackgroundValid() const { return m_bDarkBackgroundValid; }
  // How often the scaled picture was made.
  unsigned getDarkBackgroundRebuildCount() const { return m_uRebuildCount; }

 private:
  // The shell's names for the answers above.
  void prepareToRun() final { aboutToShow(); }
  void onShellClosed() final { onCancelled(); }
  bool canEndModal() final { return onAccept(); }

  void rebuildDarkBackground();
  void onDarkBackgroundSizeChanged();
  void onDarkBackgroundPositionChanged();

  std::shared_ptr<DIBits> m_darkBackgroundImage;
  std::shared_ptr<DIBits> m_stretchedDarkBackground;
  Size m_darkBackgroundSize;
  Point m_darkBackgroundPosition;
  bool m_bDarkBackgroundValid = false;
  unsigned m_uRebuildCount = 0;
};

}  // namespace Dialog
}  // namespace UI
