#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "PluginCore/PluginEditor.h"
#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Object.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/UIGeometry.h"
#include "devtools/ConsoleCommand.h"
#include "devtools/TestAutomation.h"
#include "ui/cocoa/KeyboardMessageHandler.h"
#include "ui/cocoa/NativeView.h"
#include "ui/panels/plugin-frame/DSPFrame.h"

class Plugin;
namespace Analytics {
class AnalyticsManager;
}
namespace Util {
struct HelpTopic;
}

namespace UI {

class Canvas;
class Frame;
class PulseOverlayTimer;
class Window;
namespace Native {
class DIBSection;
class HostWindow;
class WindowPeer;
}  // namespace Native

// The native window that an editor leaves behind for the next one; deleting
// the last reference deletes the window.
class MainPluginWindowNativeState : public PluginEditorWindowState {
 public:
  MainPluginWindowNativeState();
  ~MainPluginWindowNativeState() override;
  MainPluginWindowNativeState(const MainPluginWindowNativeState&) = delete;
  MainPluginWindowNativeState& operator=(const MainPluginWindowNativeState&) = delete;

  std::unique_ptr<Native::HostWindow> hostWindow;
  // The open request's value, kept with the window across a rebuild.
  uint32_t hostValue = 0;
  bool hostFlag = false;
};

// The plug-in core's canvas and platform services (one per instance, made at
// the first opening of the editor). Builds' factories answer
// CreateEditorCanvas with createPluginEditorCanvas.
class PluginEditorCanvasImpl : public PluginEditorCanvas {
 public:
  explicit PluginEditorCanvasImpl(Plugin& plugin);
  ~PluginEditorCanvasImpl() override;
  Canvas& getCanvas() { return *canvas_; }
  void postEvent(void* nativeView, uint64_t word) override;
  void showMessage(const String& title, const String& text) override;
  void pump() override;
  // The host's parent window (its windowing-system id, as the host hands it
  // over) as a view to embed into; null for none. Kept until the instance
  // ends.
  Native::NativeView* parentViewFor(void* hostParent);

 private:
  std::unique_ptr<Canvas> canvas_;
  std::map<uintptr_t, std::unique_ptr<Native::NativeView>> parents_;
};
std::unique_ptr<PluginEditorCanvas> createPluginEditorCanvas(Plugin& plugin);
// The canvas of what createPluginEditorCanvas made.
Canvas& canvasOf(PluginEditorCanvas& canvas);

// The editor window of every plug-in build: it binds the plug-in to a native
// host window, holds the frame in which the editor's widgets live, pumps the
// DSP set from the host window's idle timer, takes key and custom events and
// answers the plug-in core, the developer console and test requests. Builds
// derive from it and create their content in onInit.
class MainPluginWindow : public Object,
                         public KeyboardMessageHandler,
                         public ConsoleCommand::Delegate,
                         public PluginEditor,
                         public DSPFrameOwner,
                         public TestAutomation::PluginMainWindowTarget {
 public:
  // The ms between two onIdle calls, at the least.
  static constexpr uint32_t kIdleMs = 33;

  MainPluginWindow(Canvas& canvas, Native::NativeView* parentView, const int32_t* position, Plugin& plugin,
                   const std::shared_ptr<MainPluginWindowNativeState>& nativeState);
  ~MainPluginWindow() override;

  // ---- Signals, made on first use --------------------------------------------
  Signal<>& initialised();
  Signal<unsigned, bool>& presetCommandRequested();
  Signal<String>& consoleCommandReceived();
  bool hasInitialisedSignal() const { return initialised_ != nullptr; }

  // ---- KeyboardMessageHandler ------------------------------------------------
  bool handleKeyMessage(int nStage, unsigned uKind, unsigned uKeyCode, signed char cCharacter, unsigned uModifiers,
                        bool bRepeat, bool& bSwallow) override;

  // ---- PluginEditor (the core's side) ------------------------------------------
  void finishInstantiation() override;
  void onAttached() override {}
  void show() override;
  void setHostValue(uint32_t value, bool flag) override;
  uint32_t getHostValue() const override;
  void setFrameFlag(bool flag) override { frameFlag_ = flag; }
  bool getFrameFlag() const override { return frameFlag_; }
  // The host's parent window id as the host handed it over.
  void* getParentView() const override;
  void* getOwnNativeView() const override;
  const PluginEditorNativeState& getNativeState() const override { return keptState_; }
  void getFrameOrigin(int32_t& x, int32_t& y) const override;
  void setFrameOrigin(int32_t x, int32_t y) override;
  void resizeEditor(int32_t width, int32_t height) override;
  void invalidate() override;
  bool answerUIQuery(void* block) override;
  bool handleHostMessage(uint32_t code, uint32_t size, void* data) override;
  bool forwardKeyEvent(const PluginKeyEvent& event) override;
  bool forwardMouseEvent(const PluginMouseEvent& event) override;
  void onParamChanged(DSP::Element* element, const String& param) override;
  void willRestoreState() override {}
  void didRestoreState() override {}
  void notifyProcessingState(bool value, bool flag) override;
  void postProcessingState(bool value) override;

  // ---- The window's own ----------------------------------------------------
  // The frame that the host window currently shows.
  Frame* getFrame() override;
  Frame* getCurrentFrame() const;
  DSPFrame* getDSPFrame() const { return frame_; }
  Native::HostWindow* getHostWindow() const { return hostWindow_; }
  PulseOverlayTimer* getPulseTimer() const { return pulseTimer_; }
  Plugin& getPlugin() const { return plugin_; }
  Canvas& getCanvas() const { return canvas_; }
  ConsoleCommand::Manager* getConsoleManager() const { return consoleManager_.get(); }
  Analytics::AnalyticsManager* getUsageSender() const { return usageSender_.get(); }

  // The console's line: handed to the console manager.
  void executeConsoleCommand(const String& command) override;
  // "GetPluginInfo" and "Paint <scale>" (the frame painted into memory:
  // its size, lit pixels and a sum of them) fill the response and answer
  // true; anything else answers false and writes nothing.
  bool handleAutomationRequest(const String& request, Window* window, TestAutomation::RPCResponse& response) override;
  // The frame's windows painted into memory at a backing scale, as the
  // frame's own paint pass draws them; null without a frame.
  std::shared_ptr<Native::DIBSection> paintInto(float scale);
  virtual void showHelp(int topic);
  // Percent of full opacity, for the window that holds the canvas's main view.
  virtual void setOpacity(float percent);
  uint8_t getOpacity() const { return opacity_; }
  void setHelpTopics(unsigned count, const Util::HelpTopic* table);
  // percent / 100 * 255 rounded half away from zero; above 255, negative or
  // not a number gives 255.
  static unsigned alphaForPercent(float percent);
  // The one-line console prompt over the frame.
  void openConsolePrompt() override;

  // One firing of the host window's idle timer.
  void idleTick();
  uint32_t getLastIdleMs() const { return lastIdleMs_; }
  // The host window's custom event 1238721: the word carries the sub-event
  // and its data; answers 0.
  unsigned long handleCustomEvent(unsigned long id, unsigned long word);

  // ---- Hooks for the builds ------------------------------------------------
  virtual void onInit() {}
  virtual void refresh() {}
  virtual void onIdle() {}
  virtual void onProcessingStateChanged(bool /*value*/, bool /*flag*/) {}
  virtual void onProcessingStateChanging(bool /*value*/) {}
  virtual void onResized(int /*width*/, int /*height*/) {}
  virtual unsigned long onCustomEvent(unsigned /*subEvent*/, uint64_t /*data*/) { return 0; }
  virtual bool onKeyMessage(int /*nStage*/, unsigned /*uKind*/, unsigned /*uKeyCode*/, signed char /*cCharacter*/,
                            unsigned /*uModifiers*/, bool /*bRepeat*/, bool& /*bSwallow*/) {
    return false;
  }
  virtual uint32_t getIdleInterval() const { return kIdleMs; }
  virtual void onHelpUnavailable(const String& /*text*/) {}

  // ---- Console delegate ----------------------------------------------------
  Util::ConfigFile* getConfigFile() override;
  String getVersionString() override;
  void addBugReportFields(std::map<String, String>& report) override;
  void onParamsChanged() override { refresh(); }
  void handlePresetCommand(int action, bool flag) override;
  void handleConsoleCommand(const String& text) override;
  void showPaletteEditor() override;
  void setResourceDirectory(const checked_value<Util::FolderPath>& folder) override;
  DSP::DSPSetBase* getDSPSet() override;
  DSP::ParamSetImpl* getParamSet() override;
  void showScriptConsole() override {}

  // Test seams: the millisecond clock of the idle tick.
  void setClockForTesting(std::function<uint32_t()> clock) { clock_ = std::move(clock); }

 private:
  Canvas& canvas_;
  Plugin& plugin_;
  Native::NativeView* parentView_;
  DSPFrame* frame_ = nullptr;
  // The editor's top-left corner within the parent view.
  Point origin_;
  PulseOverlayTimer* pulseTimer_ = nullptr;
  std::shared_ptr<MainPluginWindowNativeState> nativeState_;
  // The same state as the core keeps it.
  PluginEditorNativeState keptState_;
  Native::HostWindow* hostWindow_ = nullptr;
  uint8_t opacity_ = 255;
  uint32_t lastIdleMs_ = 0;
  unsigned helpTopicCount_ = 0;
  const Util::HelpTopic* helpTopics_ = nullptr;
  bool frameFlag_ = false;
  std::unique_ptr<ConsoleCommand::Manager> consoleManager_;
  // The plug-in's usage reports, switched by "Enable Analytics"; only for a
  // definition that allows them and names their store.
  std::shared_ptr<Analytics::AnalyticsManager> usageSender_;
  void connectUsageSender();
  std::unique_ptr<Signal<>> initialised_;
  std::unique_ptr<Signal<unsigned, bool>> presetCommandRequested_;
  std::unique_ptr<Signal<String>> consoleCommandReceived_;
  std::function<uint32_t()> clock_;

  // The native child window inside the host's window; null for a window of
  // our own.
  Native::WindowPeer* embeddedPeer() const;
};

// The processor as uname names it ("x86_64", "aarch64", ...).
String processorText();

// The window state that an earlier editor window left in state; null when
// there is none.
std::shared_ptr<MainPluginWindowNativeState> windowStateOf(const PluginEditorNativeState& state);

// What a build's factory answers CreateEditor with: its window class on the
// canvas of createPluginEditorCanvas, embedded in the host's parent window.
template <typename BuildWindow>
std::unique_ptr<PluginEditor> createPluginEditor(PluginEditorCanvas& canvas, void* hostParent,
                                                 const int32_t position[2], Plugin& plugin,
                                                 const PluginEditorNativeState& state) {
  auto& impl = static_cast<PluginEditorCanvasImpl&>(canvas);
  return std::unique_ptr<PluginEditor>(
      new BuildWindow(impl.getCanvas(), impl.parentViewFor(hostParent), position, plugin, windowStateOf(state)));
}

}  // namespace UI
