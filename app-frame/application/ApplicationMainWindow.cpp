#include "app-frame/application/ApplicationMainWindow.h"

#include <vector>

#include "TsBase/Util/ConfigFile.h"
#include "app-frame/application/Application.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/PlatformSupport.h"

namespace UI {

ApplicationMainWindow::ApplicationMainWindow(Canvas* canvas, Native::HostWindow* hostWindow)
    : Window(hostWindow->getFrame(), nullptr, String("%1 Main Window").Arg(canvas->getName())),
      m_pHostWindow(hostWindow) {
  if (Application::instance && Application::instance->getDelegate())
    Application::instance->getDelegate()->setApplicationMainWindow(this);
  TestAutomation::registerApplicationMainWindow(this);
}

ApplicationMainWindow::~ApplicationMainWindow() {
  TestAutomation::unregisterApplicationMainWindow(this);
  if (Application::instance && Application::instance->getDelegate() &&
      Application::instance->getDelegate()->getApplicationMainWindow() == this)
    Application::instance->getDelegate()->setApplicationMainWindow(nullptr);
}

void ApplicationMainWindow::startHostTimer(unsigned intervalMs) {
  m_pHostWindow->restartIdleTimer(static_cast<int>(intervalMs));
  if (Frame* frame = m_pHostWindow->getFrame()) frame->setDrawEnabled(true);
}

bool ApplicationMainWindow::handleAutomationRequest(const String& request, Window* target, Response& response) {
  if (request.IsEmpty()) return false;
  const std::vector<String> parts = request.Split('|');
  Util::ConfigFile* preferences = Application::instance ? Application::instance->getConfigFile() : nullptr;
  if (parts[0] == "SetConfigFileProperty") {
    if (parts.size() < 3 || !preferences) return false;
    preferences->SetString(parts[1], parts[2]);
    return true;
  }
  if (parts[0] == "GetConfigFileProperty") {
    if (parts.size() < 2 || !preferences) return false;
    response.setString(preferences->GetString(parts[1], String()).CStr(), "value");
    return true;
  }
  return handleOtherAutomationRequest(request, target, response);
}

bool ApplicationMainWindow::handleOtherAutomationRequest(const String&, Window*, Response&) { return false; }

}  // namespace UI
