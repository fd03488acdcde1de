/*
 * Drives a stylesheet through loading from JSON text, typed lookup, writing back to JSON and
 * damaged input. The fixture gives each test a serializer with the built-in property types
 * registered and an empty sheet, and load, toJSON and their type names all depend on that
 * serializer. Documents are assembled from fragments made by property(), so a case can break one
 * spot and leave the rest well formed. The diagnostic sink is set through a free function rather
 * than on the sheet, so it has to be cleared after each test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "TsBase/Util/PropertyTypes.h"
#include "TsBase/Util/StyleSheet.h"

namespace {

class StyleSheetTest : public ::testing::Test {
 protected:
  void SetUp() override { Util::registerBuiltInPropertyTypes(serializer); }
  // LookupsByValueType installs a sink that captures a local vector by reference; left in place,
  // it would refer to a dead vector once that test returns.
  void TearDown() override { Util::setPropertyDiagnosticSink(nullptr); }

  Util::PropertySerializer serializer;
  Util::StyleSheet sheet;
};

// Pastes its arguments in without escaping, so a quote or backslash in them would break the JSON.
// The value is written as a JSON string even for numbers: an Int of 3 becomes "Value":"3".
std::string property(const char* name, const char* type, const char* value) {
  return std::string("{\"PropertyName\":\"") + name + "\",\"PropertyType\":\"" + type + "\",\"Value\":\"" +
         value + "\"}";
}

TEST_F(StyleSheetTest, LoadStopsAtTheFirstBadPartAndKeepsWhatItRead) {
  const std::string good = "{\"ClassName\":\"Window\",\"Properties\":[" + property("Color", "Color", "FF0000") +
                           "," + property("Width", "Int", "3") + "]}";
  // Balanced brackets, but 5000 levels deep: load has to answer false instead of running out of
  // stack.
  std::string deep(5000, '[');
  deep += std::string(5000, ']');
  struct Case {
    std::string json;
    bool result;
    size_t entries;
  };
  // entries counts properties, not classes: good holds one class and counts 2. Text cut off before
  // its end leaves 0 even though good is complete inside it, while a fault in a well-formed
  // document keeps what came before. In the K case with A, B and C, A is stored, the null value of
  // B stops the load, and C is not reached, so 1 remains.
  const Case cases[] = {
      {"{\"Classes\":[" + good + "]}", true, 2},
      {"{\"Classes\":[], \"Other\": 1}", true, 0},
      {"", false, 0},
      {"not json", false, 0},
      {"{\"Classes\":[" + good, false, 0},
      {"{}", false, 0},
      {"[]", false, 0},
      {"7", false, 0},
      {deep, false, 0},
      {"{\"Classes\":5}", false, 0},
      {"{\"Classes\":[1]}", false, 0},
      {"{\"Classes\":[" + good + ",{\"ClassName\":\"Knob\"}]}", false, 2},
      {"{\"Classes\":[{\"Properties\":[]}]}", false, 0},
      {"{\"Classes\":[{\"ClassName\":null,\"Properties\":[]}]}", false, 0},
      {"{\"Classes\":[{\"ClassName\":[\"x\"],\"Properties\":[]}]}", false, 0},
      {"{\"Classes\":[{\"ClassName\":\"K\",\"Properties\":[" + property("A", "Int", "1") +
           ",{\"PropertyName\":\"B\",\"PropertyType\":\"Int\",\"Value\":null}," + property("C", "Int", "2") + "]}]}",
       false, 1},
      {"{\"Classes\":[{\"ClassName\":\"K\",\"Properties\":[{\"PropertyName\":\"B\",\"PropertyType\":\"Int\"}]}]}",
       false, 0},
      {"{\"Classes\":[{\"ClassName\":\"K\",\"Properties\":[{\"PropertyName\":\"B\",\"PropertyType\":\"Int\","
       "\"Value\":{}}]}]}",
       false, 0},
      {"{\"Classes\":[{\"ClassName\":\"K\",\"Properties\":[7]}]}", false, 0},
      {"{\"Classes\":[{\"ClassName\":\"K\",\"Properties\":[" + property("P", "FilePaths", "/a") + "]}]}", false, 0},
      {"{\"Classes\":[{\"ClassName\":\"K\",\"Properties\":[" + property("P", "Colr", "FF0000") + "]}]}", false, 0},
      {"{\"Classes\":[{\"ClassName\":\"K\",\"Properties\":[" + property("P", "Int", "abc") + "]}]}", false, 0},
  };
  for (const auto& c : cases) {
    // Cut to 200 characters so that the 10000 brackets of deep don't flood a failure message.
    SCOPED_TRACE(c.json.substr(0, 200));
    Util::StyleSheet s;
    EXPECT_EQ(c.result, s.load(String(c.json), serializer));
    EXPECT_EQ(c.entries, s.size());
  }
}

TEST_F(StyleSheetTest, LookupsByValueType) {
  const std::string json = "{\"Classes\":[{\"ClassName\":\"Window\",\"Properties\":[" +
                           property("Tint", "Color", "#FF8000") + "," + property("Count", "UInt", "4") + "," +
                           property("Count", "UInt", "5") + "," + property("Step", "Checked Float", "invalid") +
                           "]},{\"ClassName\":\"Window\",\"Properties\":[" + property("Label", "String", "Hi") +
                           "]}]}";
  ASSERT_TRUE(sheet.load(String(json), serializer));
  // Five properties are read, but the second Count replaces the first, and both Window blocks feed
  // the same class: Tint, Count, Step and Label remain.
  EXPECT_EQ(4u, sheet.size());

  std::vector<String> texts;
  Util::setPropertyDiagnosticSink([&](const String& t) { texts.push_back(t); });

  // The later entry wins; the value type counts, not the type name.
  EXPECT_EQ(checked_value<unsigned>(5u), sheet.getProperty<unsigned>(String("Window"), String("Count")));
  // Declared as Color yet fetched as unsigned. The text has no alpha, so FF8000 comes back with FF
  // in the top byte.
  EXPECT_EQ(checked_value<unsigned>(0xFFFF8000u), sheet.getProperty<unsigned>(String("Window"), String("Tint")));
  EXPECT_EQ(checked_value<String>(String("Hi")), sheet.getProperty<String>(String("Window"), String("Label")));
  EXPECT_TRUE(texts.empty());

  // Count holds an unsigned 5, and a lookup does not convert: asking for int gives an unset result
  // and exactly one diagnostic.
  EXPECT_FALSE(sheet.getProperty<int>(String("Window"), String("Count")).valid());
  ASSERT_EQ(1u, texts.size());
  EXPECT_STREQ("Stylesheet was asked for property Count on class Window as type int but it had type unsigned int",
               texts[0].CStr());

  // An entry holding no value is still found.
  checked_value<checked_value<float>> step = sheet.getProperty<checked_value<float>>(String("Window"), String("Step"));
  // The outer checked_value tells whether the entry was found with the requested type; the inner
  // one is the stored value, which the text "invalid" left unset.
  EXPECT_TRUE(step.valid());
  EXPECT_FALSE(step.get().valid());

  EXPECT_FALSE(sheet.findProperty(String("Window"), String("Missing")).valid());
  EXPECT_FALSE(sheet.findProperty(String("Knob"), String("Count")).valid());
  EXPECT_FALSE(sheet.getProperty<unsigned>(String("Knob"), String("Count")).valid());
  // findProperty hands out the boost::any itself, with no type requested, so the caller has to
  // test what it holds.
  checked_value<boost::any> raw = sheet.findProperty(String("Window"), String("Count"));
  ASSERT_TRUE(raw.valid());
  EXPECT_TRUE(Util::anyHoldsType<unsigned>(raw.get()));

  // Setting an existing name replaces value and type together, so the int lookup that failed above
  // now succeeds and the size stays 4.
  sheet.setProperty(String("Window"), String("Count"), String("Int"), boost::any(-1));
  EXPECT_EQ(checked_value<int>(-1), sheet.getProperty<int>(String("Window"), String("Count")));
  EXPECT_EQ(4u, sheet.size());
}

TEST_F(StyleSheetTest, ToJSONWritesSortedClassesInWriterForms) {
  const std::string json = "{\"Classes\":[{\"ClassName\":\"Knob\",\"Properties\":[" +
                           property("b", "Float", "0.5") + "," + property("a", "Bool", "TRUE") +
                           "]},{\"ClassName\":\"EQCurve\",\"Properties\":[" + property("r", "Rect", "1,2,3,4") + "," +
                           property("c", "Color", "ff8000.80") + "]}]}";
  ASSERT_TRUE(sheet.load(String(json), serializer));
  checked_value<String> out = sheet.toJSON(serializer);
  ASSERT_TRUE(out.valid());
  // Classes and properties come out sorted by name, whatever their order in the input, and values
  // are written anew from what was parsed: TRUE becomes true, 0.5 becomes 0.500000.
  const std::string expected =
      "{\"Classes\":[{\"ClassName\":\"EQCurve\",\"Properties\":[" + property("c", "Color", "FF8000.80") + "," +
      property("r", "Rect", "1, 2, 3, 4") + "]},{\"ClassName\":\"Knob\",\"Properties\":[" +
      property("a", "Bool", "true") + "," + property("b", "Float", "0.500000") + "]}]}\n";
  EXPECT_EQ(expected, out.get().StdString());

  // Written text must be a fixed point: loading it and writing again gives the same characters.
  Util::StyleSheet again;
  ASSERT_TRUE(again.load(out.get(), serializer));
  EXPECT_EQ(out.get(), again.toJSON(serializer).get());

  Util::StyleSheet empty;
  EXPECT_STREQ("{\"Classes\":[]}\n", empty.toJSON(serializer).get().CStr());
}

TEST_F(StyleSheetTest, ToJSONIsUnsetWhenAValueCannotBeWritten) {
  sheet.setProperty(String("A"), String("ok"), String("Int"), boost::any(1));
  // setProperty accepts a double under the type name Int; the mismatch shows only in toJSON, which
  // then gives no text at all, not even for class A.
  sheet.setProperty(String("B"), String("bad"), String("Int"), boost::any(1.0));
  EXPECT_FALSE(sheet.toJSON(serializer).valid());

  Util::StyleSheet unregistered;
  unregistered.setProperty(String("A"), String("files"), String("FilePaths"), boost::any(String("/a")));
  EXPECT_FALSE(unregistered.toJSON(serializer).valid());
}

TEST_F(StyleSheetTest, MutatedDocumentsEndInAResult) {
  const std::string original = "{\"Classes\":[{\"ClassName\":\"W\",\"Properties\":[" +
                               property("a", "Rect", "1, 2, 3, 4") + "," + property("b", "Color", "#FF0000.80") +
                               "," + property("c", "Float Range", "1, 2") + "]}]}";
  // A fixed seed makes each run produce the same 400 documents, so a failure can be repeated. The
  // unsigned arithmetic wraps by definition.
  uint32_t seed = 777;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  const char alphabet[] = "{}[]\":,\\0 nul-e.\x80";
  for (int round = 0; round < 400; ++round) {
    std::string doc = original;
    // One to three edits per document, and each removes at most one character, so doc never
    // becomes empty and the modulo by its size stays valid.
    for (int k = 0; k < 1 + round % 3; ++k) {
      size_t at = next() % doc.size();
      if (next() % 3 == 0)
        doc.erase(at, 1);
      else
        doc[at] = alphabet[next() % (sizeof alphabet - 1)];
    }
    Util::StyleSheet s;
    // The result is not checked, since an edit may leave the document loadable; the test asks only
    // that both calls return.
    if (s.load(String(doc), serializer)) s.toJSON(serializer);
  }
}

}  // namespace
