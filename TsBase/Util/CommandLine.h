#pragma once

#include <vector>

#include "TsBase/Util/String.h"

namespace Util {

class CommandArg;

// Parser of switches of the form "-keyword value". Switches register
// themselves when made; the parser does not own them. Errors and the usage
// text go to standard output.
class CommandLine {
 public:
  CommandLine(const String& title, const String& syntaxName);

  // Parses args[1] .. args[count - 1]; true when every argument was taken and
  // every required switch was supplied.
  bool Parse(int count, const std::vector<String>& args);
  bool Parse(int argc, char** argv);
  void PrintUsage();

  void Add(CommandArg* arg) { args_.push_back(arg); }

 private:
  String title_;
  String syntaxName_;
  std::vector<CommandArg*> args_;
};

// One switch. Flags: 1 required, 2 hidden from the usage text.
class CommandArg {
 public:
  enum Flags { Required = 1, Hidden = 2 };

  CommandArg(CommandLine* parser, const String& keyword, const String& optionalKeyword, const String& valueName,
             const String& description, int flags);
  virtual ~CommandArg() = default;
  CommandArg(const CommandArg&) = delete;
  CommandArg& operator=(const CommandArg&) = delete;

  // Called with `index` at the switch; takes what the switch needs from the
  // following arguments, leaves `index` at the last one used, and returns
  // false after printing an error.
  virtual bool Consume(unsigned& index, unsigned count, const std::vector<String>& args) = 0;

  String keyword;
  String optionalKeyword;
  String valueName;
  String description;
  int flags;
  bool supplied = false;

 protected:
  // Moves to the value argument; false (with the error printed) when there is none.
  bool NextValue(unsigned& index, unsigned count) const;
};

class CommandArgInt : public CommandArg {
 public:
  CommandArgInt(CommandLine* parser, const String& keyword, const String& optionalKeyword, const String& valueName,
                const String& description, int flags, int def)
      : CommandArg(parser, keyword, optionalKeyword, valueName, description, flags), value(def) {}
  bool Consume(unsigned& index, unsigned count, const std::vector<String>& args) override;
  int value;
};

class CommandArgUInt : public CommandArg {
 public:
  CommandArgUInt(CommandLine* parser, const String& keyword, const String& optionalKeyword, const String& valueName,
                 const String& description, int flags, unsigned int def)
      : CommandArg(parser, keyword, optionalKeyword, valueName, description, flags), value(def) {}
  bool Consume(unsigned& index, unsigned count, const std::vector<String>& args) override;
  unsigned int value;
};

class CommandArgFloat : public CommandArg {
 public:
  CommandArgFloat(CommandLine* parser, const String& keyword, const String& optionalKeyword, const String& valueName,
                  const String& description, int flags, float def)
      : CommandArg(parser, keyword, optionalKeyword, valueName, description, flags), value(def) {}
  bool Consume(unsigned& index, unsigned count, const std::vector<String>& args) override;
  float value;
};

// Takes no argument: being supplied is its value.
class CommandArgBool : public CommandArg {
 public:
  using CommandArg::CommandArg;
  bool Consume(unsigned& index, unsigned count, const std::vector<String>& args) override;
};

class CommandArgString : public CommandArg {
 public:
  CommandArgString(CommandLine* parser, const String& keyword, const String& optionalKeyword,
                   const String& valueName, const String& description, int flags, const String& def)
      : CommandArg(parser, keyword, optionalKeyword, valueName, description, flags), value(def) {}
  bool Consume(unsigned& index, unsigned count, const std::vector<String>& args) override;
  String value;
};

// Takes an argument of exactly one byte.
class CommandArgChar : public CommandArg {
 public:
  CommandArgChar(CommandLine* parser, const String& keyword, const String& optionalKeyword, const String& valueName,
                 const String& description, int flags, char def)
      : CommandArg(parser, keyword, optionalKeyword, valueName, description, flags), value(def) {}
  bool Consume(unsigned& index, unsigned count, const std::vector<String>& args) override;
  char value;
};

}  // namespace Util
