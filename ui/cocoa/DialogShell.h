#pragma once

#include <memory>
#include <set>

#include "TsBase/Util/Object.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/UIGeometry.h"
#include "ui/cocoa/HostWindowStyle.h"

namespace UI {
class Frame;

namespace Native {
class HostWindow;
class NativeView;
namespace Dialog {
class Shell;
}
}  // namespace Native

// What a dialog's root window answers to the shell that runs it.
class DialogWindow {
 public:
  virtual ~DialogWindow() = default;
  virtual void prepareToRun() {}
  virtual void setShell(Native::Dialog::Shell*) {}
  virtual void onShellClosed() {}
  virtual bool canEndModal() { return true; }
};

namespace Native {
namespace Dialog {

// Runs one dialog application-modally in a window of its own, in the one
// event loop; the other frames of the canvas take no input meanwhile.
class Shell : public Object {
 public:
  Shell(Frame* pFrame, NativeView* pParentView, const String& name, const String& title, const HostWindowStyle& style,
        const Rect& contentRect, bool bCenterOnParent);
  ~Shell() override;

  // Shows the dialog and waits: true when it ended through requestEnd,
  // false when the user closed it (or it already runs).
  bool runModal(NativeView* pParentView);
  // Ends the dialog when it agrees (canEndModal).
  void requestEnd();
  void endModal();
  bool isRunning() const { return m_pRunningView != nullptr; }

  const HostWindowStyle& getStyle() const { return m_style; }
  Rect getFrameRect() const;
  void setFrameRect(const Rect& r);
  void setMinimumSize(const Size& s);
  void setMaximumSize(const Size& s);
  HostWindow* getHostWindow() const { return m_pHostWindow.get(); }
  DialogWindow* getDialogWindow() const { return m_pDialogWindow; }

 private:
  void onHostWindowClosing();

  Frame* m_pFrame;
  DialogWindow* m_pDialogWindow = nullptr;
  HostWindowStyle m_style;
  std::shared_ptr<HostWindow> m_pHostWindow;
  NativeView* m_pParentView;
  NativeView* m_pRunningView = nullptr;
  String m_title;
  Rect m_contentRect;
  bool m_bCenterOnParent;
  bool m_bAccepted = true;
  bool m_bEnded = false;
};

}  // namespace Dialog
}  // namespace Native
}  // namespace UI
