#pragma once

#include <vector>

#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "devtools/automation/TestAutomation.h"
#include "ui/core/Window.h"

namespace UI {

class Canvas;
namespace Native {
class HostWindow;
}

// The base of the application's main window: the root window of the main
// host window's frame, known to the application delegate, answering the
// test-automation requests on the application's preferences.
class ApplicationMainWindow : public Window, public TestAutomation::ApplicationMainWindowTarget {
 public:
  using Response = TestAutomation::RPCResponse;

  ApplicationMainWindow(Canvas* canvas, Native::HostWindow* hostWindow);
  ~ApplicationMainWindow() override;

  // Starts the host window's periodic timer and switches drawing on.
  void startHostTimer(unsigned intervalMs);
  Native::HostWindow* getHostWindow() const { return m_pHostWindow; }

  // "SetConfigFileProperty|key|value" and "GetConfigFileProperty|key" work
  // on the application's preferences; other requests go to
  // handleOtherAutomationRequest.
  using Window::handleAutomationRequest;
  bool handleAutomationRequest(const String& request, Window* target, Response& response) override;
  virtual bool handleOtherAutomationRequest(const String& request, Window* target, Response& response);
  virtual void onMainWindowHook() {}
  // A console line from test automation; nothing unless a subclass runs it.
  void executeConsoleCommand(const String&) override {}

  Signal<> m_sigMainWindow;
  // Files that the application is asked to open, in one list.
  Signal<const std::vector<String>&> filesOpened;

 private:
  Native::HostWindow* m_pHostWindow;
};

}  // namespace UI
