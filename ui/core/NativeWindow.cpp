#include "ui/core/NativeWindow.h"

#include <chrono>

#include "TsBase/Util/ConfigFile.h"
#include "ui/core/Canvas.h"
#include "ui/core/CanvasUICodeToken.h"
#include "ui/core/Frame.h"
#include "ui/core/RunLoop.h"

namespace UI {
namespace Native {

std::vector<uint8_t> DragInfo::getData(const String& type) const {
  auto it = m_data.find(type);
  return it == m_data.end() ? std::vector<uint8_t>() : it->second;
}

void DragInfo::setData(const String& type, std::vector<uint8_t> data) { m_data[type] = std::move(data); }

Rect frameRectForContentRect(const Rect& content, const WindowStyle&) { return content; }

HostWindow::HostWindow(Canvas* pCanvas, const String& name, HostWindow* pParent,
                       std::shared_ptr<Util::ConfigFile> prefs, Frame* pFrame)
    : m_pCanvas(pCanvas), m_strName(name), m_pParent(pParent), m_prefs(std::move(prefs)), m_pFrame(pFrame) {
  if (!m_pFrame) {
    m_pFrame = new Frame(pCanvas, Point(0, 0), Rect(0, 0, 0, 0));
    m_bOwnsFrame = true;
  }
  m_pFrame->setHostWindow(this);
}

HostWindow::~HostWindow() {
  setTimerInterval(0);
  if (m_pFrame) {
    m_pFrame->attachNativeView(nullptr, nullptr);
    if (m_pFrame->getHostWindow() == this) m_pFrame->setHostWindow(nullptr);
    if (m_bOwnsFrame) delete m_pFrame;
  }
  m_pFrame = nullptr;
}

void HostWindow::attachToFrame(NativeView* pView, DrawContext* pContext) {
  if (!m_pFrame) return;
  ScopedUICode scope(m_pCanvas ? m_pCanvas->getUICodeToken().get() : nullptr);
  m_pFrame->attachNativeView(pView, pContext);
}

namespace {
String geometryKey(const String& name, const char* what) {
  return String("%1/%2.%3").Arg(String("HostWindowGeometry")).Arg(name).Arg(String(what));
}
}  // namespace

bool HostWindow::openWithSavedGeometry(NativeView* pParentView, HostWindow* pParentWindow, const String& title,
                                       const Rect& rect, int nLevel, bool bShow, const WindowStyle& style,
                                       bool bFitToDisplay) {
  Rect r = rect;
  bool bMaximized = false;
  if (m_prefs) {
    const String text = m_prefs->GetString(geometryKey(m_strName, "Geometry"), String(""));
    std::vector<String> parts;
    text.Split(',', parts);
    if (parts.size() == 4) {
      checked_value<int> v[4];
      bool bAll = true;
      for (int i = 0; i < 4; ++i) {
        v[i] = parts[static_cast<size_t>(i)].ToInt();
        bAll = bAll && v[i].valid() && parts[static_cast<size_t>(i)].Length() > 0;
      }
      if (bAll && v[2].get() > 0 && v[3].get() > 0)
        r = Rect(v[0].get(), v[0].get() + v[2].get() - 1, v[1].get(), v[1].get() + v[3].get() - 1);
    }
    bMaximized = m_prefs->GetBool(geometryKey(m_strName, "Maximized"), false);
  }
  m_bSavesGeometry = m_prefs != nullptr;
  const bool bOpened = open(pParentView, pParentWindow, title, r, nLevel, bShow, style, bFitToDisplay);
  if (bOpened) m_bMaximized = bMaximized;
  return bOpened;
}

void HostWindow::saveGeometry() {
  if (!m_bSavesGeometry || !m_prefs || !isOpen()) return;
  const Rect& r = m_screenRect;
  const String text = String("%1,%2,%3,%4")
                          .Arg(r.left)
                          .Arg(r.top)
                          .Arg(r.right - r.left + 1)
                          .Arg(r.bottom - r.top + 1);
  m_prefs->SetString(geometryKey(m_strName, "Geometry"), text);
  m_prefs->SetBool(geometryKey(m_strName, "Maximized"), m_bMaximized);
}

void HostWindow::setTimerInterval(unsigned uMs) {
  if (m_timer) {
    RunLoop::current()->removeTimer(m_timer);
    m_timer.reset();
  }
  m_uTimerInterval = uMs;
  if (uMs == 0) return;
  const double seconds = static_cast<double>(uMs) / 1000.0;
  const auto first = RunLoop::Clock::now() + std::chrono::milliseconds(uMs);
  m_timer = std::make_shared<RunLoopTimer>(first, seconds, [this](RunLoopTimer&) { onTimerFired(); });
  RunLoop::current()->addTimer(m_timer);
}

void HostWindow::onTimerFired() {
  ScopedUICode scope(m_pCanvas ? m_pCanvas->getUICodeToken().get() : nullptr);
  if (m_idleCallback) m_idleCallback();
  if (m_pCanvas) m_pCanvas->tick();
}

}  // namespace Native
}  // namespace UI
