#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "TsBase/Util/File.h"
#include "TsBase/Util/XMLReader.h"
#include "TsBase/Util/XMLWriter.h"

namespace {

std::string contentOf(Util::XMLMemoryWriter& writer) {
  auto content = writer.GetContent();
  return std::string(content.first ? content.first : "", content.second);
}

// Collects element names, attribute values and text of a parsed document.
class Collector : public Util::XMLSAXParserHandler {
 public:
  std::vector<std::string> items;
  void StartElement(const char* name, const Util::XMLSAXAttributes& attributes) override {
    items.push_back(std::string("<") + name);
    for (const String& n : attributes.GetAttributeNames())
      items.push_back(std::string("@") + n.CStr() + "=" + attributes.GetAttribute(n.CStr()).CStr());
  }
  void EndElement(const char* name) override { items.push_back(std::string(">") + name); }
  void Characters(const char* text) override { items.push_back(std::string("'") + text); }
};

TEST(XMLTextWriter, DeclarationAlwaysNamesUTF8) {
  struct Case {
    const char* version;
    const char* encoding;
    const char* standalone;
    const char* expected;
  };
  const Case cases[] = {
      {nullptr, "ISO-8859-1", nullptr, "<?xml version=\"1.0\" encoding=\"UTF8\"?>\n"},
      {nullptr, nullptr, nullptr, "<?xml version=\"1.0\" encoding=\"UTF8\"?>\n"},
      {"1.0", "UTF-8", "yes", "<?xml version=\"1.0\" encoding=\"UTF8\" standalone=\"yes\"?>\n"},
  };
  for (const auto& c : cases) {
    Util::XMLMemoryWriter writer;
    writer.StartDocument(c.version, c.encoding, c.standalone);
    writer.StartElement("r");
    writer.EndDocument();
    EXPECT_EQ(std::string(c.expected) + "<r/>\n", contentOf(writer));
  }
}

TEST(XMLTextWriter, DocumentRoundTripsThroughTheReader) {
  Util::XMLMemoryWriter writer;
  writer.StartDocument(nullptr, nullptr, nullptr);
  writer.StartElement("Project");
  writer.WriteAttribute("Name", "a<\"b\">&c");
  writer.WriteFormatAttribute("Rate", "%d-%s", 44100, "Hz");
  writer.StartElement("Note");
  writer.WriteString("x < y & \xC3\xA9");
  writer.EndElement("ignored name");
  writer.StartElement("Data");
  writer.WriteBase64("Man", 3);
  writer.EndElement("Data");
  writer.StartElement("Count");
  writer.WriteFormatString("%05.1f|%u", 2.25, 7u);
  // Left open: EndDocument closes it and the root.
  writer.EndDocument();
  const std::string xml = contentOf(writer);
  EXPECT_NE(std::string::npos, xml.find("<Data>TWFu</Data>")) << xml;

  Collector collector;
  Util::XMLSAXParser parser;
  parser.SetHandler(&collector);
  ASSERT_TRUE(parser.ParseMemory(xml.data(), static_cast<int>(xml.size()), nullptr)) << xml;
  const std::vector<std::string> expected = {
      "<Project", "@Name=a<\"b\">&c", "@Rate=44100-Hz", "<Note", "'x < y & \xC3\xA9", ">Note",
      "<Data",    "'TWFu",            ">Data",          "<Count", "'002.2|7",   ">Count", ">Project"};
  EXPECT_EQ(expected, collector.items);
}

TEST(XMLTextWriter, Indentation) {
  Util::XMLMemoryWriter indented;
  indented.SetIndent(String("\t"));
  indented.StartDocument(nullptr, nullptr, nullptr);
  indented.StartElement("a");
  indented.StartElement("b");
  indented.StartElement("c");
  indented.EndDocument();
  EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF8\"?>\n<a>\n\t<b>\n\t\t<c/>\n\t</b>\n</a>\n",
            contentOf(indented));

  Util::XMLMemoryWriter flat;
  flat.SetIndent(String("  "));
  flat.SetIndent(checked_value<String>());
  flat.StartDocument(nullptr, nullptr, nullptr);
  flat.StartElement("a");
  flat.StartElement("b");
  flat.EndDocument();
  EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF8\"?>\n<a><b/></a>\n", contentOf(flat));
}

TEST(XMLTextWriter, FailuresThrowOutputError) {
  auto expectFailure = [](const std::function<void()>& step) {
    try {
      step();
      ADD_FAILURE() << "no exception";
    } catch (const Util::Exception::XMLWriter& e) {
      EXPECT_STREQ("xml output error", e.Message().CStr());
      EXPECT_EQ(-1, e.Line());
    }
  };
  // A file in a folder that does not exist.
  Util::XMLTextWriter nowhere("/nonexistent-folder-hxml/x.xml", 0);
  expectFailure([&] { nowhere.StartDocument(nullptr, nullptr, nullptr); });
  expectFailure([&] { nowhere.StartElement("a"); });
  expectFailure([&] { nowhere.EndDocument(); });
  Util::XMLTextWriter unnamed(nullptr, 0);
  expectFailure([&] { unnamed.WriteString("x"); });

  // Steps out of document order.
  Util::XMLMemoryWriter writer;
  expectFailure([&] { writer.EndElement("a"); });
  writer.StartDocument(nullptr, nullptr, nullptr);
  expectFailure([&] { writer.StartDocument(nullptr, nullptr, nullptr); });
  writer.StartElement("a");
  writer.WriteString("text");
  expectFailure([&] { writer.WriteAttribute("late", "1"); });
  expectFailure([&] { writer.WriteBase64(nullptr, 4); });
  expectFailure([&] { writer.StartElement(nullptr); });
}

TEST(XMLTextWriter, WritesNamedFile) {
  const std::string path = ::testing::TempDir() + "hxml_" + std::to_string(getpid()) + "_out.xml";
  {
    Util::XMLTextWriter writer(path.c_str(), 0);
    writer.StartDocument(nullptr, nullptr, nullptr);
    writer.StartElement("Root");
    writer.WriteAttribute("k", "v");
    writer.EndDocument();
  }
  Collector collector;
  Util::XMLSAXParser parser;
  parser.SetHandler(&collector);
  EXPECT_TRUE(parser.ParseFile(path.c_str()));
  EXPECT_EQ((std::vector<std::string>{"<Root", "@k=v", ">Root"}), collector.items);
  std::remove(path.c_str());
}

TEST(XMLTextWriter, WritesThroughAFile) {
  const std::string path = ::testing::TempDir() + "hxml_" + std::to_string(getpid()) + "_file.xml";
  {
    Util::File file{Util::FilePath(path.c_str())};
    file.Open(Util::File::OpenFlags::Write | Util::File::OpenFlags::Truncate | Util::File::OpenFlags::Binary);
    Util::XMLTextWriter writer(file);
    writer.StartDocument(nullptr, nullptr, nullptr);
    writer.StartElement("State");
    // More than the writer's own buffer, so that it reaches the file early.
    for (int i = 0; i < 2000; ++i) {
      writer.StartElement("Item");
      writer.WriteFormatAttribute("Index", "%d", i);
      writer.EndElement("Item");
    }
    writer.EndDocument();
  }
  Collector collector;
  Util::XMLSAXParser parser;
  parser.SetHandler(&collector);
  EXPECT_TRUE(parser.ParseFile(path.c_str()));
  ASSERT_EQ(2u + 3u * 2000u, collector.items.size());
  EXPECT_EQ("@Index=1999", collector.items[collector.items.size() - 3]);
  std::remove(path.c_str());

  // A file that refuses the bytes fails the step that flushes them.
  Util::File closed{Util::FilePath(path.c_str())};
  Util::XMLTextWriter refused(closed);
  refused.StartDocument(nullptr, nullptr, nullptr);
  refused.StartElement("State");
  EXPECT_THROW(refused.EndDocument(), Util::Exception::XMLWriter);
}

}  // namespace
