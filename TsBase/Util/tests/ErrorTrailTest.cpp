#include <gtest/gtest.h>

#include "TsBase/Util/ErrorTrail.h"

TEST(ErrorTrail, Describes) {
  struct Case {
    const char* name;
    std::vector<const char*> steps;
    bool fail;
    const char* text;
    int kind;
    const char* expected;
  };
  const Case cases[] = {
      {"Reader", {"open", "header"}, true, "Invalid file", 3, "Reader:open:header:Invalid file:0x3"},
      {"", {"open"}, false, "", 0, "open"},
      {"", {}, true, "Bad", 0, "Bad"},
      {"", {"a", "b"}, true, "Bad", 0, "a:b:Bad"},
      {"Name", {}, false, "", 0, "Name"},
      {"Name", {}, true, "Bad", 255, "Name:Bad:0xFF"},
      {"Name", {}, true, "Bad", -1, "Name:Bad:0xFFFFFFFF"},
      {"50%1", {"%2"}, true, "at %1", 1, "50%1:%2:at %1:0x1"},
  };
  for (const Case& c : cases) {
    ErrorTrail t{String(c.name)};
    for (const char* s : c.steps) t.push(String(s));
    if (c.fail) t.fail(String(c.text), c.kind, 9);
    EXPECT_EQ(t.describe(), String(c.expected)) << c.expected;
  }
}

TEST(ErrorTrail, FirstFailureFreezesTheTrail) {
  ErrorTrail t{String("Reader")};
  t.push(String("open"));
  t.push(String("header"));
  t.pop(String("open"));  // not the last step: nothing happens
  t.pop(String("header"));
  t.push(String("body"));
  t.fail(String("Invalid file"), 3, 7);
  t.fail(String("Other"), 4, 8);
  t.pop(String("body"));
  t.push(String("late"));
  EXPECT_TRUE(t.failed());
  EXPECT_EQ(t.kind(), checked_value<int>(3));
  EXPECT_EQ(t.detail(), 7);
  EXPECT_EQ(t.describe(), String("Reader:open:body:Invalid file:0x3"));
}
