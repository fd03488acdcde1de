#include "TsBase/Util/CommandLine.h"

#include <algorithm>
#include <iostream>
#include <set>
#include <string>

namespace Util {

namespace {
std::ostream& operator<<(std::ostream& out, const String& s) { return out.write(s.CStr(), s.Length()); }

void InvalidValue(const char* what, const String& text) {
  std::cout << "error: invalid " << what << " value \"" << text << "\"\n";
}
}  // namespace

CommandLine::CommandLine(const String& title, const String& syntaxName) : title_(title), syntaxName_(syntaxName) {}

bool CommandLine::Parse(int count, const std::vector<String>& args) {
  std::set<std::string> names;
  for (CommandArg* a : args_) {
    if (!names.insert(a->keyword.StdString()).second) {
      std::cout << String("Keyword %1 is not unique").Arg(a->keyword) << "\n";
      return false;
    }
    if (!a->optionalKeyword.IsEmpty() && names.count(a->optionalKeyword.StdString())) {
      std::cout << String("Optional keyword %1 is not unique").Arg(a->optionalKeyword) << "\n";
      return false;
    }
    names.insert(a->optionalKeyword.StdString());
  }

  const unsigned n = static_cast<unsigned>(std::max(0, std::min(count, static_cast<int>(args.size()))));
  for (unsigned i = 1; i < n; ++i) {
    const String& s = args[i];
    CommandArg* match = nullptr;
    for (CommandArg* a : args_) {
      if (String("-") + a->keyword == s || (!a->optionalKeyword.IsEmpty() && String("-") + a->optionalKeyword == s)) {
        match = a;
        break;
      }
    }
    if (!match) {
      std::cout << "error: unrecognized argument " << s << "\n\n";
      PrintUsage();
      return false;
    }
    match->supplied = true;
    if (!match->Consume(i, n, args)) return false;
  }

  for (CommandArg* a : args_) {
    if ((a->flags & CommandArg::Required) && !a->supplied) {
      std::cout << "error: the switch -" << a->keyword << " must be supplied\n\n";
      PrintUsage();
      return false;
    }
  }
  return true;
}

bool CommandLine::Parse(int argc, char** argv) {
  std::vector<String> args;
  for (int i = 0; i < argc; ++i) args.push_back(String(argv[i]));
  return Parse(argc, args);
}

void CommandLine::PrintUsage() {
  std::cout << title_ << "\n\n\n";
  std::cout << syntaxName_;
  size_t widest = 0;
  for (const CommandArg* a : args_) {
    if (a->flags & CommandArg::Hidden) continue;
    const bool required = (a->flags & CommandArg::Required) != 0;
    std::cout << " " << (required ? "" : "[") << "-" << a->keyword;
    if (!a->valueName.IsEmpty()) std::cout << " " << a->valueName;
    std::cout << (required ? "" : "]");
    widest = std::max<size_t>(widest, a->keyword.Length() + a->optionalKeyword.Length());
  }
  std::cout << "\n";
  std::cout << "where:\n";
  const size_t width = 10 + widest;
  for (const CommandArg* a : args_) {
    if (a->flags & CommandArg::Hidden) continue;
    std::string field = "    -" + a->keyword.StdString();
    if (!a->optionalKeyword.IsEmpty()) field += " -" + a->optionalKeyword.StdString();
    if (field.size() < width) field.append(width - field.size(), ' ');
    std::cout << field << a->description << "\n";
  }
  std::cout << "\n";
  std::cout.flush();
}

CommandArg::CommandArg(CommandLine* parser, const String& keyword_, const String& optionalKeyword_,
                       const String& valueName_, const String& description_, int flags_)
    : keyword(keyword_),
      optionalKeyword(optionalKeyword_),
      valueName(valueName_),
      description(description_),
      flags(flags_) {
  if (parser) parser->Add(this);
}

bool CommandArg::NextValue(unsigned& index, unsigned count) const {
  ++index;
  if (index >= count) {
    std::cout << "error: didn't find argument for " << keyword << "\n";
    return false;
  }
  return true;
}

bool CommandArgInt::Consume(unsigned& index, unsigned count, const std::vector<String>& args) {
  if (!NextValue(index, count)) return false;
  const checked_value<int> v = args[index].ToInt(10);
  if (!v.valid()) {
    InvalidValue("signed integer", args[index]);
    return false;
  }
  value = v.get();
  return true;
}

bool CommandArgUInt::Consume(unsigned& index, unsigned count, const std::vector<String>& args) {
  if (!NextValue(index, count)) return false;
  const String& text = args[index];
  const checked_value<unsigned> v = text.ToUInt(10);
  if (!v.valid() || text.Trimmed().StartsWith('-')) {
    InvalidValue("unsigned integer", text);
    return false;
  }
  value = v.get();
  return true;
}

bool CommandArgFloat::Consume(unsigned& index, unsigned count, const std::vector<String>& args) {
  if (!NextValue(index, count)) return false;
  const checked_value<float> v = args[index].ParseFloat();
  if (!v.valid()) {
    InvalidValue("float", args[index]);
    return false;
  }
  value = v.get();
  return true;
}

bool CommandArgBool::Consume(unsigned&, unsigned, const std::vector<String>&) { return true; }

bool CommandArgString::Consume(unsigned& index, unsigned count, const std::vector<String>& args) {
  if (!NextValue(index, count)) return false;
  value = args[index];
  return true;
}

bool CommandArgChar::Consume(unsigned& index, unsigned count, const std::vector<String>& args) {
  if (!NextValue(index, count)) return false;
  const String& text = args[index];
  if (text.Length() != 1) {
    std::cout << "error: invalid argument \"" << text << "\", should be a single character\n";
    return false;
  }
  value = text[0];
  return true;
}

}  // namespace Util
