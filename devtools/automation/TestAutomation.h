#pragma once

// The test-automation responder: its state, the server it loads on request,
// the registrations of the canvas and the main windows, and the event
// reports. Every hook returns at once unless the responder runs, so the UI
// code calls them unconditionally. Everything runs on the UI thread.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TsBase/Util/String.h"
#include "devtools/automation/RPCServer.h"

namespace UI {
class Canvas;
class Window;
}  // namespace UI

namespace TestAutomation {

// The environment variable that opts in: the path of the server library.
// Unset or empty, the responder never starts.
constexpr const char* kLibraryVariable = "TAVRO_TEST_AUTOMATION_LIBRARY";

// A response kept in memory, for requests that do not come through a server
// (a host's automation message, tests). Keys may repeat; the getters answer
// the last value set under a key.
class Response final : public RPCResponse {
 public:
  enum class Kind { Bool, Int, UInt, Float, String };
  struct Value {
    Kind kind = Kind::String;
    bool b = false;
    int i = 0;
    unsigned u = 0;
    float f = 0;
    std::string s;
    // The value as text: 1/0, decimal numbers, %.9g for floats.
    std::string text() const;
  };

  void setBool(bool value, const char* key) override;
  void setInt(int value, const char* key) override;
  void setUInt(unsigned value, const char* key) override;
  void setFloat(const char* key, float value) override;
  void setString(const char* value, const char* key) override;
  void setError(const char* message) override;
  bool hasError() override { return hasError_; }

  const Value* find(const std::string& key, Kind kind) const;
  bool has(const std::string& key) const;
  // Defaults when the key holds no value of that kind.
  bool getBool(const std::string& key, bool fallback = false) const;
  int getInt(const std::string& key, int fallback = 0) const;
  unsigned getUInt(const std::string& key, unsigned fallback = 0) const;
  float getFloat(const std::string& key, float fallback = 0) const;
  std::string getString(const std::string& key, const std::string& fallback = std::string()) const;
  std::vector<std::string> getStrings(const std::string& key) const;
  const std::string& getError() const { return error_; }
  const std::vector<std::pair<std::string, Value>>& getValues() const { return values_; }

 private:
  void add(const char* key, Value value);
  std::vector<std::pair<std::string, Value>> values_;
  std::string error_;
  bool hasError_ = false;
};

// A request kept in memory: texts and flags by key.
class Request final : public RPCRequest {
 public:
  Request& set(const std::string& key, const std::string& text);
  Request& set(const std::string& key, bool flag);
  bool getBool(const char* key) override;
  const char* getString(const char* key) override;

 private:
  std::vector<std::pair<std::string, std::string>> texts_;
  std::vector<std::pair<std::string, bool>> flags_;
};

// What the responder asks of a plug-in's or the application's main window
// (both live above the request table).
class MainWindowTarget {
 public:
  // True when the window knew the request.
  virtual bool handleAutomationRequest(const String& request, UI::Window* target, RPCResponse& response) = 0;
  virtual void executeConsoleCommand(const String& line) = 0;

 protected:
  ~MainWindowTarget() = default;
};
using PluginMainWindowTarget = MainWindowTarget;
using ApplicationMainWindowTarget = MainWindowTarget;

// The responder instance; its existence is the running state. Its widget
// queries and request handlers are defined by the request table's library
// (devtools), which installs them with setRequestTable.
class TestAutomationCore {
 public:
  bool startServer(const String& applicationName);

  static UI::Window* findWidget(const String& path, UI::Canvas* canvas, RPCResponse& response);
  static void addWidgetClassInfo(UI::Window* window, RPCResponse& response);
  static bool forwardAutomationRequest(const String& request, UI::Window* window, RPCResponse& response);
  static void getWidgetInfo(RPCRequest* request, void* unused, RPCResponse* response);
  static void dualListBoxEnsureVis(RPCRequest* request, void* unused, RPCResponse* response);
  static void fileExplorerViewEnsureVis(RPCRequest* request, void* unused, RPCResponse* response);
};

// Services from above: the request table registered with each new server,
// and the information box.
struct Method {
  const char* name;
  RPCHandler handler;
};
void setRequestTable(std::vector<Method> table);
const std::vector<Method>& getRequestTable();
using MessageFunction = void (*)(const String& title, const String& text);
void setMessageFunction(MessageFunction show);

// ---- Lifecycle -------------------------------------------------------------------------------

// Starts the responder when the opt-in names a loadable library; false when
// it does not run afterwards.
bool start(const String& applicationName);
void poll();
void stop();
// What the end of the process does: stops, destroys the server and unloads
// its library.
void releaseServer();
bool isRunning();
// The port the server listens on; 0 when none.
unsigned getServerPort();
// Counts of refusals, so that a test sees a safety net act.
unsigned getRefusedLibraryCount();

// ---- Registrations (kept only while running; cleared only by their owner) ---------------------

void registerCanvas(UI::Canvas* canvas);
void unregisterCanvas(const UI::Canvas* canvas);
UI::Canvas* getCanvas();
void registerApplicationMainWindow(ApplicationMainWindowTarget* window);
void unregisterApplicationMainWindow(const ApplicationMainWindowTarget* window);
ApplicationMainWindowTarget* getApplicationMainWindow();
void registerMainPluginWindow(PluginMainWindowTarget* window);
void unregisterMainPluginWindow(const PluginMainWindowTarget* window);
PluginMainWindowTarget* getMainPluginWindow();

// ---- Event reports ---------------------------------------------------------------------------

// Types 0 (press) and 1 (release); only handled events are reported.
void reportKeyEvent(unsigned type, unsigned key, int character, unsigned modifiers, bool handled);
// Types 0 to 7; (x, y) in frame coordinates, origin the frame's screen origin.
void reportMouseEvent(unsigned type, int x, int y, unsigned flags, bool handled, int originX, int originY);
void reportDialogState(const String& caption, const String& state);
void reportEvent(const String& kind, const String& text, unsigned value);
void reportHostWindow(const String& action, const String& title, const String& name);
void reportText(const String& text, unsigned value);
// For a top-level window, or a child named "Preset Popup".
void reportPopupTitle(const String& context, const String& windowName, bool isTopLevel);

// A modal box or panel while it is open.
class ScopedDialogReport {
 public:
  ScopedDialogReport(const String& title, const String& text);
  ~ScopedDialogReport();
  ScopedDialogReport(const ScopedDialogReport&) = delete;
  ScopedDialogReport& operator=(const ScopedDialogReport&) = delete;

 private:
  String dismissed_;
};

// One menu command dispatch.
class ScopedMenuReport {
 public:
  ScopedMenuReport(const String& kind, const String& startWord, const String& resultWord, unsigned commandId);
  ~ScopedMenuReport();
  ScopedMenuReport(const ScopedMenuReport&) = delete;
  ScopedMenuReport& operator=(const ScopedMenuReport&) = delete;
  void setResultWord(const String& word) { result_ = word; }

 private:
  String kind_;
  String result_;
  unsigned commandId_;
};

}  // namespace TestAutomation
