#include "Vodove/PluginWindow/HostedPluginWindowController.h"

#include <chrono>
#include <cmath>

#include "TsBase/Util/CheckedMath.h"
#include "Vodove/Hosting/LV2Plugin.h"
#include "Vodove/Hosting/Plugin.h"
#include "Vodove/Hosting/PluginHost.h"
#include "Vodove/PluginWindow/GenericPluginEditor.h"
#include "app-frame/AppLog.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/HostWindowStyle.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/cocoa/x11/X11Platform.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/ScreenPlacement.h"
#include "ui/core/SimpleTimer.h"
#include "ui/panels/dialogs/WindowState.h"

namespace UI {

namespace {

Native::HostWindowStyle EditorWindowStyle() {
  Native::HostWindowStyle style;
  style.utility = true;
  style.resizable = false;
  style.borderless = false;
  style.closable = true;
  style.minimizable = true;
  style.maximizable = false;
  return style;
}

String PluginName(Vodove::PluginHost* host) {
  Vodove::Plugin* plugin = host ? host->getPlugin() : nullptr;
  return plugin ? plugin->getName() : String();
}

// The editor's idle step: often enough that a value changed elsewhere shows
// at once, and the rate the plug-in's own UI is told.
const unsigned kIdleMs = 33;

uint64_t MonotonicMs() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

// The generic editor's rows for an LV2 plug-in: its control ports, outputs as
// read-outs.
std::vector<GenericEditorControl> RowsOf(const std::vector<Vodove::LV2Plugin::ControlPort>& ports) {
  std::vector<GenericEditorControl> rows;
  for (const Vodove::LV2Plugin::ControlPort& port : ports) {
    GenericEditorControl c;
    c.name = port.name;
    c.unit = port.unit;
    c.decibels = port.gainFactor && !port.toggled;
    c.minimum = port.toggled ? 0.0f : port.minimum;
    c.maximum = port.toggled ? 1.0f : port.maximum;
    c.logarithmic = port.logarithmic;
    c.integer = port.integer;
    if (port.output)
      c.kind = GenericEditorControl::ReadOut;
    else if (port.toggled)
      c.kind = GenericEditorControl::Toggle;
    else if (port.enumeration)
      c.kind = GenericEditorControl::Choice;
    c.choices = port.scalePoints;
    rows.push_back(std::move(c));
  }
  return rows;
}

// The size of the plug-in's own UI: what it asked through ui:resize, else
// that of its X window once mapped; unset while neither is known.
checked_value<Size> OwnUISize(Vodove::LV2Plugin& plugin, Native::HostWindow& window) {
  int w = 0, h = 0;
  if (plugin.getEmbeddedUISize(w, h)) return checked_value<Size>(Size(w, h));
  auto* x11 = dynamic_cast<Native::X11PlatformSupport*>(&Native::getPlatformSupport());
  Native::NativeView* view = window.getNativeView();
  if (!x11 || !view) return checked_value<Size>();
  return x11->getMappedChildSize(view->getNativeHandle(), plugin.getEmbeddedUIWindow());
}

}  // namespace

HostedPluginWindowController::HostedPluginWindowController(Vodove::PluginHost* pluginHost, Canvas* canvas,
                                                           Tavro::UIState* uiState)
    : pluginHost(pluginHost), canvas(canvas), uiState(uiState) {
  windowName = windowNameFor(pluginHost);
  hostWindow.reset(Native::createHostWindow(canvas, windowName, nullptr,
                                            canvas ? canvas->getPreferences() : std::shared_ptr<Util::ConfigFile>()));
  // Keys the editor leaves alone go on to the main window.
  hostWindow->setKeyForwardTarget(canvas ? canvas->getParentNativeView() : nullptr);

  connections.emplace_back(
      hostWindow->destroying.connect(this, [this](Native::HostWindow*) { onHostWindowClosed(); }));
  if (pluginHost)
    connections.emplace_back(pluginHost->GetDestroyedSignal().connect(this, [this]() { onHostDestroyed(); }));
  connections.emplace_back(hostWindow->moved.connect(this, [this]() { onMoved(); }));
  if (uiState) connections.emplace_back(uiState->loaded.connect(this, [this]() { onStateLoaded(); }));

  if (uiState)
    restoreFromUIState();
  else
    show();
}

HostedPluginWindowController::~HostedPluginWindowController() {
  if (uiState) uiState->removeWindowState(windowName);
  // The window's closing must not reach a controller half gone.
  connections.clear();
  if (hostWindow && hostWindow->getNativeView()) hostWindow->close();
  if (Vodove::Plugin* plugin = pluginHost ? pluginHost->getPlugin() : nullptr)
    if (plugin->hasEditor().value_or(false) && plugin->isEditorOpen()) plugin->closeEditor();
  closeEditorView();
  hostWindow.reset();
}

String HostedPluginWindowController::windowNameFor(Vodove::PluginHost* pluginHost) {
  return String("Ravora Vaver Host Window - %1").Arg(PluginName(pluginHost));
}

bool HostedPluginWindowController::isOpen() const {
  return hostWindow && hostWindow->getNativeView() != nullptr && hostWindow->isVisible();
}

checked_value<Point> HostedPluginWindowController::savedPosition() const {
  if (!uiState) return {};
  const Tavro::UIState::WindowState* state = uiState->findWindowState(windowName);
  if (!state) return {};
  return Point(state->x.value_or(0), state->y.value_or(0));
}

void HostedPluginWindowController::restoreFromUIState() {
  const Tavro::UIState::WindowState* state = uiState ? uiState->findWindowState(windowName) : nullptr;
  if (!state || state->visible)
    show();
  else
    close();
}

void HostedPluginWindowController::show() {
  if (hostWindow->getNativeView()) {
    hostWindow->bringToFront(true, true);
    hostWindow->show(true);
    return;
  }
  Vodove::Plugin* plugin = pluginHost ? pluginHost->getPlugin() : nullptr;
  if (!plugin || !plugin->hasEditor().value_or(false) || plugin->isEditorOpen()) return;

  int w = 0, h = 0;
  plugin->getEditorSize(w, h);
  Tavro::UIState::WindowState* state = uiState ? uiState->findWindowState(windowName) : nullptr;
  // A record that holds no place (a closed window's, made before it ever
  // opened) is no stored place.
  const bool stored = state != nullptr && state->x.valid() && state->y.valid();
  // A stored place comes from a project file: held to the geometry bound
  // before any arithmetic, then brought onto the display by placeWindow.
  const int x = stored ? Util::boundGeometry(state->x.value_or(0)) : 0;
  const int y = stored ? Util::boundGeometry(state->y.value_or(0)) : 0;
  w = Util::boundLength(w);
  h = Util::boundLength(h);

  const String title = plugin->getName();
  const Native::HostWindowStyle style = EditorWindowStyle();
  const Rect content(x, x + w - 1, y, y + h - 1);
  const Rect frame = Native::frameRectForContentRect(content, false, style, title);
  hostWindow->open(canvas ? canvas->getParentNativeView() : nullptr, nullptr, title, frame, false, false, style,
                   false);
  hostWindow->setTitle(title, false);
  // Kept above the main window, whatever is clicked there.
  if (canvas && canvas->getParentNativeView()) hostWindow->setParentView(canvas->getParentNativeView());
  // The editor is made (and an own UI tried) before the window is shown, so
  // that the window never stands empty while that takes its time; it is
  // placed at the editor's final size.
  plugin->openEditor(hostWindow->getNativeView(), 0, 0);
  openEditorView(plugin);
  placeWindow(!stored);
  if (uiState) {
    const Rect placed = hostWindow->getContentRect();
    Tavro::UIState::WindowState* record = uiState->findWindowState(windowName);
    if (!stored && record) {
      record->x = placed.left;
      record->y = placed.top;
    } else if (!stored) {
      Tavro::UIState::WindowState added;
      added.name = windowName;
      added.x = placed.left;
      added.y = placed.top;
      added.visible = true;
      uiState->addWindowState(added);
    }
    if ((record = uiState->findWindowState(windowName))) record->visible = true;
  }
  hostWindow->bringToFront(true, true);
  hostWindow->show(true);
}

void HostedPluginWindowController::placeWindow(bool centre) {
  if (!hostWindow->getNativeView()) return;
  const Rect content = hostWindow->getContentRect();
  const int w = content.width(), h = content.height();
  int x = content.left, y = content.top;
  if (centre) {
    // Centred on the main display below its menu bar.
    DisplayInfo display;
    if (getDisplaySource().getMainDisplay(display)) {
      const int left = static_cast<int>(display.x);
      const int top = static_cast<int>(display.y) + kMenuBarHeight;
      const int width = static_cast<int>(display.width);
      const int height = static_cast<int>(display.height) - kMenuBarHeight;
      x = left + width / 2 - w / 2;
      y = top + height / 2 - h / 2;
    }
  }
  // The whole frame, title bar included, on the display that shows most of
  // it; a stored place or a size the editor took later may have left it
  // partly off.
  const Native::HostWindowStyle style = EditorWindowStyle();
  const Rect wanted = Native::frameRectForContentRect(Rect(x, x + w - 1, y, y + h - 1), false, style,
                                                      hostWindow->getTitle());
  const Rect fitted = fitRectOnScreen(wanted);
  const Rect now = hostWindow->getFrameRect();
  if (fitted.left != now.left || fitted.top != now.top || fitted.width() != now.width() ||
      fitted.height() != now.height())
    hostWindow->setFrameRect(fitted.left, fitted.top, fitted.width(), fitted.height());
}

void HostedPluginWindowController::openEditorView(Vodove::Plugin* plugin) {
  closeEditorView();
  fallbackReason = String();
  Native::NativeView* view = hostWindow->getNativeView();
  if (!view) return;
  // Other kinds draw their own editors into the window.
  auto* lv2 = dynamic_cast<Vodove::LV2Plugin*>(plugin);
  if (!lv2) return;
  if (!lv2->getEmbeddableUI().IsEmpty()) {
    String reason;
    if (lv2->openEmbeddedUI(view->getNativeHandle(), reason)) {
      ownUI = true;
      ownUISize = Size(0, 0);
      const checked_value<Size> size = OwnUISize(*lv2, *hostWindow);
      if (size.valid()) {
        ownUISize = size.get();
        hostWindow->setContentSize(ownUISize);
      }
      const Rect shown = hostWindow->getContentRect();
      AppLog::writef("plug-in UI", "%s: its own UI opened in window 0x%lx, %dx%d%s", plugin->getName().CStr(),
                     lv2->getEmbeddedUIWindow(), shown.width(), shown.height(),
                     size.valid() ? "" : " (it gave no size yet)");
    } else {
      fallbackReason = reason;
    }
  } else {
    fallbackReason = String("the plug-in has no UI that embeds in an X11 window");
    AppLog::writef("plug-in UI", "%s: %s; the generic editor shows", plugin->getName().CStr(),
                   fallbackReason.CStr());
  }
  const std::vector<Vodove::LV2Plugin::ControlPort> ports = lv2->getControlPorts();
  controls = RowsOf(ports);
  controlPorts.clear();
  for (const auto& port : ports) controlPorts.push_back(port.index);
  if (ownUI) {
    lv2->setUIWriteCallback([this](uint32_t port, float, float) {
      pendingPort = port;
      pendingSince = MonotonicMs();
    });
  } else {
    const std::vector<uint32_t> indices = controlPorts;
    Vodove::PluginHost* host = pluginHost;
    auto current = [host]() { return host ? dynamic_cast<Vodove::LV2Plugin*>(host->getPlugin()) : nullptr; };
    auto get = [current, indices](size_t row) {
      Vodove::LV2Plugin* p = current();
      return p && row < indices.size() ? p->getPortValue(indices[row]) : 0.0f;
    };
    auto set = [current, indices](size_t row, float value) {
      Vodove::LV2Plugin* p = current();
      if (!p || row >= indices.size()) return;
      p->setPortValue(indices[row], value);
      p->setChanged(true);
    };
    Frame* frame = hostWindow->getFrame();
    auto gesture = [this](size_t row, bool begins) {
      if (!begins) addUndoStep(row);
    };
    genericEditor.reset(new GenericPluginEditor(frame, controls, get, set, gesture));
    frame->setDrawEnabled(true);
    frame->setRootWindow(genericEditor.get());
    hostWindow->setContentSize(genericEditor->getSize());
    genericEditor->invalidate(checked_value<Rect>(), false, true);
  }
  idleTimer.reset(new SimpleTimer([this]() { idleEditor(); }, kIdleMs, false,
                                  canvas ? canvas->getUICodeToken() : std::shared_ptr<CanvasUICodeToken>()));
}

void HostedPluginWindowController::addUndoStep(size_t row) {
  Vodove::Plugin* plugin = pluginHost ? pluginHost->getPlugin() : nullptr;
  auto* lv2 = dynamic_cast<Vodove::LV2Plugin*>(plugin);
  if (!lv2 || row >= controls.size() || row >= controlPorts.size()) return;
  const String value = GenericPluginEditor::formatValue(controls[row], lv2->getPortValue(controlPorts[row]));
  undoStep(String("%1 %2: %3").Arg(lv2->getName()).Arg(controls[row].name).Arg(value));
}

void HostedPluginWindowController::closeEditorView() {
  idleTimer.reset();
  if (ownUI)
    if (auto* lv2 = dynamic_cast<Vodove::LV2Plugin*>(pluginHost ? pluginHost->getPlugin() : nullptr)) {
      lv2->setUIWriteCallback(nullptr);
      // A write not yet a step still is one.
      recordPendingStep();
    }
  pendingPort = checked_value<uint32_t>();
  ownUI = false;
  if (genericEditor) {
    Frame* frame = genericEditor->getFrame();
    if (frame && frame->getRootWindow() == genericEditor.get()) frame->setRootWindow(nullptr);
    genericEditor.reset();
  }
}

void HostedPluginWindowController::idleEditor() {
  Vodove::Plugin* plugin = pluginHost ? pluginHost->getPlugin() : nullptr;
  if (!plugin || !hostWindow->getNativeView()) return;
  if (genericEditor) genericEditor->refresh();
  if (!ownUI) return;
  auto* lv2 = dynamic_cast<Vodove::LV2Plugin*>(plugin);
  if (!lv2 || !lv2->idleEmbeddedUI()) {
    // The UI asked to be closed: so is its window, after this timer's turn.
    ownUI = false;
    hostWindow->closeLater();
    return;
  }
  if (pendingPort.valid() && MonotonicMs() - pendingSince >= kUIWritePauseMs) recordPendingStep();
  const checked_value<Size> size = OwnUISize(*lv2, *hostWindow);
  if (size.valid() && (size.get().width != ownUISize.width || size.get().height != ownUISize.height)) {
    ownUISize = size.get();
    hostWindow->setContentSize(ownUISize);
    placeWindow(false);
  }
}

void HostedPluginWindowController::recordPendingStep() {
  if (!pendingPort.valid()) return;
  pendingSince = 0;
  const uint32_t port = pendingPort.get();
  pendingPort = checked_value<uint32_t>();
  for (size_t row = 0; row < controlPorts.size(); ++row)
    if (controlPorts[row] == port) addUndoStep(row);
}

void HostedPluginWindowController::close() {
  if (hostWindow && hostWindow->getNativeView()) hostWindow->close();
}

void HostedPluginWindowController::onHostWindowClosed() {
  if (uiState)
    if (Tavro::UIState::WindowState* record = uiState->findWindowState(windowName)) record->visible = false;
  Vodove::Plugin* plugin = pluginHost ? pluginHost->getPlugin() : nullptr;
  if (plugin && plugin->hasEditor().value_or(false) && plugin->isEditorOpen()) plugin->closeEditor();
  closeEditorView();
}

void HostedPluginWindowController::onHostDestroyed() {
  // The element is being destroyed (its own part is gone already): the
  // window closes without reaching it.
  pluginHost = nullptr;
  close();
}

void HostedPluginWindowController::onMoved() {
  if (!uiState || !hostWindow->getNativeView()) return;
  const Point at = hostWindow->getPosition();
  if (Tavro::UIState::WindowState* record = uiState->findWindowState(windowName)) {
    record->x = at.x;
    record->y = at.y;
  } else {
    Tavro::UIState::WindowState added;
    added.name = windowName;
    added.x = at.x;
    added.y = at.y;
    added.visible = true;
    uiState->addWindowState(added);
  }
}

void HostedPluginWindowController::onStateLoaded() {
  const Tavro::UIState::WindowState* record = uiState ? uiState->findWindowState(windowName) : nullptr;
  // A state that holds no record of this window (another track's, one saved
  // before the plug-in was added) had no editor open.
  if (!record) {
    close();
    return;
  }
  restoreFromUIState();
  record = uiState->findWindowState(windowName);
  if (record && isOpen()) {
    const Rect frame = hostWindow->getFrameRect();
    hostWindow->setFrameRect(Util::boundGeometry(record->x.value_or(0)), Util::boundGeometry(record->y.value_or(0)),
                             frame.width(), frame.height());
    placeWindow(false);
  }
}

}  // namespace UI
