#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "TsBase/Util/XMLReader.h"

namespace {

using Events = std::vector<std::string>;

// Records events as "<name", ">name" and "'text"; adjacent text pieces are
// merged so that the tests do not depend on how the reader splits text.
class Recorder : public Util::XMLSAXParserHandler {
 public:
  std::function<void(const char*, const Util::XMLSAXAttributes&)> onStart;
  std::function<void(const char*)> onText;
  Events events;

  void StartElement(const char* name, const Util::XMLSAXAttributes& attributes) override {
    events.push_back(std::string("<") + name);
    if (onStart) onStart(name, attributes);
  }
  void EndElement(const char* name) override { events.push_back(std::string(">") + name); }
  void Characters(const char* text) override {
    if (!events.empty() && events.back()[0] == '\'')
      events.back() += text;
    else
      events.push_back(std::string("'") + text);
    if (onText) onText(text);
  }
};

std::string tempPath(const char* name) {
  return ::testing::TempDir() + "hxml_" + std::to_string(getpid()) + "_" + name;
}

void writeFile(const std::string& path, const std::string& content) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(nullptr, f);
  std::fwrite(content.data(), 1, content.size(), f);
  std::fclose(f);
}

struct WalkCase {
  const char* document;
  bool result;
  Events events;
};

TEST(XMLSAXParser, WalkDeliversElementAndTextEvents) {
  const WalkCase cases[] = {
      {"<a/>", true, {"<a", ">a"}},
      {"<r>\n  <b>x</b>\n  <c/>\n</r>", true, {"<r", "<b", "'x", ">b", "<c", ">c", ">r"}},
      {"<r>  hi  </r>", true, {"<r", "'  hi  ", ">r"}},
      {"<r><![CDATA[hidden]]></r>", true, {"<r", ">r"}},
      {"<r>a &amp; b &#65;&lt;</r>", true, {"<r", "'a & b A<", ">r"}},
      {"<r>x<!-- note -->y<?pi data?>z</r>", true, {"<r", "'xyz", ">r"}},
      {"<?xml version=\"1.0\"?><!DOCTYPE r><r/>", true, {"<r", ">r"}},
      {"<svg:r xmlns:svg=\"urn:x\"><svg:g/></svg:r>", true, {"<svg:r", "<svg:g", ">svg:g", ">svg:r"}},
      // Not well formed: false, after at most the events before the error
      // (the reader may meet the error before it delivers them).
      {"<r><b>x</b><c", false, {"<r", "<b", "'x", ">b"}},
      {"<r><b></r>", false, {"<r", "<b"}},
      {"<r/><second/>", false, {"<r", ">r"}},
      {"", false, {}},
      {"just text", false, {}},
      {"<r a=\"1\" a=\"2\"/>", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.document);
    Recorder recorder;
    Util::XMLSAXParser parser;
    parser.SetHandler(&recorder);
    EXPECT_EQ(c.result, parser.ParseString(c.document, "test.xml"));
    if (c.result) {
      EXPECT_EQ(c.events, recorder.events);
    } else {
      ASSERT_LE(recorder.events.size(), c.events.size());
      EXPECT_TRUE(std::equal(recorder.events.begin(), recorder.events.end(), c.events.begin()));
    }
    EXPECT_EQ(c.result, parser.GetErrorMessage().IsEmpty()) << parser.GetErrorMessage().CStr();
  }
}

TEST(XMLSAXParser, LongDocumentCutOffReportsTheReadPartThenFails) {
  std::string doc = "<r>";
  for (int i = 0; i < 5000; ++i) doc += "<item n=\"" + std::to_string(i) + "\">text</item>";
  doc += "<broken";
  Recorder recorder;
  Util::XMLSAXParser parser;
  parser.SetHandler(&recorder);
  EXPECT_FALSE(parser.ParseMemory(doc.data(), static_cast<int>(doc.size()), "long.xml"));
  ASSERT_GT(recorder.events.size(), 3u);
  EXPECT_EQ("<r", recorder.events[0]);
  EXPECT_EQ("<item", recorder.events[1]);
  EXPECT_FALSE(parser.GetErrorMessage().IsEmpty());
}

TEST(XMLSAXParser, EntityReferencesStayUnexpandedAndReadable) {
  const char* doc =
      "<!DOCTYPE r [<!ENTITY e \"EXPANDED\">]>"
      "<r>a&e;b</r>";
  Recorder recorder;
  Util::XMLSAXParser parser;
  parser.SetHandler(&recorder);
  std::string content;
  const char* missing = "not null";
  const char* predefined = "not null";
  recorder.onStart = [&](const char*, const Util::XMLSAXAttributes&) {
    const char* e = parser.GetEntityContent("e");
    content = e ? e : "(null)";
    missing = parser.GetEntityContent("nope");
    predefined = parser.GetEntityContent("amp");
  };
  EXPECT_TRUE(parser.ParseString(doc, nullptr));
  EXPECT_EQ((Events{"<r", "'ab", ">r"}), recorder.events);
  EXPECT_EQ("EXPANDED", content);
  EXPECT_EQ(nullptr, missing);
  EXPECT_EQ(nullptr, predefined);
}

TEST(XMLSAXParser, ExternalEntitiesAreNeverLoaded) {
  const std::string secretPath = tempPath("secret.txt");
  writeFile(secretPath, "SECRET");
  const std::string dtdPath = tempPath("leak.dtd");
  writeFile(dtdPath, "<!ENTITY leak \"SECRET\">");
  const std::string docs[] = {
      "<!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + secretPath + "\">]><r>&x;</r>",
      "<!DOCTYPE r [<!ENTITY % p SYSTEM \"file://" + dtdPath + "\"> %p;]><r>&leak;</r>",
      "<!DOCTYPE r SYSTEM \"file://" + dtdPath + "\"><r>&leak;</r>",
      "<!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + secretPath + "\">]><r a=\"&x;\"/>",
  };
  for (const auto& doc : docs) {
    SCOPED_TRACE(doc);
    Recorder recorder;
    Util::XMLSAXParser parser;
    parser.SetHandler(&recorder);
    std::string entity = "(unset)";
    std::string attribute;
    recorder.onStart = [&](const char*, const Util::XMLSAXAttributes& attributes) {
      const char* x = parser.GetEntityContent("x");
      entity = x ? x : "(null)";
      attribute = attributes.GetAttribute("a").CStr();
    };
    parser.ParseString(doc.c_str(), "doc.xml");
    for (const auto& e : recorder.events) EXPECT_EQ(std::string::npos, e.find("SECRET")) << e;
    EXPECT_EQ(std::string::npos, attribute.find("SECRET"));
    EXPECT_EQ(std::string::npos, entity.find("SECRET"));
  }
  std::remove(secretPath.c_str());
  std::remove(dtdPath.c_str());
}

TEST(XMLSAXParser, AttributesAreReadAndReaderReturnsToElement) {
  Recorder recorder;
  Util::XMLSAXParser parser;
  parser.SetHandler(&recorder);
  int count = -1;
  std::vector<String> names;
  String byName, byIndex, outOfRange, negative, empty, absent;
  bool hasEmpty = false, hasAbsent = true;
  recorder.onStart = [&](const char* name, const Util::XMLSAXAttributes& a) {
    if (std::strcmp(name, "e") != 0) return;
    count = a.GetAttributeCount();
    names = a.GetAttributeNames();
    byName = a.GetAttribute("a");
    byIndex = a.GetAttribute(1);
    outOfRange = a.GetAttribute(3);
    negative = a.GetAttribute(-1);
    empty = a.GetAttribute("empty");
    absent = a.GetAttribute("zz");
    hasEmpty = a.HasAttribute("empty");
    hasAbsent = a.HasAttribute("zz");
  };
  EXPECT_TRUE(parser.ParseString("<r><e b=\"2\" a=\"x &amp; y\" empty=\"\"/><f k=\"v\">t</f></r>", nullptr));
  // Lookups inside StartElement must leave the walk where it was.
  EXPECT_EQ((Events{"<r", "<e", ">e", "<f", "'t", ">f", ">r"}), recorder.events);
  EXPECT_EQ(3, count);
  EXPECT_EQ((std::vector<String>{"b", "a", "empty"}), names);
  EXPECT_EQ(String("x & y"), byName);
  EXPECT_EQ(String("x & y"), byIndex);
  EXPECT_TRUE(outOfRange.IsEmpty());
  EXPECT_TRUE(negative.IsEmpty());
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_TRUE(absent.IsEmpty());
  EXPECT_TRUE(hasEmpty);
  EXPECT_FALSE(hasAbsent);
}

TEST(XMLSAXParser, HandlerExceptions) {
  // The reader's own exception passes unchanged, with the handler's message.
  {
    Util::XMLSAXParser parser;
    Recorder thrower;
    thrower.onText = [&](const char*) {
      throw Util::Exception::XMLReader("unexpected characters", &parser);
    };
    parser.SetHandler(&thrower);
    try {
      parser.ParseString("<r>\n<b>text</b><c/></r>", "state.tvn");
      FAIL() << "no exception";
    } catch (const Util::Exception::XMLReader& e) {
      EXPECT_STREQ("xml parse error: unexpected characters at state.tvn:2", e.Message().CStr());
      EXPECT_EQ(-1, e.Line());
    }
    EXPECT_EQ((Events{"<r", "<b", "'text"}), thrower.events);
  }
  // Any other exception ends the parse as a failure.
  {
    Recorder thrower;
    thrower.onStart = [](const char*, const Util::XMLSAXAttributes&) { throw std::runtime_error("x"); };
    Util::XMLSAXParser parser;
    parser.SetHandler(&thrower);
    EXPECT_FALSE(parser.ParseString("<r/>", nullptr));
  }
  // Without a parser the message still forms.
  Util::Exception::XMLReader bare("oops", nullptr);
  EXPECT_EQ(0, std::strncmp("xml parse error: oops at ", bare.Message().CStr(), 25));
}

TEST(XMLSAXParser, SourcesAndReuse) {
  const std::string path = tempPath("doc.xml");
  writeFile(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r v=\"\xC3\xA9\">caf\xC3\xA9</r>\n");
  Recorder recorder;
  Util::XMLSAXParser parser;
  parser.SetHandler(&recorder);

  EXPECT_TRUE(parser.ParseFile(Util::FilePath(path.c_str())));
  EXPECT_EQ((Events{"<r", "'caf\xC3\xA9", ">r"}), recorder.events);

  // Latin-1 declared documents arrive as UTF-8.
  recorder.events.clear();
  const char latin1[] = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>caf\xE9</r>";
  EXPECT_TRUE(parser.ParseMemory(latin1, sizeof latin1 - 1, "latin1.xml"));
  EXPECT_EQ((Events{"<r", "'caf\xC3\xA9", ">r"}), recorder.events);

  // Memory is read to the given size only, with no terminator needed.
  recorder.events.clear();
  const char unterminated[] = {'<', 'a', '/', '>', '<', 'b'};
  EXPECT_TRUE(parser.ParseMemory(unterminated, 4, nullptr));
  EXPECT_EQ((Events{"<a", ">a"}), recorder.events);
  EXPECT_FALSE(parser.ParseMemory(unterminated, 6, nullptr));
  EXPECT_FALSE(parser.ParseMemory(unterminated, -1, nullptr));
  EXPECT_FALSE(parser.ParseMemory(nullptr, 3, nullptr));

  recorder.events.clear();
  EXPECT_TRUE(parser.ParseString(String("<s>1</s>"), String("s.xml")));
  EXPECT_EQ((Events{"<s", "'1", ">s"}), recorder.events);

  EXPECT_FALSE(parser.ParseFile(tempPath("missing.xml").c_str()));
  EXPECT_FALSE(parser.ParseFile(Util::FilePath()));
  EXPECT_FALSE(parser.ParseString(static_cast<const char*>(nullptr), nullptr));

  // Without a handler the document is still read through.
  Util::XMLSAXParser silent;
  EXPECT_TRUE(silent.ParseString("<r><b/></r>", nullptr));
  EXPECT_FALSE(silent.ParseString("<r><b></r>", nullptr));
  std::remove(path.c_str());
}

TEST(XMLSAXParser, MutatedDocumentsEndInAResult) {
  const std::string original =
      "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY e \"v\">]>"
      "<r a=\"1\" b='&amp;'><c d=\"&e;\">t&e;x<![CDATA[z]]></c><!-- k --><f/></r>";
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  const char alphabet[] = "<>/&;\"'=![]-?% \x80\xFF" "a";
  for (int round = 0; round < 400; ++round) {
    std::string doc = original;
    for (int k = 0; k < 1 + round % 4; ++k) {
      size_t at = next() % doc.size();
      char c = alphabet[next() % (sizeof alphabet - 1)];
      if (next() % 3 == 0)
        doc.erase(at, 1);
      else
        doc[at] = c;
    }
    Recorder recorder;
    Util::XMLSAXParser parser;
    parser.SetHandler(&recorder);
    recorder.onStart = [&](const char*, const Util::XMLSAXAttributes& a) {
      for (const String& n : a.GetAttributeNames()) a.GetAttribute(n.CStr());
      a.GetAttribute(a.GetAttributeCount());
      parser.GetEntityContent("e");
    };
    parser.ParseMemory(doc.data(), static_cast<int>(doc.size()), nullptr);
  }
}

}  // namespace
