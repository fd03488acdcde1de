#pragma once

#include <cstdint>
#include <map>

#include <boost/any.hpp>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"

namespace UI {
class Window;
}

namespace TestAutomation {

// The answer to one automation request: typed values by key, and whether a
// window handled the request ("Handled", set by the core).
class Response {
 public:
  void setUnsigned(const String& key, unsigned value) { values_[key] = value; }
  void setText(const String& key, const String& value) { values_[key] = value; }
  void setDouble(const String& key, double value) { values_[key] = value; }
  void setHandled(bool handled) { values_[String("Handled")] = handled; }

  bool has(const String& key) const { return values_.count(key) != 0; }
  // Unset when the key holds no value of that type.
  checked_value<unsigned> getUnsigned(const String& key) const;
  checked_value<String> getText(const String& key) const;
  checked_value<double> getDouble(const String& key) const;
  bool isHandled() const;
  const std::map<String, boost::any>& getValues() const { return values_; }

 private:
  std::map<String, boost::any> values_;
};

// What the core asks of a plug-in's main window.
class PluginMainWindowTarget {
 public:
  virtual bool handleAutomationRequest(const String& request, UI::Window* target, Response& response) = 0;
  virtual void executeConsoleCommand(const String& line) = 0;

 protected:
  ~PluginMainWindowTarget() = default;
};

// The test-automation core: while one is active, plug-in main windows
// register with it and it sends them requests and console lines.
class TestAutomationCore {
 public:
  TestAutomationCore() = default;
  // Deactivates itself when it is the active core.
  ~TestAutomationCore();
  TestAutomationCore(const TestAutomationCore&) = delete;
  TestAutomationCore& operator=(const TestAutomationCore&) = delete;

  void setName(const String& name) { name_ = name; }
  const String& getName() const { return name_; }
  void setPluginMainWindow(PluginMainWindowTarget* window) { pluginWindow_ = window; }
  PluginMainWindowTarget* getPluginMainWindow() const { return pluginWindow_; }

  // Hands the request to the registered window and sets "Handled" from its
  // answer; false (and "Handled" false) without a window.
  bool sendPluginRequest(const String& request, UI::Window* target, Response& response);
  // False without a window.
  bool sendConsoleLine(const String& line);

 private:
  String name_;
  PluginMainWindowTarget* pluginWindow_ = nullptr;
};

// The active core, or none (test automation is then inactive).
void setActiveCore(TestAutomationCore* core);
TestAutomationCore* getActiveCore();
bool isActive();

// Hands the window (none unregisters) to the active core; nothing while
// test automation is inactive.
void registerPluginMainWindow(PluginMainWindowTarget* window);
// Unregisters the window when it is the one registered (a closing editor
// calls it so that no other editor's registration is dropped).
void unregisterPluginMainWindow(PluginMainWindowTarget* window);

}  // namespace TestAutomation

namespace TestAutomation {

// Answers a host's automation request (kHostMessageAutomationRequest with a
// HostAutomationBlock of that size) through the window; false for any other
// message. The reply lists every value of the response, sorted by key.
bool answerHostMessage(PluginMainWindowTarget& window, uint32_t code, uint32_t size, void* data);

}  // namespace TestAutomation
