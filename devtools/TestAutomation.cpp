#include "devtools/TestAutomation.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "devtools/AutomationWire.h"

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

namespace TestAutomation {

namespace {
std::string textOf(const boost::any& value) {
  if (const unsigned* u = boost::any_cast<unsigned>(&value)) return std::to_string(*u);
  if (const bool* b = boost::any_cast<bool>(&value)) return *b ? "1" : "0";
  if (const double* d = boost::any_cast<double>(&value)) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", *d);
    return text;
  }
  if (const String* s = boost::any_cast<String>(&value)) return s->StdString();
  return std::string();
}
}  // namespace

bool answerHostMessage(PluginMainWindowTarget& window, uint32_t code, uint32_t size, void* data) {
  if (code != kHostMessageAutomationRequest || size != sizeof(HostAutomationBlock) || !data) return false;
  auto* block = static_cast<HostAutomationBlock*>(data);
  if (!block->request) return false;
  Response response;
  const bool handled = window.handleAutomationRequest(String(block->request), nullptr, response);
  response.setHandled(handled);
  block->handled = handled ? 1 : 0;
  if (block->reply && block->replySize > 0) {
    std::string text = "Handled=" + std::string(handled ? "1" : "0") + "\n";
    for (const auto& entry : response.getValues())
      if (entry.first != String("Handled")) text += entry.first.StdString() + "=" + textOf(entry.second) + "\n";
    const size_t n = std::min<size_t>(text.size(), block->replySize - 1);
    std::memcpy(block->reply, text.data(), n);
    block->reply[n] = 0;
  }
  return true;
}

}  // namespace TestAutomation
