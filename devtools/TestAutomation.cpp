#include "devtools/TestAutomation.h"

#include <atomic>

namespace TestAutomation {

namespace {
std::atomic<TestAutomationCore*> activeCore{nullptr};

template <class T>
checked_value<T> valueOf(const std::map<String, boost::any>& values, const String& key) {
  auto it = values.find(key);
  if (it == values.end()) return checked_value<T>();
  if (const T* p = boost::any_cast<T>(&it->second)) return *p;
  return checked_value<T>();
}
}  // namespace

checked_value<unsigned> Response::getUnsigned(const String& key) const { return valueOf<unsigned>(values_, key); }
checked_value<String> Response::getText(const String& key) const { return valueOf<String>(values_, key); }
checked_value<double> Response::getDouble(const String& key) const { return valueOf<double>(values_, key); }
bool Response::isHandled() const { return valueOf<bool>(values_, String("Handled")).value_or(false); }

TestAutomationCore::~TestAutomationCore() {
  TestAutomationCore* self = this;
  activeCore.compare_exchange_strong(self, nullptr);
}

bool TestAutomationCore::sendPluginRequest(const String& request, UI::Window* target, Response& response) {
  const bool handled = pluginWindow_ && pluginWindow_->handleAutomationRequest(request, target, response);
  response.setHandled(handled);
  return handled;
}

bool TestAutomationCore::sendConsoleLine(const String& line) {
  if (!pluginWindow_) return false;
  pluginWindow_->executeConsoleCommand(line);
  return true;
}

void setActiveCore(TestAutomationCore* core) { activeCore.store(core); }
TestAutomationCore* getActiveCore() { return activeCore.load(); }
bool isActive() { return activeCore.load() != nullptr; }

void registerPluginMainWindow(PluginMainWindowTarget* window) {
  if (TestAutomationCore* core = activeCore.load()) core->setPluginMainWindow(window);
}

void unregisterPluginMainWindow(PluginMainWindowTarget* window) {
  TestAutomationCore* core = activeCore.load();
  if (core && window && core->getPluginMainWindow() == window) core->setPluginMainWindow(nullptr);
}

}  // namespace TestAutomation
