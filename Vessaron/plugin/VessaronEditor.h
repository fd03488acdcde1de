#pragma once

// The suite plug-in's editor: the suite main window in the plug-in main
// window's frame, its meters updated on every editor idle tick.

#include <cstdint>
#include <memory>

#include "ui/panels/history/HistoryWindow.h"
#include "ui/panels/plugin-window/MainPluginWindow.h"

namespace UI {
class TavroMainWindow;
namespace Dialog {
class BufferSize;
class DelayCompensation;
class HostSyncViewer;
class Option;
}  // namespace Dialog
namespace Native {
class HostWindow;
}
}  // namespace UI

namespace DSP {
class DSPSet;
}

inline namespace SuitePlugin {

class VessaronEditorWindow : public UI::MainPluginWindow {
 public:
  VessaronEditorWindow(UI::Canvas& canvas, UI::Native::NativeView* parentView, const int32_t* position,
                       Plugin& plugin, const std::shared_ptr<UI::MainPluginWindowNativeState>& nativeState);
  ~VessaronEditorWindow() override;

  void onInit() override;
  void onIdle() override;
  void openConsolePrompt() override;
  // Besides the base's requests, "GetEditorIdle": unsigned "Idle Calls",
  // "Shortest Idle Interval" (ms between two onIdle calls, 0 before the
  // second), "DSP Set Idles" (the set's UI pumps so far), "Main Window"
  // (1 when the suite main window is the frame's root), "Editors Made" (the
  // editor windows made in this process) and "Console Prompts" (prompts this
  // editor opened) and "Options Window" (1 while the options tool window is
  // shown). "PressOptionsButton" presses the suite main window's options
  // button and answers "Options Window" and "Options Tab" (its current tab).
  // "DiagnosticDialogs", optionally followed by "Open", "Close" or
  // "Click <dialog>:<window>" (dialog "BufferSize", "DelayCompensation" or
  // "HostSyncViewer"): makes the three diagnostic dialogs on first use, runs
  // the command, refreshes the shown ones and answers their state (see
  // answerDiagnosticDialogs).
  bool handleAutomationRequest(const String& request, UI::Window* window,
                               TestAutomation::RPCResponse& response) override;
  // Test-automation requests that the host sends as a host message.
  bool handleHostMessage(uint32_t code, uint32_t size, void* data) override;

  UI::TavroMainWindow* getMainWindow() const { return mainWindow_; }
  uint32_t getIdleCalls() const { return idleCalls_; }

 private:
  bool answerDiagnosticDialogs(const String& command, TestAutomation::RPCResponse& response);

  UI::HistoryWindow history_{nullptr, nullptr, nullptr, nullptr};
  // Top-level windows of the editor's frame, made on the first request.
  UI::Dialog::BufferSize* bufferSizeDialog_ = nullptr;
  UI::Dialog::DelayCompensation* delayDialog_ = nullptr;
  UI::Dialog::HostSyncViewer* hostSyncDialog_ = nullptr;
  UI::TavroMainWindow* mainWindow_ = nullptr;  // owned by the frame's window tree
  // The options tool window; the dialog is its frame's root window.
  std::unique_ptr<UI::Native::HostWindow> optionsHost_;
  UI::Dialog::Option* options_ = nullptr;
  void createOptionsDialog(DSP::DSPSet* set);
  uint32_t idleCalls_ = 0;
  uint32_t lastIdleAt_ = 0;
  uint32_t shortestIdleInterval_ = 0;
  uint32_t consolePrompts_ = 0;
};

}  // namespace SuitePlugin
