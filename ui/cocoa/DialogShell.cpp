#include "ui/cocoa/DialogShell.h"

#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/MainLoop.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/ScreenPlacement.h"
#include "ui/core/Window.h"

namespace UI {
namespace Native {
namespace Dialog {

Shell::Shell(Frame* pFrame, NativeView* pParentView, const String& name, const String& title,
             const HostWindowStyle& style, const Rect& contentRect, bool bCenterOnParent)
    : Object(name),
      m_pFrame(pFrame),
      m_style(style),
      m_pParentView(pParentView),
      m_title(title),
      m_contentRect(contentRect),
      m_bCenterOnParent(bCenterOnParent) {
  m_pDialogWindow = pFrame ? dynamic_cast<DialogWindow*>(pFrame->getRootWindow()) : nullptr;
  m_style.hideButtonsWhenNoneEnabled = true;
  m_pHostWindow.reset(
      createHostWindow(pFrame ? pFrame->getCanvas() : nullptr, String("%1 HostWindow").Arg(name), pFrame));
  m_pHostWindow->setCloseHandledByShell(true);
  m_pHostWindow->closing.connect(this, [this](HostWindow*) { onHostWindowClosing(); });
}

Shell::~Shell() {
  m_title = String();
  m_pHostWindow.reset();
}

bool Shell::runModal(NativeView* pParentView) {
  if (m_pRunningView) return false;
  if (pParentView) m_pParentView = pParentView;
  if (m_pDialogWindow) {
    m_pDialogWindow->prepareToRun();
    m_pDialogWindow->setShell(this);
  }
  Rect r = frameRectForContentRect(m_contentRect, false, m_style, m_title);
  if (m_bCenterOnParent && m_pParentView) {
    const Rect parent = getViewScreenRect(m_pParentView);
    const int w = r.width(), h = r.height();
    const int left = parent.left + parent.width() / 2 - w / 2;
    const int top = parent.top + parent.height() / 2 - h / 2;
    r = fitRectOnScreen(Rect(left, left + w - 1, top, top + h - 1));
  }
  m_pHostWindow->open(m_pParentView, nullptr, m_title, r, false, true, m_style, true);
  m_pRunningView = m_pHostWindow->getNativeView();
  m_bAccepted = true;
  m_bEnded = false;
  {
    ModalPanelScope panel;
    Canvas::InputBlocker blocker(m_pFrame ? m_pFrame->getCanvas() : nullptr, m_pFrame);
    getPlatformSupport().getMainLoop().runUntil([this] { return m_bEnded || !m_pHostWindow->getNativeView(); });
  }
  if (m_pHostWindow->getNativeView()) m_pHostWindow->close();
  m_pRunningView = nullptr;
  return m_bAccepted && m_bEnded;
}

void Shell::requestEnd() {
  if (!m_pDialogWindow || m_pDialogWindow->canEndModal()) endModal();
}

void Shell::endModal() {
  if (!m_pRunningView) return;
  m_bEnded = true;
  m_pHostWindow->close();
  m_pRunningView = nullptr;
}

void Shell::onHostWindowClosing() {
  m_bAccepted = false;
  if (m_pDialogWindow) m_pDialogWindow->onShellClosed();
  endModal();
}

Rect Shell::getFrameRect() const { return m_pHostWindow->getFrameRect(); }

void Shell::setFrameRect(const Rect& r) { m_pHostWindow->setFrameRect(r.left, r.top, r.width(), r.height()); }

void Shell::setMinimumSize(const Size& s) {
  m_pHostWindow->setMinWidth(checked_value<int>(s.width));
  m_pHostWindow->setMinHeight(checked_value<int>(s.height));
}

void Shell::setMaximumSize(const Size& s) {
  m_pHostWindow->setMaxWidth(checked_value<int>(s.width));
  m_pHostWindow->setMaxHeight(checked_value<int>(s.height));
}

}  // namespace Dialog
}  // namespace Native
}  // namespace UI
