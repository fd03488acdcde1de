#pragma once

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Object.h"
#include "TsBase/Util/Path.h"
#include "TsBase/Util/String.h"

namespace UI {
class Frame;
class ParamPanel;
class SimpleTimer;
namespace Native {
class HostWindow;
class NativeView;
struct HostWindowStyle;
}  // namespace Native
}  // namespace UI
namespace Util {
class ConfigFile;
class ResourceManager;
}  // namespace Util
namespace DSP {
class DSPSetBase;
class ParamSetImpl;
}  // namespace DSP

namespace ConsoleCommand {

// The actions of the "preset" command.
enum PresetAction { kPresetStatus = 0, kPresetSaveAll = 1, kPresetVerbose = 2 };

// What the developer console asks of the main window that owns it.
class Delegate {
 public:
  virtual ~Delegate() = default;

  // The frame that shows the main window: its canvas, and its native view as
  // the owner of message boxes and of the pasteboard.
  virtual UI::Frame* getFrame() = 0;
  virtual Util::ConfigFile* getConfigFile() = 0;
  // A line whose first word is no command.
  virtual void handleConsoleCommand(const String& line) = 0;
  virtual void showPaletteEditor() = 0;
  // Unset clears the resource override folder.
  virtual void setResourceDirectory(const checked_value<Util::FolderPath>& folder) = 0;
  // Program, host and platform versions as text.
  virtual String getVersionString() = 0;
  virtual DSP::DSPSetBase* getDSPSet() = 0;
  virtual DSP::ParamSetImpl* getParamSet() = 0;
  // After a command changed parameter values.
  virtual void onParamsChanged() = 0;
  // action: PresetAction.
  virtual void handlePresetCommand(int action, bool flag) = 0;
  virtual void showScriptConsole() {}
  // Adds or replaces query fields of the "bug" report.
  virtual void addBugReportFields(std::map<String, String>& /*fields*/) {}
};

// The developer console: a table of named commands and the dispatcher of one
// typed line. Every handler gets the whole line, its command name included.
// Runs on the UI thread only.
class Manager : public Object {
 public:
  using Handler = std::function<void(const String& line)>;

  // The bug-posting page up to and including the "?" of its query.
  static const char* const kDefaultBugEndpoint;

  // The delegate is not owned and outlives the manager; its frame must exist.
  explicit Manager(Delegate& delegate);
  ~Manager() override;

  // Splits at blanks; a first word in the table runs its handler with the
  // whole line, any other line goes to the delegate's handleConsoleCommand.
  virtual void executeCommand(const String& line);

  // False, storing nothing, for a name with a blank or one already present.
  bool addCommand(const String& name, const String& help, Handler handler);
  bool hasCommand(const String& name) const;
  String getHelp(const String& name) const;
  // In table (byte) order.
  std::vector<String> getCommandNames() const;
  Delegate& getDelegate() const { return *delegate_; }
  // The native view of the delegate's frame; null without one.
  UI::Native::NativeView* getOwnerView() const;

  // Queues one message box for the next turn of the run loop; dropped while
  // another one is queued or on screen.
  void showMessageLater(const String& title, const String& text);
  // The queued box's timer callback.
  void showPendingMessage();
  // How often the manager shows the dropouts the processing-time profilers
  // flagged (the "perf showalerts" boxes), from a timer it owns.
  static const unsigned kDropoutAlertIntervalMs = 500;
  bool hasPendingMessage() const { return !pendingTitle_.IsEmpty() || !pendingText_.IsEmpty() || pendingTimer_; }

  // The bug-posting endpoint the "bug" command opens with its query appended,
  // unless the preferences hold "BugReportURL".
  void setBugEndpoint(const String& endpoint) { bugEndpoint_ = endpoint; }
  const String& getBugEndpoint() const { return bugEndpoint_; }
  // The URL "bug" opens for that line.
  String makeBugURL(const String& line) const;
  // What opens the bug URL; the desktop's opener unless replaced.
  void setURLOpener(std::function<bool(const String& url)> opener) { urlOpener_ = std::move(opener); }

  // "%1: %2\telement\tparameter\n" for each parameter saved with the state,
  // elements and parameters in key order.
  static String makeParamListText(DSP::DSPSetBase& set);
  // Writes every resource of the archive into the folder, in name order;
  // answers the names it refused because they would leave the folder
  // (absolute, or holding ".."). Throws what creating or writing throws.
  static std::vector<String> dumpResources(Util::ResourceManager& resources, const Util::FolderPath& folder);

  // The param panel's host window; null before the first "parampanel".
  UI::Native::HostWindow* getParamPanelHostWindow() const { return paramPanelHost_.get(); }
  UI::ParamPanel* getParamPanel() const { return paramPanel_; }

  // ---- Command handlers ----------------------------------------------------
  void consoleCommandHelp(const String& line);
  void consoleCommandCrash(const String& line);
  void consoleCommandAbort(const String& line);
  void consoleCommandCopyVersion(const String& line);
  void consoleCommandDumpParams(const String& line);
  void consoleCommandParamPanel(const String& line);
  void consoleCommandHotDraw(const String& line);
  void consoleCommandPreset(const String& line);
  void consoleCommandEnableDesign(const String& line);
  void consoleCommandDisableDesign(const String& line);
  void consoleCommandPreventDesign(const String& line);
  void consoleCommandPreventDesignOff(const String& line);
  void consoleCommandDesignAid(const String& line);
  void consoleCommandResourceDir(const String& line);
  void consoleCommandBug(const String& line);

  // ---- Parameter commands ("scramble", "default", "comptodefault",
  // "comptoseed", "snapshot"), defined in ConsoleParamCommands.cpp ----------
  void consoleCommandParam(const String& line);
  // ---- end of parameter commands -------------------------------------------

 private:
  void setDesignPreference(const char* key, bool value);

  Delegate* delegate_;
  std::map<String, std::pair<String, Handler>> commands_;
  String bugEndpoint_;
  std::function<bool(const String&)> urlOpener_;
  std::unique_ptr<UI::Native::HostWindow> paramPanelHost_;
  std::unique_ptr<UI::Native::HostWindowStyle> paramPanelStyle_;
  UI::ParamPanel* paramPanel_ = nullptr;
  std::unique_ptr<UI::SimpleTimer> pendingTimer_;
  std::unique_ptr<UI::SimpleTimer> dropoutAlertTimer_;
  String pendingTitle_;
  String pendingText_;
};

}  // namespace ConsoleCommand
