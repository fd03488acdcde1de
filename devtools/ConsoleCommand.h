#pragma once

#include <functional>
#include <map>
#include <vector>

#include "TsBase/Util/String.h"

namespace UI {
class Frame;
}
namespace Util {
class ConfigFile;
}
namespace DSP {
class AutoDSPSet;
class ParamSetImpl;
}  // namespace DSP

namespace ConsoleCommand {

// What the developer console asks of the window that owns it.
class Delegate {
 public:
  virtual ~Delegate() = default;

  // The frame for the clipboard and message boxes.
  virtual UI::Frame* getFrame() = 0;
  virtual Util::ConfigFile* getConfigFile() = 0;
  // A line whose first word is no command.
  virtual void onUnknownCommand(const String& line) = 0;
  virtual void openPaletteEditor() = 0;
  virtual void setResourceOverridePath(const String& path) = 0;
  virtual String getVersionText() = 0;
  virtual DSP::AutoDSPSet* getDSPSet() = 0;
  virtual DSP::ParamSetImpl* getParamSet() = 0;
  // After a command changed parameters.
  virtual void onParamsChanged() = 0;
  // "preset status" gives (0, true), "preset saveall" (1, true).
  virtual void onPresetCommand(unsigned operation, bool flag) = 0;
  virtual void showScriptConsole() {}
  virtual void fillBugReport(std::map<String, String>& /*fields*/) {}
};

// The developer console's command registry. A line is split at blanks; its
// first word names the command, which gets the other words. A line whose
// first word is no command goes whole to the delegate.
class Manager {
 public:
  using Command = std::function<void(const std::vector<String>& args)>;

  // The delegate is not owned and outlives the manager.
  explicit Manager(Delegate& delegate);
  ~Manager();
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  // False for a line without words and for an unknown command.
  bool runCommandLine(const String& line);
  // Replaces a command of that name.
  void registerCommand(const String& name, const String& help, Command command);
  bool hasCommand(const String& name) const;
  String getHelp(const String& name) const;
  std::vector<String> getCommandNames() const;
  Delegate& getDelegate() const { return delegate_; }

  // The fields of the "bug" command's report for the text after the word.
  std::map<String, String> makeBugReport(const String& summary) const;

  static std::vector<String> splitLine(const String& line);

 private:
  struct Entry {
    String help;
    Command command;
  };
  void registerBuiltInCommands();

  Delegate& delegate_;
  std::map<String, Entry> commands_;
};

}  // namespace ConsoleCommand
