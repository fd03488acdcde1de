#include <gtest/gtest.h>

#include <json/json.h>

#include <cmath>
#include <limits>
#include <locale>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "TsBase/Util/Dictionary.h"

using Util::DictionaryActions;
using Util::DictionaryReaderJSON;
using Util::JSONDictionaryWriter;
using Bytes = std::vector<uint8_t>;

namespace {

// Logs every call as one line; a nested dictionary may get its own recorder.
class Recorder : public DictionaryActions {
 public:
  explicit Recorder(std::vector<std::string>& log, std::string name = "root", bool children = true)
      : log_(log), name_(std::move(name)), children_(children) {}

  void OnFloat(const String& key, float v) override { Add("Float", key, std::to_string(v)); floats.push_back(v); }
  void OnBool(const String& key, bool v) override { Add("Bool", key, v ? "true" : "false"); }
  void OnUInt(const String& key, unsigned v) override { Add("UInt", key, std::to_string(v)); }
  void OnInt(const String& key, int v) override { Add("Int", key, std::to_string(v)); }
  void OnString(const String& key, const String& v) override { Add("String", key, v.StdString()); }
  void OnData(const String& key, const Bytes& v) override { Add("Data", key, std::string(v.begin(), v.end())); }
  std::shared_ptr<DictionaryActions> BeginDictionary(const String& key) override {
    Add("Begin", key, "");
    if (!children_) return nullptr;
    return std::make_shared<Recorder>(log_, key.StdString(), children_);
  }
  void EndDictionary(const String& key) override { Add("End", key, ""); }
  void OnChildDictionary(std::shared_ptr<DictionaryActions> child) override {
    Add("Child", String(static_cast<Recorder&>(*child).name_), "");
  }

  std::vector<float> floats;

 private:
  void Add(const char* what, const String& key, const std::string& v) {
    log_.push_back(name_ + " " + what + " " + key.StdString() + (v.empty() ? "" : "=" + v));
  }
  std::vector<std::string>& log_;
  std::string name_;
  bool children_;
};

Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

std::vector<std::string> ReadLog(const std::string& text, bool children = true) {
  std::vector<std::string> log;
  DictionaryReaderJSON reader;
  reader.Read(std::make_shared<Recorder>(log, "root", children), B(text));
  return log;
}

std::string Entry(const std::string& key, const std::string& type, const std::string& value) {
  return "\"" + key + "\":{\"Type\":\"" + type + "\",\"Value\":" + value + "}";
}

}  // namespace

TEST(JSONDictionaryWriter, WritesStyledTypedEntries) {
  JSONDictionaryWriter empty;
  EXPECT_EQ(empty.GetText(), "null\n");

  JSONDictionaryWriter w;
  w.WriteInt(String("Gain"), 3);
  EXPECT_EQ(w.GetText(), "{\n   \"Gain\" : {\n      \"Type\" : \"Int\",\n      \"Value\" : 3\n   }\n}\n");

  w.WriteFloat(String("Mix"), 0.1f);
  EXPECT_NE(w.GetText().find("\"Value\" : 0.10000000149011612"), std::string::npos);
  w.WriteData(String("Empty"), array_ref<const uint8_t>());
  const Json::Value v = w.GetValue();
  EXPECT_EQ(v["Empty"]["Type"].asString(), "Base64");
  EXPECT_EQ(v["Empty"]["Value"].asString(), "");
  // Writing a key again replaces the entry.
  w.WriteString(String("Gain"), String("loud"));
  EXPECT_EQ(w.GetValue()["Gain"]["Type"].asString(), "String");
}

// Floats are written as printf "%.17g" writes them, with the infinities as
// 1e+9999 and -1e+9999 and a NaN as null, and read back to the same float.
TEST(JSONDictionaryWriter, FloatsAreWrittenAsPrintfWritesThemAndReadBack) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float value;
    const char* text;
  } cases[] = {{1.0f, "1"},
               {-1.0f, "-1"},
               {0.0f, "0"},
               {-0.0f, "-0"},
               {100.0f, "100"},
               {16777216.0f, "16777216"},
               {0.1f, "0.10000000149011612"},
               {-2.5f, "-2.5"},
               {1e30f, "1.0000000150474662e+30"},
               {1e-7f, "1.0000000116860974e-07"},
               {inf, "1e+9999"},
               {-inf, "-1e+9999"},
               {std::numeric_limits<float>::quiet_NaN(), "null"}};
  for (const Case& c : cases) {
    const std::string expected =
        std::string("{\n   \"v\" : {\n      \"Type\" : \"Float\",\n      \"Value\" : ") + c.text + "\n   }\n}\n";
    JSONDictionaryWriter w;
    w.WriteFloat(String("v"), c.value);
    EXPECT_EQ(w.GetText(), expected) << c.text;
    Util::Dictionary d;
    d[String("v")] = c.value;
    EXPECT_EQ(Util::DictionaryToJSON(d), expected) << c.text;
    if (std::isnan(c.value)) continue;
    std::vector<std::string> log;
    auto root = std::make_shared<Recorder>(log);
    DictionaryReaderJSON().Read(root, B(w.GetText()));
    ASSERT_EQ(root->floats.size(), 1u) << c.text;
    EXPECT_EQ(root->floats[0], c.value) << c.text;
    EXPECT_EQ(std::signbit(root->floats[0]), std::signbit(c.value)) << c.text;
    const checked_value<Util::Dictionary> back = Util::DictionaryFromJSON(B(expected));
    ASSERT_TRUE(back.valid()) << c.text;
    EXPECT_EQ(boost::get<float>(back->at(String("v"))), c.value) << c.text;
  }
  // Numbers inside strings, keys and other types keep their text.
  JSONDictionaryWriter w;
  w.WriteString(String("1.0"), String("2.0 // 3.0"));
  w.WriteInt(String("i"), -10);
  w.WriteFloat(String("f"), 10.0f);
  EXPECT_EQ(w.GetText(),
            "{\n   \"1.0\" : {\n      \"Type\" : \"String\",\n      \"Value\" : \"2.0 // 3.0\"\n   },\n"
            "   \"f\" : {\n      \"Type\" : \"Float\",\n      \"Value\" : 10\n   },\n"
            "   \"i\" : {\n      \"Type\" : \"Int\",\n      \"Value\" : -10\n   }\n}\n");
  // Readers take the older forms too: 1.0, and the largest double for the
  // infinities.
  const std::string older = "{" + Entry("a", "Float", "1.0") + "," + Entry("b", "Float", "1.7976931348623157e+308") +
                            "," + Entry("c", "Float", "-1.7976931348623157e+308") + "," +
                            Entry("d", "Float", "1e+9999") + "}";
  std::vector<std::string> log;
  auto root = std::make_shared<Recorder>(log);
  DictionaryReaderJSON().Read(root, B(older + " "));
  ASSERT_EQ(root->floats.size(), 4u);
  EXPECT_EQ(root->floats[0], 1.0f);
  EXPECT_EQ(root->floats[1], inf);
  EXPECT_EQ(root->floats[2], -inf);
  EXPECT_EQ(root->floats[3], inf);
}

TEST(JSONDictionaryWriter, EndDictionaryClosesTheInnermostWhateverTheKey) {
  JSONDictionaryWriter w;
  w.BeginDictionary(String("A"));
  w.BeginDictionary(String("B"));
  w.EndDictionary(String("A"));  // closes B
  w.WriteInt(String("x"), 1);
  w.EndDictionary(String("Z"));  // closes A
  w.WriteInt(String("y"), 2);
  w.EndDictionary(String("A"));  // closes the root
  w.EndDictionary(String("A"));  // nothing left to close
  w.WriteInt(String("z"), 3);
  const Json::Value v = w.GetValue();
  EXPECT_EQ(v["A"]["Value"]["x"]["Value"].asInt(), 1);
  EXPECT_TRUE(v["A"]["Value"]["B"]["Value"].empty());
  EXPECT_EQ(v["y"]["Value"].asInt(), 2);
  EXPECT_EQ(v["z"]["Value"].asInt(), 3);
}

TEST(DictionaryReaderJSON, ReplaysEveryTypeInKeyOrderWithChildren) {
  JSONDictionaryWriter w;
  w.WriteFloat(String("f"), 0.1f);
  w.WriteUInt(String("U"), 4000000000u);
  w.BeginDictionary(String("Band"));
  w.WriteInt(String("i"), -7);
  w.WriteBool(String("b"), true);
  w.EndDictionary(String("Band"));
  w.WriteString(String("a"), String("t\xC3\xA9xt"));
  const uint8_t raw[] = {'r', 'a', 'w'};
  w.WriteData(String("B"), array_ref<const uint8_t>(raw, 3));

  std::vector<std::string> log;
  auto root = std::make_shared<Recorder>(log);
  DictionaryReaderJSON reader;
  reader.Read(root, B(w.GetText()));
  const std::vector<std::string> expected = {
      "root Data B=raw",  "root Begin Band", "Band Bool b=true",         "Band Int i=-7", "Band End Band",
      "root Child Band",  "root UInt U=4000000000", "root String a=t\xC3\xA9xt", "root Float f=0.100000",
  };
  EXPECT_EQ(log, expected);
  ASSERT_EQ(root->floats.size(), 1u);
  EXPECT_EQ(root->floats[0], 0.1f);
  EXPECT_EQ(reader.Current(), nullptr);
}

TEST(DictionaryReaderJSON, NullChildHandlerReceivesNestedEntriesItself) {
  const std::string text = "{" + Entry("N", "Dictionary", "{" + Entry("x", "Int", "1") + "}") + "}";
  const std::vector<std::string> expected = {"root Begin N", "root Int x=1", "root End N"};
  EXPECT_EQ(ReadLog(text, false), expected);
}

TEST(DictionaryReaderJSON, AcceptedTextForms) {
  const std::string body = "{" + Entry("Mix", "Int", "2") + "," + Entry("Gain", "Int", "1") + "}";
  const std::vector<std::string> expected = {"root Int Gain=1", "root Int Mix=2"};
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"with line end", body + "\n"},
      {"without line end", body},
      {"with zero byte", body + std::string(1, '\0')},
      {"with comment", "// saved\n" + body},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadLog(c.text), expected) << c.what;

  EXPECT_TRUE(ReadLog("").empty());
  EXPECT_TRUE(ReadLog("null\n").empty());
  EXPECT_TRUE(ReadLog("[1, 2]").empty());
}

TEST(DictionaryReaderJSON, SkipsEntriesNotOfTheEntryForm) {
  const std::string text = "{" + Entry("a", "Base64", "12") + "," + Entry("b", "Bool", "2") + "," +
                           Entry("c", "Colour", "1") + "," + Entry("d", "int", "1") + "," +
                           "\"e\":{\"Type\":\"Int\"}," + "\"f\":5," + "\"g\":{\"Value\":1}" + "}";
  const std::vector<std::string> expected = {"root Bool b=true"};
  EXPECT_EQ(ReadLog(text), expected);
}

TEST(DictionaryReaderJSON, FloatsReadWithPointOrComma) {
  const std::string text = "{" + Entry("a", "Float", "0.5") + "," + Entry("b", "Float", "\"0,25\"") + "," +
                           Entry("c", "Float", "\"0.75\"") + "," + Entry("d", "Float", "1e+9999") + "," +
                           Entry("e", "Float", "-1e+9999") + "," + Entry("f", "Float", "1e300") + "}";
  std::vector<std::string> log;
  auto root = std::make_shared<Recorder>(log);
  DictionaryReaderJSON().Read(root, B(text));
  ASSERT_EQ(root->floats.size(), 6u);
  EXPECT_EQ(root->floats[0], 0.5f);
  EXPECT_EQ(root->floats[1], 0.25f);
  EXPECT_EQ(root->floats[2], 0.75f);
  EXPECT_EQ(root->floats[3], std::numeric_limits<float>::infinity());
  EXPECT_EQ(root->floats[4], -std::numeric_limits<float>::infinity());
  EXPECT_EQ(root->floats[5], std::numeric_limits<float>::infinity());
}

// A host may set a global locale whose decimal point is ','; texts written
// with '.' must still read back exactly.
TEST(DictionaryReaderJSON, ReadingDoesNotDependOnTheGlobalLocale) {
  struct CommaPoint : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
  };
  JSONDictionaryWriter w;
  const float values[] = {0.1f, -2.5f, 1e-30f, 3.4e38f, 0.0f, -0.0f};
  for (int i = 0; i < 6; ++i) w.WriteFloat(String(std::string(1, static_cast<char>('a' + i))), values[i]);
  w.WriteString(String("s"), String("0.5"));
  const std::string text = "/* \"0.25\" */" + w.GetText();

  const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaPoint));
  std::vector<std::string> log;
  auto root = std::make_shared<Recorder>(log);
  DictionaryReaderJSON().Read(root, B(text));
  std::locale::global(previous);

  ASSERT_EQ(root->floats.size(), 6u);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(root->floats[i], values[i]) << i;
  EXPECT_TRUE(std::signbit(root->floats[5]));
  EXPECT_EQ(log.back(), "root String s=0.5");
}

TEST(DictionaryReaderJSON, NonFiniteFloatsRoundTrip) {
  JSONDictionaryWriter w;
  w.WriteFloat(String("inf"), std::numeric_limits<float>::infinity());
  w.WriteFloat(String("ninf"), -std::numeric_limits<float>::infinity());
  w.WriteFloat(String("max"), std::numeric_limits<float>::max());
  std::vector<std::string> log;
  auto root = std::make_shared<Recorder>(log);
  DictionaryReaderJSON().Read(root, B(w.GetText()));
  ASSERT_EQ(root->floats.size(), 3u);
  EXPECT_EQ(root->floats[0], std::numeric_limits<float>::infinity());
  EXPECT_EQ(root->floats[1], std::numeric_limits<float>::max());
  EXPECT_EQ(root->floats[2], -std::numeric_limits<float>::infinity());
}

// Untrusted text: malformed JSON or an unconvertible value raises the
// exception before any entry is delivered.
TEST(DictionaryReaderJSON, BadInputRaisesAndDeliversNothing) {
  const std::string good = "{" + Entry("a", "Int", "1") + "}";
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"truncated", good.substr(0, good.size() - 1)},
      {"garbage", "{{{ not json"},
      {"blank", "   \n"},
      {"deep nesting", std::string(5000, '[')},
      {"string under Int", "{" + Entry("a", "Int", "1") + "," + Entry("b", "Int", "\"x\"") + "}"},
      {"negative UInt", "{" + Entry("a", "Int", "1") + "," + Entry("z", "UInt", "-1") + "}"},
      {"Int out of range", "{" + Entry("z", "Int", "5000000000") + "}"},
      {"array Dictionary", "{" + Entry("a", "Int", "1") + "," + Entry("d", "Dictionary", "[1]") + "}"},
      {"object String", "{" + Entry("s", "String", "{}") + "}"},
      {"text Float", "{" + Entry("f", "Float", "\"loud\"") + "}"},
      {"nested bad value",
       "{" + Entry("a", "Int", "1") + "," + Entry("n", "Dictionary", "{" + Entry("x", "Bool", "\"y\"") + "}") + "}"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> log;
    DictionaryReaderJSON reader;
    EXPECT_THROW(reader.Read(std::make_shared<Recorder>(log), B(c.text)), Util::Exception::DictionaryJSON) << c.what;
    EXPECT_TRUE(log.empty()) << c.what;
    EXPECT_EQ(reader.Current(), nullptr) << c.what;
  }
}

TEST(DictionaryReaderJSON, EveryTruncationOfAWrittenTextRaises) {
  JSONDictionaryWriter w;
  w.WriteInt(String("a"), 1);
  w.BeginDictionary(String("d"));
  w.WriteString(String("s"), String("x"));
  w.EndDictionary(String("d"));
  const std::string text = w.GetText();
  const size_t end = text.rfind('}');
  for (size_t cut = 1; cut <= end; ++cut) {
    std::vector<std::string> log;
    EXPECT_THROW(DictionaryReaderJSON().Read(std::make_shared<Recorder>(log), B(text.substr(0, cut))),
                 Util::Exception::DictionaryJSON)
        << cut;
    EXPECT_TRUE(log.empty());
  }
}

// Damaged texts either read or raise the reader's own exception; nothing
// else escapes, and a raise delivers nothing.
TEST(DictionaryReaderJSON, DamagedTextsOnlyEverRaiseTheReadersException) {
  JSONDictionaryWriter w;
  w.WriteFloat(String("f"), 1.5f);
  w.WriteUInt(String("u"), 7);
  w.WriteData(String("d"), Bytes{1, 2, 3});
  w.BeginDictionary(String("n"));
  w.WriteInt(String("i"), -1);
  w.WriteString(String("s"), String("x"));
  w.EndDictionary(String("n"));
  const std::string text = w.GetText();
  const char alphabet[] = "{}[]\":,.-+e0123456789 \\/*ntfaTVlueDicoryp\x00\xFF";
  std::mt19937 random(12345);
  for (int round = 0; round < 3000; ++round) {
    std::string t = text;
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int k = 0; k < edits; ++k) {
      const size_t at = random() % t.size();
      switch (random() % 3) {
        case 0:
          t[at] = alphabet[random() % (sizeof(alphabet) - 1)];
          break;
        case 1:
          t.erase(at, 1 + random() % 8);
          break;
        default:
          t.insert(at, 1, alphabet[random() % (sizeof(alphabet) - 1)]);
      }
      if (t.empty()) t = "{";
    }
    std::vector<std::string> log;
    try {
      DictionaryReaderJSON().Read(std::make_shared<Recorder>(log), B(t));
    } catch (const Util::Exception::DictionaryJSON&) {
      EXPECT_TRUE(log.empty()) << t;
    }
    (void)Util::DictionaryFromJSON(B(t));
  }
}

TEST(DictionaryReaderJSON, ReplaysAHeldDocument) {
  JSONDictionaryWriter w;
  w.WriteBool(String("on"), false);
  DictionaryReaderJSON reader(w.GetValue());
  std::vector<std::string> log;
  reader.Replay(std::make_shared<Recorder>(log));
  reader.Replay(std::make_shared<Recorder>(log));
  EXPECT_EQ(log, (std::vector<std::string>{"root Bool on=false", "root Bool on=false"}));
}

TEST(DictionaryInMemory, RoundTripsThroughText) {
  Util::Dictionary nested;
  nested[String("n")] = 5u;
  Util::Dictionary d;
  d[String("u")] = 7u;
  d[String("i")] = -3;
  d[String("f")] = 0.1f;
  d[String("b")] = true;
  d[String("s")] = String("text");
  d[String("x")] = Bytes{0, 1, 255};
  d[String("d")] = nested;
  const std::string text = Util::DictionaryToJSON(d);
  const checked_value<Util::Dictionary> back = Util::DictionaryFromJSON(B(text));
  ASSERT_TRUE(back.valid());
  EXPECT_TRUE(*back == d);
  EXPECT_EQ(back->at(String("d")).which(), 6);
  EXPECT_EQ(back->at(String("f")).which(), 2);
}

TEST(DictionaryInMemory, InvalidInputs) {
  const checked_value<Util::Dictionary> empty = Util::DictionaryFromJSON(array_ref<const uint8_t>());
  EXPECT_TRUE(empty.valid());
  EXPECT_TRUE(empty->empty());

  const std::string bad[] = {
      "{\"a\":",
      "[1]",
      "{\"a\":5}",
      "{" + Entry("a", "Colour", "1") + "}",
      "{" + Entry("a", "Base64", "1") + "}",
      "{" + Entry("a", "UInt", "-1") + "}",
      "{" + Entry("a", "Dictionary", "{" + Entry("b", "Int", "\"x\"") + "}") + "}",
      "{" + Entry("a", "Dictionary", "{\"b\":1}") + "}",
  };
  for (const std::string& text : bad) EXPECT_FALSE(Util::DictionaryFromJSON(B(text)).valid()) << text;
}
