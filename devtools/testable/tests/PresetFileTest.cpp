/*
 * Exercises reading and writing presets as JSON and XML, from strings through ReadJSON and ReadXML
 * and from real files in a temporary folder. ErrorOf turns a LoadError into text, so the error
 * tables can compare whole messages. JSON values come back typed as bool, unsigned, float or
 * string, while XML values come back as text. The write tests compare the exact file content first
 * and then read the file again, which shows what each format keeps and what it changes.
 */
#include <gtest/gtest.h>
#include <tinyxml2.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "devtools/testable/TestablePreset.h"

using TestablePreset::Preset;

namespace {

// The callers here leave base at its default, since none of their texts opens a file; relative
// paths are tested through readPresetFile. The version matters only for texts with a "versions"
// member.
Preset ReadJSON(const std::string& text, uint32_t version = 1, const String& base = "/") {
  std::istringstream in(text);
  return TestablePreset::readJSONPreset(in, version, base);
}

Preset ReadXML(const std::string& text) {
  std::istringstream in(text);
  return TestablePreset::readXMLPreset(in);
}

// Only LoadError is turned into text. Another exception type passes through and fails the test, so
// a matching message also proves the type.
template <typename F>
std::string ErrorOf(F f) {
  try {
    f();
  } catch (const Preset::LoadError& e) {
    return e.what();
  }
  // Matches none of the expected messages, so a call that succeeds where an error is due shows up
  // in the comparison.
  return "(no LoadError)";
}

std::string JSONError(const std::string& text, uint32_t version = 1) {
  return ErrorOf([&] { ReadJSON(text, version); });
}

std::string XMLError(const std::string& text) {
  return ErrorOf([&] { ReadXML(text); });
}

// GoogleTest makes a new fixture object for each test, so tests do not see each other's files.
class TempFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tdsp-preset-XXXXXX";
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without its
    // folder.
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  // Removes the folder with its content, so tests can leave their files where they are.
  void TearDown() override { std::system(("rm -rf '" + folder_ + "'").c_str()); }
  std::string path(const std::string& name) const { return folder_ + "/" + name; }
  // A file that cannot be opened gives an empty string, which then fails the caller's comparison.
  static std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string folder_;
};

}  // namespace

TEST(PresetJSON, ParameterKindsSeedAndOrder) {
  // The name may be any value but null, and the seed 7.9 is cut to 7. A number becomes unsigned if
  // it is integral and fits 32 bits, so both 3 and 3.0 do; -3, 0.5 and 4294967296 (2^32) become
  // floats.
  const Preset p = ReadJSON(R"({ // comments are accepted
    "name": 5, "seed": 7.9,
    "parameters": {"u": 3, "r": 3.0, "neg": -3, "half": 0.5, "s": "0.5", "b": true, "big": 4294967296}})");
  EXPECT_TRUE(p.hasSeed());
  EXPECT_EQ(p.getSeed(), 7u);
  const auto& ps = p.getParameters();
  ASSERT_EQ(ps.size(), 7u);
  // Ascending by key.
  const char* names[] = {"b", "big", "half", "neg", "r", "s", "u"};
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(ps[i].name, names[i]);
  // boost::get throws if the variant holds another type, so each of these lines checks the chosen
  // type as well as the value.
  EXPECT_EQ(boost::get<bool>(ps[0].value), true);
  EXPECT_EQ(boost::get<float>(ps[1].value), 4294967296.0f);
  EXPECT_EQ(boost::get<float>(ps[2].value), 0.5f);
  EXPECT_EQ(boost::get<float>(ps[3].value), -3.0f);
  EXPECT_EQ(boost::get<uint32_t>(ps[4].value), 3u);
  EXPECT_EQ(boost::get<std::string>(ps[5].value), "0.5");
  EXPECT_EQ(boost::get<uint32_t>(ps[6].value), 3u);

  EXPECT_EQ(ReadJSON(R"({"name": "x", "seed": true})").getSeed(), 1u);
  // A null seed counts as no seed, whereas true above counts as 1.
  EXPECT_FALSE(ReadJSON(R"({"name": "x", "seed": null})").hasSeed());
  EXPECT_TRUE(ReadJSON(R"({"name": "x"})").getParameters().empty());
}

TEST(PresetJSON, FormatErrors) {
  // The line break inside some messages belongs to the JSON text of the quoted value. Channels and
  // samples are counted from 1. Version bounds are inclusive, so 2..3 and 1..2 overlap at 2, and
  // the message names them in file order. An entry without "parameters" still takes part in the
  // overlap check.
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {R"({"nam": 1})", "Expected a 'name' member."},
      {R"({"name": null})", "Expected a 'name' member."},
      {R"({"name": 1, "seed": "7"})", "Seed value '\"7\"\n' is not convertible to an unsigned integer."},
      {R"({"name": 1, "seed": -1})", "Seed value '-1\n' is not convertible to an unsigned integer."},
      {R"({"name": 1, "parameters": [1]})", "The 'parameters' member must be an object."},
      {R"({"name": 1, "parameters": {"p": null}})", "Parameter \"p\" has value \"null\n\" which cannot be handled."},
      {R"({"name": 1, "versions": {}})", "The 'versions' member must be an array."},
      {R"({"name": 1, "versions": [null]})", "Expected a 'min' member."},
      {R"({"name": 1, "versions": [{"min": -1}]})", "The 'min' member must be positive."},
      {R"({"name": 1, "versions": [{"min": 1.5}]})", "The 'min' member must be integral."},
      {R"({"name": 1, "versions": [{"min": 0, "max": 0.5}]})", "The 'max' member must be integral."},
      {R"({"name": 1, "versions": [{"min": 4, "max": 3}]})",
       "The minimum version, 4, is greater than the maximum version, 3."},
      {R"({"name": 1, "versions": [{"min": 2, "max": 3, "parameters": {}}, {"min": 1, "max": 2}]})",
       "Two different version objects have overlapping ranges: (2, 3) and (1, 2)."},
      {R"({"name": 1, "versions": [{"min": 1, "max": 5, "parameters": {}}]})",
       "Did not find any preset for version 7."},
      {R"({"name": 1, "versions": [{"min": 7}]})", "Did not find any preset for version 7."},
      {R"({"name": 1, "aux_input_streams": [[1]]})", "All aux stream keys must be strings."},
      {R"({"name": 1, "aux_input_streams": {"a": [[1, 2], [3]]}})",
       "Channel 2 has a different number of samples from the other channels. Expected 2 samples, found 1."},
      {R"({"name": 1, "aux_input_streams": {"a": [[1, "x"]]}})",
       "Channel 1, sample 2 must be convertible to a real number."},
      {R"({"name": 1, "aux_input_streams": {"a": [1]}})", "All aux stream channels must themselves be arrays."},
      {R"({"name": 1, "aux_input_streams": {"a": {"file": 1}}})",
       "All aux stream values must be arrays or file objects."},
      {R"({"name": 1, "aux_input_streams": {"a": 3}})", "All aux stream values must be arrays or file objects."},
  };
  // Version 7 lies outside 1..5, so that case finds no preset. The entry with "min" 7 does cover
  // it but has no "parameters", so it gives the same message.
  for (const Case& c : cases) EXPECT_EQ(JSONError(c.text, 7), c.message) << c.text;
  // rfind with position 0 tests for a prefix. The rest of the message is the JSON library's own
  // wording and is left open.
  EXPECT_EQ(JSONError("{").rfind("JSON parsing error:\n* Line 1, Column 2", 0), 0u) << JSONError("{");
}

// In the ordering case the first two entries overlap at 2, and the third has 9 above 1. The third
// is reported, so each element is checked before any two are compared. In the last case 3000000000
// is above the signed 32-bit maximum of 2147483647.
TEST(PresetJSON, VersionSelection) {
  const char* text = R"({"name": 1, "parameters": {"top": 1},
    "versions": [{"min": 0, "max": 2, "parameters": {"low": 1}}, {"min": 3, "parameters": {"high": 2}}]})";
  // Versions 0 and 2 are both ends of the first range, and 3 is the start of the second.
  EXPECT_EQ(ReadJSON(text, 0).getParameters().at(0).name, "low");
  EXPECT_EQ(ReadJSON(text, 2).getParameters().at(0).name, "low");
  EXPECT_EQ(ReadJSON(text, 3).getParameters().at(0).name, "high");
  // An entry without "max" has no upper end, so even the largest uint32_t matches.
  EXPECT_EQ(ReadJSON(text, 4294967295u).getParameters().at(0).name, "high");
  // With "versions" the top-level set is ignored even without a match.
  EXPECT_EQ(JSONError(R"({"name": 1, "parameters": {"top": 1}, "versions": [{"min": 3}]})", 1),
            "Did not find any preset for version 1.");
  // Errors come in order: element errors, then the overlap, then the missing preset.
  EXPECT_EQ(JSONError(R"({"name": 1, "versions": [{"min": 1, "max": 2}, {"min": 2}, {"min": 9, "max": 1}]})"),
            "The minimum version, 9, is greater than the maximum version, 1.");
  // A library range error passes through as it is.
  EXPECT_THROW(ReadJSON(R"({"name": 1, "versions": [{"min": 3000000000}]})"), std::exception);
}

TEST(PresetJSON, InlineAuxStreams) {
  const Preset p = ReadJSON(R"({"name": 1, "aux_input_streams": {"b": [[null, true]], "a": [], "c": []}})");
  const auto& streams = p.getAuxInputStreams();
  ASSERT_EQ(streams.size(), 3u);
  // An empty array keeps the stream's key but gives it no channels.
  EXPECT_TRUE(streams.at("a").empty());
  ASSERT_EQ(streams.at("b").size(), 1u);
  // In a channel, null converts to 0 and true to 1.
  EXPECT_EQ(streams.at("b")[0], (std::vector<float>{0.0f, 1.0f}));
  // An empty array is accepted in place of an object; the error table shows that a filled one is
  // not.
  EXPECT_TRUE(ReadJSON(R"({"name": 1, "aux_input_streams": []})").getAuxInputStreams().empty());
}

TEST_F(TempFolder, AuxStreamFromFileRelativeToPreset) {
  // The samples go through sox into a float WAV, then back through our decoder.
  {
    std::ofstream raw(path("in.f32"), std::ios::binary);
    // Samples are interleaved, left then right for each frame. They are exact in binary, so the
    // checks below can compare without a tolerance.
    const float samples[] = {0.25f, -0.5f, 0.75f, 0.875f, -1.0f, 0.125f};  // 3 frames, 2 channels
    raw.write(reinterpret_cast<const char*>(samples), sizeof samples);
  }
  // A raw file has no header, so sox must be told encoding, width, rate and channel count. The
  // test needs sox on the PATH. The enclosing block has closed the stream by now, so the samples
  // are on disk.
  const std::string sox = "sox -t raw -e floating-point -b 32 -r 8000 -c 2 '" + path("in.f32") +
                          "' -e floating-point -b 32 '" + path("aux.wav") + "'";
  ASSERT_EQ(std::system(sox.c_str()), 0);
  {
    std::ofstream out(path("p.json"));
    // The bare file name can only be found if it is resolved against the preset's own folder and
    // not the working directory.
    out << R"({"name": "x", "aux_input_streams": {"side": {"file": "aux.wav"}}})";
    std::ofstream bad(path("bad.json"));
    bad << R"({"name": "x", "aux_input_streams": {"side": {"file": "missing.wav"}}})";
  }
  const Preset p = TestablePreset::readPresetFile(String(path("p.json")), 1);
  const auto& side = p.getAuxInputStreams().at("side");
  ASSERT_EQ(side.size(), 2u);
  // The first channel takes every second sample starting with the first: 0.25, 0.75, -1.
  EXPECT_EQ(side[0], (std::vector<float>{0.25f, 0.75f, -1.0f}));
  EXPECT_EQ(side[1], (std::vector<float>{-0.5f, 0.875f, 0.125f}));
  // The message holds the resolved path, not the name as written in the preset.
  EXPECT_EQ(ErrorOf([&] { TestablePreset::readPresetFile(String(path("bad.json")), 1); }),
            "Could not create a decoder for \"" + path("missing.wav") + "\".");
}

TEST_F(TempFolder, FileTypeByExtension) {
  // The extension is case-sensitive, so "p.JSON" is refused. None of these files exists, yet the
  // read error is about the type, which shows that the type is settled before the content matters.
  for (const char* name : {"p.JSON", "p.txt", "p"}) {
    const std::string expected = "Could not determine the filetype of \"" + path(name) + "\".";
    EXPECT_EQ(ErrorOf([&] { TestablePreset::readPresetFile(String(path(name)), 1); }), expected);
    const Preset empty(false, 0, {}, {});
    EXPECT_EQ(ErrorOf([&] { TestablePreset::writePresetFile(empty, "n", String(path(name))); }), expected);
  }
  // A file that cannot be opened reads as empty, in the chosen format.
  EXPECT_EQ(ErrorOf([&] { TestablePreset::readPresetFile(String(path("none.xml")), 1); })
                .rfind("tinyxml error code " + std::to_string(int(tinyxml2::XML_ERROR_EMPTY_DOCUMENT)), 0),
            0u);
  EXPECT_EQ(ErrorOf([&] { TestablePreset::readPresetFile(String(path("none.json")), 1); })
                .rfind("JSON parsing error:\n", 0),
            0u);
}

TEST_F(TempFolder, JSONWriteReadBack) {
  // "f" is listed twice, but a JSON object holds one value for a key: the later 0.25 replaces 0.1,
  // and five parameters come back from six.
  const Preset p(true, 42,
                 {{"f", 0.1f}, {"i", 3.0f}, {"b", true}, {"u", uint32_t(4000000000u)}, {"s", std::string("a\"b")},
                  {"f", 0.25f}},
                 {{"aux", {{1.0f}}}});
  TestablePreset::writePresetFile(p, "My DSP", String(path("p.json")));
  // Keys are written in sorted order, not in the order of the list. The aux stream is not written,
  // so it is empty after reading.
  EXPECT_EQ(ReadAll(path("p.json")),
            "{\n   \"name\" : \"My DSP\",\n   \"parameters\" : {\n      \"b\" : true,\n      \"f\" : 0.25,\n"
            "      \"i\" : 3,\n      \"s\" : \"a\\\"b\",\n      \"u\" : 4000000000\n   },\n   \"seed\" : 42\n}\n");
  const Preset back = TestablePreset::readPresetFile(String(path("p.json")), 1);
  EXPECT_EQ(back.getSeed(), 42u);
  EXPECT_TRUE(back.getAuxInputStreams().empty());
  const auto& ps = back.getParameters();
  ASSERT_EQ(ps.size(), 5u);
  EXPECT_EQ(boost::get<float>(ps[1].value), 0.25f);
  EXPECT_EQ(boost::get<uint32_t>(ps[2].value), 3u);  // integral floats come back unsigned
  EXPECT_EQ(boost::get<std::string>(ps[3].value), "a\"b");
  EXPECT_EQ(boost::get<uint32_t>(ps[4].value), 4000000000u);

  // Reals as "%.17g" writes them: integral ones without a fraction, large
  // ones with an exponent, infinities as 1e+9999.
  struct Real {
    float value;
    const char* text;
  } reals[] = {{-3.0f, "-3"},         {16777216.0f, "16777216"},   {4294967296.0f, "4294967296"},
               {1e17f, "99999998430674944"}, {1.0000000702060954e17f, "1.0000000702060954e+17"}, {0.5f, "0.5"}, {INFINITY, "1e+9999"}, {-INFINITY, "-1e+9999"}};
  // 1e17f is really 99999998430674944, whose 17 digits just fit "%.17g". The next float up has 18
  // digits, so it is rounded to 17 and written with an exponent.
  for (const Real& r : reals) {
    TestablePreset::writePresetFile(Preset(false, 0, {{"r", r.value}}, {}), "n", String(path("r.json")));
    EXPECT_EQ(ReadAll(path("r.json")), std::string("{\n   \"name\" : \"n\",\n   \"parameters\" : {\n      \"r\" : ") +
                                           r.text + "\n   }\n}\n")
        << r.value;
  }

  // A fraction survives the round trip exactly.
  TestablePreset::writePresetFile(Preset(false, 0, {{"f", 0.1f}}, {}), "n", String(path("q.json")));
  const Preset q = TestablePreset::readPresetFile(String(path("q.json")), 1);
  EXPECT_FALSE(q.hasSeed());
  // Seventeen significant digits are more than enough to restore a float exactly, so no tolerance
  // is needed.
  EXPECT_EQ(boost::get<float>(q.getParameters().at(0).value), 0.1f);

  TestablePreset::writePresetFile(Preset(false, 0, {}, {}), "n", String(path("e.json")));
  // An empty parameter list is written as null, and the reader must accept null as an empty set
  // for the file to load again.
  EXPECT_NE(ReadAll(path("e.json")).find("\"parameters\" : null"), std::string::npos);
  EXPECT_TRUE(TestablePreset::readPresetFile(String(path("e.json")), 1).getParameters().empty());
}

// This system's own rule: a NaN parameter is refused when writing (written
// as null it would make the file unreadable), and a file that cannot be
// made is an error in words, not a save that fails silently.
TEST_F(TempFolder, WriteFailuresAreErrors) {
  const Preset nan(false, 0, {{"f", NAN}}, {});
  for (const char* name : {"n.json", "n.xml"}) {
    EXPECT_EQ(ErrorOf([&] { TestablePreset::writePresetFile(nan, "n", String(path(name))); }),
              "Parameter \"f\" is not a number and cannot be written.");
    // The value must be checked before the file is opened; otherwise a refused write would leave
    // an empty file or wipe an existing one.
    EXPECT_FALSE(std::ifstream(path(name)).good()) << name;
  }
  const Preset p(false, 0, {{"u", uint32_t(1)}}, {});
  // The folder "no" is never created, so the file cannot be opened although the preset itself is
  // valid.
  for (const char* name : {"no/p.json", "no/p.xml"})
    EXPECT_EQ(ErrorOf([&] { TestablePreset::writePresetFile(p, "n", String(path(name))); }),
              "Could not write the file \"" + path(name) + "\".");
}

TEST(PresetXML, Reading) {
  // The root element's tag and its Name are not checked, and text and comments between the
  // parameters are skipped. The seed " 12abc" is read as 12, as leading blanks and trailing
  // characters are allowed.
  const Preset p = ReadXML(
      "<?xml version=\"1.0\"?><!-- c --><Other Name=\"ignored\" Seed=\" 12abc\">text<Parameter Name=\"a\" "
      "Value=\"1.5\"/>between<!-- c --><Parameter Name=\"a\" Value=\"&lt;&amp;\"/></Other>");
  EXPECT_EQ(p.getSeed(), 12u);
  // Both parameters named "a" are kept, in file order, unlike the JSON form, where one key has one
  // value.
  ASSERT_EQ(p.getParameters().size(), 2u);
  EXPECT_EQ(boost::get<std::string>(p.getParameters()[0].value), "1.5");
  EXPECT_EQ(boost::get<std::string>(p.getParameters()[1].value), "<&");
  // A negative seed wraps around modulo 2^32, so -1 becomes 4294967295, while 4294967296 in the
  // error table below is refused as too large.
  EXPECT_EQ(ReadXML("<T Seed=\"-1\"/>").getSeed(), 4294967295u);
  EXPECT_FALSE(ReadXML("<T/>").hasSeed());
}

TEST(PresetXML, Errors) {
  // The text "-" has a sign but no digits, so it is not a number. The two attribute cases leave
  // out one attribute each.
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"<?xml version=\"1.0\"?><!-- only -->", "Did not find any top-level effect to read."},
      {"<T Seed=\"abc\"/>", "Could not parse seed \"abc\"."},
      {"<T Seed=\"-\"/>", "Could not parse seed \"-\"."},
      {"<T Seed=\"4294967296\"/>", "Could not parse seed \"4294967296\"."},
      {"<T><Param Name=\"a\" Value=\"1\"/></T>", "Expected \"Parameter\" element inside effect"},
      {"<T><Parameter Value=\"1\"/></T>", "Expected parameter element to have a \"Name\" attribute."},
      {"<T><Parameter Name=\"a\"/></T>", "Expected parameter element to have a \"Value\" attribute."},
  };
  for (const Case& c : cases) EXPECT_EQ(XMLError(c.text), c.message) << c.text;
  const std::string empty = "tinyxml error code " + std::to_string(int(tinyxml2::XML_ERROR_EMPTY_DOCUMENT));
  // The colon is part of the comparison, so that the code cannot match as the start of a longer
  // number. The text after it comes from tinyxml2.
  EXPECT_EQ(XMLError("").substr(0, empty.size() + 1), empty + ":") << XMLError("");
}

TEST_F(TempFolder, XMLWriteReadBack) {
  // Unlike JSON, the XML form keeps both "f" entries and the list order. Floats get six decimals,
  // so -1e-7 is written as "-0.000000", and a bool is written as 0 or 1.
  const Preset p(false, 0,
                 {{"f", 0.1f}, {"tiny", -1e-7f}, {"b", false}, {"u", uint32_t(7)}, {"s", std::string("<a&\"b>")},
                  {"f", 2.0f}},
                 {});
  TestablePreset::writePresetFile(p, "My <DSP>", String(path("p.xml")));
  EXPECT_EQ(ReadAll(path("p.xml")),
            "<TestableDSP Name=\"My &lt;DSP&gt;\" Seed=\"0\">\n"
            "    <Parameter Name=\"f\" Value=\"0.100000\"/>\n"
            "    <Parameter Name=\"tiny\" Value=\"-0.000000\"/>\n"
            "    <Parameter Name=\"b\" Value=\"0\"/>\n"
            "    <Parameter Name=\"u\" Value=\"7\"/>\n"
            "    <Parameter Name=\"s\" Value=\"&lt;a&amp;&quot;b&gt;\"/>\n"
            "    <Parameter Name=\"f\" Value=\"2.000000\"/>\n"
            "</TestableDSP>\n");
  // The XML form has no version ranges, so version 99 reads the same parameters.
  const Preset back = TestablePreset::readPresetFile(String(path("p.xml")), 99);
  // Without a seed the written 0 comes back as a seed.
  EXPECT_TRUE(back.hasSeed());
  EXPECT_EQ(back.getSeed(), 0u);
  ASSERT_EQ(back.getParameters().size(), 6u);
  EXPECT_EQ(boost::get<std::string>(back.getParameters()[4].value), "<a&\"b>");
  // The float 2 comes back as the text "2.000000"; it becomes a number again only when the preset
  // is applied.
  EXPECT_EQ(boost::get<std::string>(back.getParameters()[5].value), "2.000000");
}
