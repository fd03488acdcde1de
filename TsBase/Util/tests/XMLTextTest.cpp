#include "TsBase/Util/XMLText.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <string>

#include "ScratchFolder.h"

namespace {

using Util::XMLText::Result;

TEST(XMLText, OnlyWellFormedBytesGetAPaddedCopy) {
  struct Case {
    std::string bytes;
    Result result;
    const char* error;  // prefix
  };
  const Case cases[] = {
      {"<?xml version=\"1.0\"?><a b=\"1\">x</a>", Result::Ok, ""},
      {"<a b=1/>", Result::NotWellFormed, "Error parsing XML: "},  // TinyXML alone takes it
      {"<a><b></a>", Result::NotWellFormed, "Error parsing XML: "},
      {std::string("<a>\0</a>", 8), Result::NotWellFormed, "Error parsing XML: "},
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><a\xF0", Result::NotWellFormed, "Error parsing XML: "},
      {"", Result::Empty, "Error document empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    std::string padded = "stale";
    String error;
    EXPECT_EQ(Util::XMLText::Check(c.bytes.data(), c.bytes.size(), padded, &error), c.result);
    if (c.result == Result::Ok) {
      ASSERT_EQ(padded.size(), c.bytes.size() + Util::XMLText::kPadding);
      EXPECT_EQ(padded.compare(0, c.bytes.size(), c.bytes), 0);
      EXPECT_EQ(padded.find_first_not_of('\0', c.bytes.size()), std::string::npos);
    } else {
      EXPECT_TRUE(padded.empty());
      EXPECT_EQ(error.StdString().rfind(c.error, 0), 0u) << error.StdString();
    }
  }
  // The parser's position is part of the text.
  String error;
  std::string padded;
  Util::XMLText::Check("<a>\n<b></a>", 11, padded, &error);
  EXPECT_NE(error.StdString().find("(line 2,"), std::string::npos) << error.StdString();
}

TEST(XMLText, FilesAreReadWithABound) {
  ScratchTest::ScratchFolder dir;
  const std::string path = dir("doc.xml");
  std::ofstream(path) << "<root>0123456789</root>";
  std::string padded;
  EXPECT_EQ(Util::XMLText::ReadFile(String(path), padded), Result::Ok);
  EXPECT_EQ(std::string(padded.c_str()), "<root>0123456789</root>");
  EXPECT_EQ(Util::XMLText::ReadFile(String(path), padded, nullptr, 23), Result::Ok);  // exactly the bound
  EXPECT_EQ(Util::XMLText::ReadFile(String(path), padded, nullptr, 22), Result::TooLarge);
  EXPECT_TRUE(padded.empty());
  errno = 0;
  EXPECT_EQ(Util::XMLText::ReadFile(String(dir("missing.xml")), padded), Result::CannotOpen);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(Util::XMLText::ReadFile(String(dir.Root()), padded), Result::CannotOpen);  // a folder
}

}  // namespace
