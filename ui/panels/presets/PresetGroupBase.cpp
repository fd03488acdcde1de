/*
 * Builds a preset window together with the two places that can hold it, a dialog in the main
 * canvas and a floating host window, and moves the window between them. Both places exist from
 * createWindows on; docking changes the parent and shows or closes the places. The dialog's
 * isWindowAttached decides which branch toggling, closing and visibility queries take. Geometry is
 * saved as the panel goes away and read back when it opens. The window and dialog are raw pointers
 * that their destroying signals reset to null, hence the null checks throughout.
 */
#include "ui/panels/presets/PresetGroupBase.h"

#include "TsBase/Util/ConfigFile.h"
#include "TsBase/Util/Path.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/HostWindowStyle.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/panels/presets/PresetManagerDialog.h"
#include "ui/panels/presets/PresetWindowBase.h"

namespace UI {

namespace {
const Size kDialogSize(521, 390);
}

PresetGroupBase::PresetGroupBase(Frame* frame, Util::ConfigFile* preferences)
    : m_pFrame(frame), m_pPreferences(preferences), m_pPanelStyle(new Native::HostWindowStyle()) {}

PresetGroupBase::~PresetGroupBase() {
  // The window stores its "PresetAttached" in the group's preferences and
  // uses the hub as it goes, so it must not outlive the group: the dialog
  // takes an attached window with it, the panel's frame an undocked one.
  delete m_pDialog;
  m_pHostWindow.reset();
  m_pPanelStyle.reset();
}

void PresetGroupBase::selectNextPreset() {
  if (m_pWindow) m_pWindow->selectNextPreset();
}

void PresetGroupBase::selectPreviousPreset() {
  if (m_pWindow) m_pWindow->selectPreviousPreset();
}

String PresetGroupBase::getHostWindowName() { return String("PresetTool HostWindow"); }
String PresetGroupBase::getGeometryKey() { return String("PresetManagerGeometry"); }
String PresetGroupBase::getPositionXKey() { return String("PresetManagerX"); }
String PresetGroupBase::getPositionYKey() { return String("PresetManagerY"); }

// Calls operations that are pure virtual in this class, so it has to run from the concrete class's
// constructor or later, not from the base constructor.
void PresetGroupBase::createWindows(bool fixedSize) {
  Native::HostWindowStyle& style = *m_pPanelStyle;
  style = Native::HostWindowStyle();
  style.utility = true;
  style.closable = true;
  style.resizable = !fixedSize;
  style.minimizable = false;
  style.maximizable = false;

  // The host window keeps the group's preferences without owning them.
  std::shared_ptr<Util::ConfigFile> preferences(m_pPreferences, [](Util::ConfigFile*) {});
  m_pHostWindow.reset(
      Native::createHostWindow(m_pFrame ? m_pFrame->getCanvas() : nullptr, getHostWindowName(), nullptr, preferences));
  const Size minimum = getMinimumSize();
  // With maximum equal to minimum, the panel has a single permitted size.
  if (fixedSize) {
    m_pHostWindow->setMaxWidth(minimum.width);
    m_pHostWindow->setMaxHeight(minimum.height);
  }
  m_pHostWindow->setMinWidth(minimum.width);
  m_pHostWindow->setMinHeight(minimum.height);
  if (m_pFrame) m_pHostWindow->setParentView(m_pFrame->getNativeView());
  Frame* panelFrame = m_pHostWindow->getFrame();
  panelFrame->setDrawEnabled(true);
  m_pHostWindow->closing.connect(this, [this](Native::HostWindow*) { onHostWindowClosing(); });

  m_pWindow = createPresetWindow();
  // The window can be destroyed by whichever place holds it, so the pointer has to be cleared from
  // here.
  m_pWindow->getDestroyingSignal().connect(this, [this]() { m_pWindow = nullptr; });
  m_pWindow->setDynamicLayout(Window::LayoutCodeMadeNoGeometry);
  m_pWindow->helpRequested.connect(this, [this](unsigned topic) { helpRequested(topic); });
  m_pWindow->attachRequested.connect(this, [this](bool attach) { onAttachRequested(attach); });
  m_pWindow->closeRequested.connect(this, [this]() { onCloseRequested(); });

  // The dialog is built around the window even when it will start undocked; moveWindowToPanel then
  // takes it out again.
  m_pDialog = new Dialog::Preset(m_pFrame, nullptr, m_pWindow, kDialogSize);
  m_pDialog->getDestroyingSignal().connect(this, [this]() { m_pDialog = nullptr; });
  if (m_pWindow->isAttached())
    m_pDialog->setWindowAttached(true);
  else
    moveWindowToPanel();

  // Forwarding starts after the placement above, so what these signals raise during placement does
  // not reach the group's listeners.
  m_pWindow->presetLoaded.connect(this, [this](const String& name) { presetLoaded(name); });
  m_pWindow->presetFileRenamed.connect(this, [this](const String& path) { presetFileRenamed(path); });
  m_pWindow->presetLoadedFromFolder.connect(
      this, [this](const String& folder, const String& name) { presetLoadedFromFolder(folder, name); });
  m_pHostWindow->closeRequested.connect(this, [this]() { closed(); });
  // A second connection to the same signal: onCloseRequested deals with the panel, this one tells
  // the group's listeners, also when the window is attached.
  m_pWindow->closeRequested.connect(this, [this]() { closed(); });
  m_pWindow->modifiedChanged.connect(this, [this](bool modified) { modifiedChanged(modified); });
}

void PresetGroupBase::moveWindowToPanel() {
  Frame* panelFrame = m_pHostWindow->getFrame();
  m_pWindow->setParent(nullptr, panelFrame);
  m_pDialog->setWindowAttached(false);
  panelFrame->setRootWindow(m_pWindow);
}

void PresetGroupBase::setAttachedMode(bool attached) {
  if (!m_pWindow || !m_pDialog) return;
  if (attached) {
    Frame* panelFrame = m_pHostWindow->getFrame();
    // The panel's frame has to let go first. Otherwise the window would have two holders, each of
    // which takes it along when destroyed.
    if (panelFrame->getRootWindow() == m_pWindow) panelFrame->setRootWindow(nullptr);
    m_pDialog->setWindowAttached(true);
  } else {
    moveWindowToPanel();
  }
}

void PresetGroupBase::togglePresetWindow() {
  if (!m_pWindow || !m_pDialog) return;
  if (m_pDialog->isWindowAttached()) {
    // A dialog that is fading out is still visible but counts as closed, so toggling at that
    // moment brings it back.
    if (m_pDialog->isVisible() && m_pDialog->getState() != Dialog::Base::Disappearing) {
      m_pDialog->dismiss(true);
    } else {
      m_pWindow->showPresetWindow();
      m_pDialog->present();
    }
    return;
  }
  if (isPresetWindowVisible()) {
    hideHostWindow();
    m_pHostWindow->closeLater();
  } else {
    openHostWindow();
  }
}

Point PresetGroupBase::mainWindowOrigin() const {
  Native::HostWindow* mainHost = m_pFrame ? m_pFrame->getHostWindow() : nullptr;
  return mainHost ? mainHost->getPosition() : Point(0, 0);
}

void PresetGroupBase::openHostWindow() {
  if (!m_pHostWindow || !m_pWindow) return;
  const String text = m_pPreferences ? m_pPreferences->GetString(getGeometryKey(), String("")) : String("");
  const Point origin = mainWindowOrigin();
  // Stored as an offset from the main window: with that window at 200 and an offset of 100, the
  // panel starts at 300. This position is used only when no valid rectangle was saved.
  const int x = (m_pPreferences ? m_pPreferences->GetInt(getPositionXKey(), 100) : 100) + origin.x;
  const int y = (m_pPreferences ? m_pPreferences->GetInt(getPositionYKey(), 100) : 100) + origin.y;

  Rect rect;
  bool parsed = false;
  if (!text.IsEmpty()) rect = Rect::fromString(text, &parsed);
  // Missing or unreadable text and rectangles with swapped edges fall back to the window's default
  // size.
  if (!parsed || rect.right < rect.left || rect.bottom < rect.top) {
    const Size size = m_pWindow->getDefaultSize();
    // The edges are inclusive and passed as left, right, top, bottom: a width of 400 at x 300 runs
    // from 300 to 699.
    rect = Rect(x, x + size.width - 1, y, y + size.height - 1);
  }

  Native::NativeView* nativeParent = (m_pFrame && m_pFrame->getCanvas()) ? m_pFrame->getCanvas()->getParentNativeView()
                                                                          : nullptr;
  m_pHostWindow->open(nativeParent, nullptr, getWindowTitle(), rect, false, true, *m_pPanelStyle, true);
  // A saved or default rectangle below the panel's minimum size would stay
  // below it until the user resized the panel.
  m_pHostWindow->applyMinimumSize();
  m_pHostWindow->getFrame()->setDrawEnabled(true);
  if (m_pFrame) m_pHostWindow->setKeyForwardTarget(m_pFrame->getNativeView());
  m_pWindow->showPresetWindow();
  visibilityChanged(true);
  m_pHostWindow->bringToFront(false, true);
}

void PresetGroupBase::hideHostWindow() {
  if (!m_pHostWindow) return;
  // Announces the change and stores the geometry; the closing itself is left to the callers'
  // closeLater. They call this first, while the panel still has a rectangle to save. Listeners are
  // told even when there are no preferences.
  visibilityChanged(false);
  if (!m_pPreferences) return;
  m_pPreferences->SetString(getGeometryKey(), Rect::toString(m_pHostWindow->getFrameRect()));
  // The inverse of the sum in openHostWindow: a panel at 300 with the main window at 200 stores
  // 100.
  const Point offset = m_pHostWindow->getPosition() - mainWindowOrigin();
  m_pPreferences->SetInt(getPositionXKey(), offset.x);
  m_pPreferences->SetInt(getPositionYKey(), offset.y);
}

void PresetGroupBase::closeHostWindow() {
  hideHostWindow();
  if (m_pHostWindow) m_pHostWindow->closeLater();
}

bool PresetGroupBase::isPresetWindowVisible() const {
  if (!m_pDialog || !m_pHostWindow) return false;
  if (m_pDialog->isWindowAttached()) return m_pDialog->isVisible();
  // A panel waiting for its deferred close counts as hidden, so toggling again before the close
  // has run opens it instead of closing it twice.
  return m_pHostWindow->getNativeView() != nullptr && m_pHostWindow->isVisible() &&
         !m_pHostWindow->isClosePending();
}

void PresetGroupBase::setWindowPosition(const Point& p) {
  if (m_pDialog) m_pDialog->setBounds(p.x, p.y, m_pDialog->getWidth(), m_pDialog->getHeight());
}

String PresetGroupBase::getCurrentPresetName() const {
  if (!m_pWindow) return String();
  // No selection and an empty path both give an empty name.
  const std::optional<String> path = m_pWindow->getSelectedPresetPath();
  if (!path || path->IsEmpty()) return String();
  return Util::FilePath(*path).GetFileNameWithoutExtension();
}

void PresetGroupBase::refreshPresetList() {
  if (m_pWindow) m_pWindow->refreshPresetList();
}

bool PresetGroupBase::isShowAtStartup() const { return m_pWindow ? m_pWindow->isShowAtStartup() : true; }

void PresetGroupBase::onAttachRequested(bool attach) {
  if (!m_pWindow || !m_pDialog) return;
  if (attach) {
    // The geometry is saved before the close is requested. Since closeLater defers the close, the
    // panel's frame can still be used below to release the window.
    hideHostWindow();
    m_pHostWindow->closeLater();
    Frame* panelFrame = m_pHostWindow->getFrame();
    if (panelFrame->getRootWindow() == m_pWindow) panelFrame->setRootWindow(nullptr);
    m_pDialog->setWindowAttached(true);
    m_pWindow->setAttached(true);
    // The window's own size gives way to the dialog's interior again.
    m_pDialog->layoutChildren();
    m_pWindow->showPresetWindow();
    m_pDialog->present();
  } else {
    m_pDialog->dismiss(false);
    // The window must be back in the panel's frame before openHostWindow shows that panel.
    moveWindowToPanel();
    m_pWindow->setAttached(false);
    openHostWindow();
  }
}

void PresetGroupBase::onCloseRequested() {
  // An attached window has no panel to close, so the request is ignored here.
  if (!m_pDialog || m_pDialog->isWindowAttached()) return;
  hideHostWindow();
  m_pHostWindow->closeLater();
}

// The panel is already closing on this path, so its place is saved but no further close is
// requested.
void PresetGroupBase::onHostWindowClosing() { hideHostWindow(); }

}  // namespace UI
