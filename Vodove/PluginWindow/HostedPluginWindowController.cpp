#include "Vodove/PluginWindow/HostedPluginWindowController.h"

#include <chrono>
#include <cmath>

#include "Vodove/Hosting/LV2Plugin.h"
#include "Vodove/Hosting/Plugin.h"
#include "Vodove/Hosting/PluginHost.h"
#include "Vodove/PluginWindow/GenericPluginEditor.h"
#include "app-frame/AppLog.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/HostWindowStyle.h"
#include "ui/cocoa/PlatformSupport.h"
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

}  // namespace

HostedPluginWindowController::HostedPluginWindowController(Vodove::PluginHost* pluginHost, Canvas* canvas,
                                                           Tavro::UIState* uiState)
    : pluginHost(pluginHost), canvas(canvas), uiState(uiState) {
  windowName = String("Ravora Vaver Host Window - %1").Arg(PluginName(pluginHost));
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
  int x = 0, y = 0;
  Tavro::UIState::WindowState* state = uiState ? uiState->findWindowState(windowName) : nullptr;
  if (state) {
    x = state->x.value_or(0);
    y = state->y.value_or(0);
  } else {
    DisplayInfo display;
    if (getDisplaySource().getMainDisplay(display)) {
      const int left = static_cast<int>(display.x);
      const int top = static_cast<int>(display.y) + kMenuBarHeight;
      const int width = static_cast<int>(display.width);
      const int height = static_cast<int>(display.height) - kMenuBarHeight;
      x = left + width / 2 - w / 2;
      y = top + height / 2 - h / 2;
    }
    if (uiState) {
      Tavro::UIState::WindowState added;
      added.name = windowName;
      added.x = x;
      added.y = y;
      added.visible = true;
      uiState->addWindowState(added);
    }
  }
  if (uiState)
    if (Tavro::UIState::WindowState* record = uiState->findWindowState(windowName)) record->visible = true;

  const String title = plugin->getName();
  const Native::HostWindowStyle style = EditorWindowStyle();
  const Rect content(x, x + w - 1, y, y + h - 1);
  const Rect frame = Native::frameRectForContentRect(content, false, style, title);
  hostWindow->open(canvas ? canvas->getParentNativeView() : nullptr, nullptr, title, frame, false, false, style,
                   false);
  hostWindow->setTitle(title, false);
  // The editor is made (and an own UI tried) before the window is shown, so
  // that the window never stands empty while that takes its time.
  plugin->openEditor(hostWindow->getNativeView(), 0, 0);
  openEditorView(plugin);
  hostWindow->bringToFront(true, true);
  hostWindow->show(true);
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
      int w = 0, h = 0;
      if (lv2->getEmbeddedUISize(w, h)) {
        ownUISize = Size(w, h);
        hostWindow->setContentSize(ownUISize);
      }
      AppLog::writef("plug-in UI", "%s: its own UI opened in window 0x%lx, %dx%d", plugin->getName().CStr(),
                     lv2->getEmbeddedUIWindow(), w, h);
    } else {
      fallbackReason = reason;
    }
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
  int w = 0, h = 0;
  if (lv2->getEmbeddedUISize(w, h) && (w != ownUISize.width || h != ownUISize.height)) {
    ownUISize = Size(w, h);
    hostWindow->setContentSize(ownUISize);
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
  restoreFromUIState();
  const Tavro::UIState::WindowState* record = uiState ? uiState->findWindowState(windowName) : nullptr;
  if (record && isOpen()) {
    const Rect frame = hostWindow->getFrameRect();
    hostWindow->setFrameRect(record->x.value_or(0), record->y.value_or(0), frame.width(), frame.height());
  }
}

}  // namespace UI
