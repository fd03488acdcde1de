/*
 * Feeds argument lists to the command line parser and checks the values, the supplied flags and
 * the printed text. A switch becomes known to the parser just by being constructed with its
 * address; Parse then writes the results into those same switch objects. Errors and usage go to
 * standard output, so most tests run through the capturing helper.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TsBase/Util/CommandLine.h"

using namespace Util;

namespace {

std::vector<String> Args(std::initializer_list<const char*> list) {
  // The parser passes over the first element, the program's own path, so each list needs one.
  std::vector<String> v = {String("/usr/bin/tavro")};
  for (const char* s : list) v.push_back(String(s));
  return v;
}

// Parses and returns what went to standard output.
std::string ParseCaptured(CommandLine& parser, const std::vector<String>& args, bool& ok) {
  // From here to the matching Get call nothing may return early, as only one capture can be open
  // at a time.
  testing::internal::CaptureStdout();
  ok = parser.Parse(static_cast<int>(args.size()), args);
  return testing::internal::GetCapturedStdout();
}

struct AppSwitches {
  // Must stay the first member: members are built in order of declaration, and each switch below
  // takes the parser's address as it is built.
  CommandLine parser{String("tavro"), String("Tavro")};
  // The number after the description sets how the switch is treated: 0 is optional, 1 must be
  // supplied, 2 is left out of the usage text. The last argument is the default value, which a
  // bool switch does without.
  CommandArgString project{&parser, String("project"), String("p"), String(), String("The path to a project file to open"),
                           2, String()};
  CommandArgBool play{&parser, String("play"), String("y"), String(), String("Start playing"), 0};
  CommandArgInt gain{&parser, String("gain"), String(), String("dB"), String("Gain"), 0, 0};
  CommandArgUInt count{&parser, String("count"), String(), String("n"), String("Count"), 0, 1};
  CommandArgFloat level{&parser, String("level"), String(), String("x"), String("Level"), 0, 1.0f};
  CommandArgChar mode{&parser, String("mode"), String("m"), String("c"), String("Mode"), 0, 'a'};
};

}  // namespace

TEST(CommandLine, TakesSwitchesAndTheirValues) {
  AppSwitches s;
  bool ok = false;
  const std::string out =
      ParseCaptured(s.parser, Args({"-p", "a.tvn", "-y", "-gain", "-12", "-count", "7", "-level", "0.5", "-m", "z"}), ok);
  EXPECT_TRUE(ok) << out;
  EXPECT_EQ(out, "");
  EXPECT_TRUE(s.project.supplied);
  EXPECT_EQ(s.project.value, String("a.tvn"));
  EXPECT_TRUE(s.play.supplied);
  // The token after a switch that takes a value is its value even when it starts with a dash.
  EXPECT_EQ(s.gain.value, -12);
  EXPECT_EQ(s.count.value, 7u);
  EXPECT_EQ(s.level.value, 0.5f);
  EXPECT_EQ(s.mode.value, 'z');
}

TEST(CommandLine, OnlyTheProgramPathLeavesEverythingUnsupplied) {
  AppSwitches s;
  bool ok = false;
  ParseCaptured(s.parser, Args({}), ok);
  EXPECT_TRUE(ok);
  EXPECT_FALSE(s.project.supplied);
  EXPECT_FALSE(s.play.supplied);
  // A switch that was not given keeps its default.
  EXPECT_EQ(s.count.value, 1u);
  // A switch given twice: the later value wins.
  AppSwitches t;
  ParseCaptured(t.parser, Args({"-project", "a", "-p", "b"}), ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(t.project.value, String("b"));
}

TEST(CommandLine, Failures) {
  struct Case {
    std::vector<String> args;
    std::string output;  // the start of what is printed
    bool usage;
  };
  // Names are case-sensitive and take a single dash. Errors about a value use the long name even
  // when the short one was typed, and come without the usage text. The last row is one character
  // to a reader but two bytes in UTF-8, so it is refused.
  const Case cases[] = {
      {Args({"--project", "a"}), "error: unrecognized argument --project\n\n", true},
      {Args({"-P"}), "error: unrecognized argument -P\n\n", true},
      {Args({"a.tvn"}), "error: unrecognized argument a.tvn\n\n", true},
      {Args({"-p"}), "error: didn't find argument for project\n", false},
      {Args({"-gain", "x"}), "error: invalid signed integer value \"x\"\n", false},
      {Args({"-count", "-12"}), "error: invalid unsigned integer value \"-12\"\n", false},
      {Args({"-level", "loud"}), "error: invalid float value \"loud\"\n", false},
      {Args({"-m", "ab"}), "error: invalid argument \"ab\", should be a single character\n", false},
      {Args({"-m", "\xC3\xA9"}), "error: invalid argument \"\xC3\xA9\", should be a single character\n", false},
  };
  for (const Case& c : cases) {
    // New switches for each case, so no value or supplied flag carries over.
    AppSwitches s;
    bool ok = true;
    const std::string out = ParseCaptured(s.parser, c.args, ok);
    EXPECT_FALSE(ok) << c.output;
    // Only the start is compared, because the usage text may follow; the next check tells whether
    // it did.
    EXPECT_EQ(out.substr(0, c.output.size()), c.output);
    EXPECT_EQ(out.find("where:") != std::string::npos, c.usage) << out;
  }
}

TEST(CommandLine, NamesMustBeUnique) {
  {
    CommandLine parser(String("t"), String("T"));
    CommandArgBool a(&parser, String("x"), String(), String(), String(), 0);
    CommandArgBool b(&parser, String("x"), String(), String(), String(), 0);
    bool ok = true;
    // The clash is reported by Parse rather than on construction, and even when no switch is
    // given.
    EXPECT_EQ(ParseCaptured(parser, Args({}), ok), "Keyword x is not unique\n");
    EXPECT_FALSE(ok);
  }
  {
    CommandLine parser(String("t"), String("T"));
    CommandArgBool a(&parser, String("x"), String(), String(), String(), 0);
    // The short name of this switch clashes with the long name of the other.
    CommandArgBool b(&parser, String("y"), String("x"), String(), String(), 0);
    bool ok = true;
    EXPECT_EQ(ParseCaptured(parser, Args({"-y"}), ok), "Optional keyword x is not unique\n");
    EXPECT_FALSE(ok);
    // Names are checked before any argument is read, so -y was not taken.
    EXPECT_FALSE(b.supplied);
  }
}

TEST(CommandLine, RequiredSwitchAndUsageText) {
  CommandLine parser(String("tavro"), String("Tavro"));
  CommandArgString file(&parser, String("file"), String("f"), String("path"), String("The file"), 1, String());
  CommandArgBool play(&parser, String("play"), String(), String(), String("Play"), 0);
  CommandArgBool secret(&parser, String("secret"), String(), String(), String("Hidden"), 2);
  bool ok = true;
  // The missing switch is noticed only after the arguments given have been taken, which is why the
  // hidden one still counts as supplied.
  const std::string out = ParseCaptured(parser, Args({"-secret"}), ok);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(secret.supplied);  // hidden switches are still parsed
  // The parser's first string heads the text and its second starts the usage line. A required
  // switch stands bare, an optional one in brackets, and the descriptions are padded to one
  // column.
  const std::string expected =
      "error: the switch -file must be supplied\n\n"
      "tavro\n\n\n"
      "Tavro -file path [-play]\n"
      "where:\n"
      "    -file -f   The file\n"
      "    -play      Play\n"
      "\n";
  EXPECT_EQ(out, expected);
}

TEST(CommandLine, ArgvForm) {
  AppSwitches s;
  char a0[] = "tavro", a1[] = "-y";
  // No null pointer ends this array, so the count passed to Parse is its only bound.
  char* argv[] = {a0, a1};
  EXPECT_TRUE(s.parser.Parse(2, argv));
  EXPECT_TRUE(s.play.supplied);
}
