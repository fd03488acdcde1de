#pragma once

#include <vector>

#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "ui/core/Window.h"

namespace UI {

class Canvas;
namespace Native {
class HostWindow;
}

// The base of the application's main window: the root window of the main
// host window's frame, known to the application delegate, answering the
// test-automation requests on the application's preferences.
class ApplicationMainWindow : public Window {
 public:
  // What a request answers, by key.
  class Response {
   public:
    virtual ~Response() = default;
    virtual void setString(const String& key, const String& value) = 0;
  };

  ApplicationMainWindow(Canvas* canvas, Native::HostWindow* hostWindow);
  ~ApplicationMainWindow() override;

  // Starts the host window's periodic timer and switches drawing on.
  void startHostTimer(unsigned intervalMs);
  Native::HostWindow* getHostWindow() const { return m_pHostWindow; }

  // "SetConfigFileProperty|key|value" and "GetConfigFileProperty|key" work
  // on the application's preferences; other requests go to
  // handleOtherAutomationRequest.
  using Window::handleAutomationRequest;
  bool handleAutomationRequest(const String& request, Window* target, Response& response);
  virtual bool handleOtherAutomationRequest(const String& request, Window* target, Response& response);
  virtual void onMainWindowHook() {}

  Signal<> m_sigMainWindow;
  // Files that the application is asked to open, in one list.
  Signal<const std::vector<String>&> filesOpened;

 private:
  Native::HostWindow* m_pHostWindow;
};

}  // namespace UI
