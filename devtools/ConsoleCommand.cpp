#include "devtools/ConsoleCommand.h"

#include <cstdint>
#include <utility>

#include "TsBase/Util/Pasteboard.h"

namespace ConsoleCommand {

Manager::Manager(Delegate& delegate) : delegate_(delegate) { registerBuiltInCommands(); }

Manager::~Manager() = default;

std::vector<String> Manager::splitLine(const String& line) {
  std::vector<String> words;
  std::string word;
  for (char c : line.StdString()) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      if (!word.empty()) words.push_back(String(word));
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(String(word));
  return words;
}

bool Manager::runCommandLine(const String& line) {
  std::vector<String> words = splitLine(line);
  if (words.empty()) return false;
  auto it = commands_.find(words.front());
  if (it == commands_.end()) {
    delegate_.onUnknownCommand(line);
    return false;
  }
  words.erase(words.begin());
  it->second.command(words);
  return true;
}

void Manager::registerCommand(const String& name, const String& help, Command command) {
  commands_[name] = Entry{help, std::move(command)};
}

bool Manager::hasCommand(const String& name) const { return commands_.count(name) != 0; }

String Manager::getHelp(const String& name) const {
  auto it = commands_.find(name);
  return it == commands_.end() ? String() : it->second.help;
}

std::vector<String> Manager::getCommandNames() const {
  std::vector<String> names;
  for (const auto& entry : commands_) names.push_back(entry.first);
  return names;
}

std::map<String, String> Manager::makeBugReport(const String& summary) const {
  std::map<String, String> fields;
  fields[String("os")] = String("linux");
  fields[String("environment")] = delegate_.getVersionText();
  fields[String("summary")] = summary;
  delegate_.fillBugReport(fields);
  return fields;
}

namespace {
String joined(const std::vector<String>& words) {
  std::string text;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i) text += ' ';
    text += words[i].StdString();
  }
  return String(text);
}
}  // namespace

void Manager::registerBuiltInCommands() {
  registerCommand(String("editpalette"), String("Opens the palette editor."),
                  [this](const std::vector<String>&) { delegate_.openPaletteEditor(); });
  registerCommand(String("resourcedir"), String("Reads resources from the given folder first (none: off)."),
                  [this](const std::vector<String>& args) { delegate_.setResourceOverridePath(joined(args)); });
  registerCommand(String("cv"), String("Copies the version text to the clipboard."),
                  [this](const std::vector<String>&) {
                    Util::SetPasteboardData(nullptr, checked_value<unsigned int>(), std::vector<uint8_t>(),
                                            delegate_.getVersionText());
                  });
  registerCommand(String("preset"), String("preset status | preset saveall"), [this](const std::vector<String>& args) {
    if (args.size() != 1) return;
    if (args[0] == String("status")) delegate_.onPresetCommand(0, true);
    if (args[0] == String("saveall")) delegate_.onPresetCommand(1, true);
  });
  registerCommand(String("scriptconsole"), String("Opens the script console."),
                  [this](const std::vector<String>&) { delegate_.showScriptConsole(); });
  registerCommand(String("bug"), String("Puts a bug report with the given summary on the clipboard."),
                  [this](const std::vector<String>& args) {
                    std::string text;
                    for (const auto& field : makeBugReport(joined(args)))
                      text += field.first.StdString() + "=" + field.second.StdString() + "\n";
                    Util::SetPasteboardData(nullptr, checked_value<unsigned int>(), std::vector<uint8_t>(),
                                            String(text));
                  });
}

}  // namespace ConsoleCommand
