/*
 * Builds presets in memory, runs them through applyPreset on a fake DSP, and compares either the
 * setter calls it recorded or the full error text. The fake's sets list holds one string for a
 * setter call, made of type, index and value, in call order, while params holds the resulting
 * values. InvalidOf turns the expected exception into text, so a failure can be compared like a
 * value. Later tests cover seeded random values, the bounds of the random helpers and a round trip
 * through an XML file.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <stdexcept>

#include "devtools/testable/TestablePreset.h"
#include "devtools/testable/tests/FakeTestableDSP.h"

using TestablePreset::Preset;
using testable_test::FakeParam;
using testable_test::FakeTestableDSP;

namespace {

// 0 Gain float -1..1, 1 Mode uint 0..3 (2 named "Wide"), 2 On bool, 3 Blob string, 4 Level float 0..1.
FakeTestableDSP MakeDSP() {
  // The position in this list is the parameter's index, and the tests hard-code it, as in "float 4
  // 0.75" for Level. Add new parameters at the end, and extend the list of names expected in the
  // missing-parameter message.
  return FakeTestableDSP({FakeParam::Float("Gain", 0, -1, 1), FakeParam::UInt("Mode", 0, 0, 3, {{2, "Wide"}}),
                          FakeParam::Bool("On", false), FakeParam::Text("Blob", ""),
                          FakeParam::Float("Level", 0, 0, 1)});
}

Preset Make(Preset::Parameters parameters, bool hasSeed = false, uint32_t seed = 0) {
  return Preset(hasSeed, seed, std::move(parameters), {});
}

// Catches only InvalidPresetError; another exception type escapes and fails the test. The DSP
// comes by reference so that the caller can still check which values were set before the error.
std::string InvalidOf(const Preset& preset, FakeTestableDSP& dsp) {
  try {
    TestablePreset::applyPreset(preset, dsp);
  } catch (const Preset::InvalidPresetError& e) {
    return e.what();
  }
  // Stands for success, so EXPECT_NE against this text means that some InvalidPresetError was
  // thrown, whatever its message.
  return "(no InvalidPresetError)";
}

// Prefix for errors met while one value is converted. A missing name, or a wrong type for a string
// parameter, is reported without it.
const std::string kWrap = "Error encountered while processing parameter ";

}  // namespace

TEST(ApplyPreset, ConversionsThatSet) {
  // Text for numbers may have leading blanks and trailing characters: " 1x" gives 1 and
  // "1.5e-1abc" gives 0.15, shown with nine digits as 0.150000006. The Blob text is base64; the
  // length 12 counts the nine characters of "string 3 " and three decoded bytes, and the expected
  // value then ends with one zero byte.
  struct Case {
    Preset::Parameter parameter;
    std::string set;
  } cases[] = {
      {{"On", uint32_t(1)}, "bool 2 1"},
      {{"On", uint32_t(0)}, "bool 2 0"},
      {{"On", true}, "bool 2 1"},
      {{"On", std::string(" 1x")}, "bool 2 1"},
      {{"Gain", uint32_t(1)}, "float 0 1"},
      {{"Gain", -0.5f}, "float 0 -0.5"},
      {{"Level", std::string("0.75")}, "float 4 0.75"},
      {{"Level", std::string("1.5e-1abc")}, "float 4 0.150000006"},
      {{"Mode", uint32_t(3)}, "uint 1 3"},
      {{"Mode", std::string("Wide")}, "uint 1 2"},
      {{"Mode", std::string("2")}, "uint 1 2"},
      {{"Blob", std::string("AQID")}, std::string("string 3 \x01\x02\x03", 12) + std::string(1, '\0')},
      {{"Blob", std::string()}, "string 3 "},
  };
  for (const Case& c : cases) {
    // A new DSP for each case keeps earlier calls out of sets, so the comparison with a
    // one-element list also proves that there was no second call.
    FakeTestableDSP dsp = MakeDSP();
    TestablePreset::applyPreset(Make({c.parameter}), dsp);
    EXPECT_EQ(dsp.sets, std::vector<std::string>{c.set}) << c.parameter.name;
  }
}

TEST(ApplyPreset, ConversionErrors) {
  // NaN must fail the range check although it is neither below 0 nor above 1. The text
  // "4294967296" is 2^32, one more than a uint holds, so it fails in parsing and not in the range
  // check. The "j" and "f" in the Blob messages are the compiler's type names for unsigned int and
  // float.
  struct Case {
    Preset::Parameter parameter;
    std::string message;
  } cases[] = {
      {{"On", uint32_t(2)}, kWrap + "\"On\": Could not convert the integer \"2\" to bool. Only 0 or 1 are allowed."},
      {{"Gain", true},
       kWrap + "\"Gain\": The parameter value '1' (bool) cannot be converted to the type of the TestableDSP "
               "parameter, float."},
      {{"Mode", 2.5f},
       kWrap + "\"Mode\": The parameter value '2.5' (float) cannot be converted to the type of the TestableDSP "
               "parameter, uint."},
      {{"On", 0.5f},
       kWrap + "\"On\": The parameter value '0.5' (float) cannot be converted to the type of the TestableDSP "
               "parameter, bool."},
      {{"Level", std::string("1.5")},
       kWrap + "\"Level\": Parameter value \"1.5\" is out of the expected range [0 1]."},
      {{"Level", NAN}, kWrap + "\"Level\": Parameter value \"nan\" is out of the expected range [0 1]."},
      {{"Mode", uint32_t(4)}, kWrap + "\"Mode\": Parameter value \"4\" is out of the expected range [0 3]."},
      {{"Mode", std::string("Narrow")}, kWrap + "\"Mode\": Could not parse parameter value \"Narrow\"."},
      {{"Mode", std::string("4294967296")}, kWrap + "\"Mode\": Could not parse parameter value \"4294967296\"."},
      {{"On", std::string("true")}, kWrap + "\"On\": Could not parse parameter value \"true\"."},
      {{"Blob", uint32_t(5)}, "Parameter 3 has the wrong type. Expected string, found j"},
      {{"Blob", 1.0f}, "Parameter 3 has the wrong type. Expected string, found f"},
  };
  for (const Case& c : cases) {
    FakeTestableDSP dsp = MakeDSP();
    EXPECT_EQ(InvalidOf(Make({c.parameter}), dsp), c.message) << c.parameter.name;
  }
}

TEST(ApplyPreset, NothingIsSetUntilEveryValueConverts) {
  FakeTestableDSP dsp = MakeDSP();
  // Gain is valid and comes first, yet nothing may be set because a later name is unknown. The
  // message lists the parameters by name, with the index in brackets.
  EXPECT_EQ(InvalidOf(Make({{"Gain", 0.5f}, {"Missing", 1.0f}}), dsp),
            "Parameter \"Missing\" could not be found. Here is a list of the parameters in this TestableDSP "
            "instance:\n[3] Blob\n[0] Gain\n[4] Level\n[1] Mode\n[2] On");
  EXPECT_TRUE(dsp.sets.empty());
  EXPECT_NE(InvalidOf(Make({{"Gain", 0.5f}, {"Level", 2.0f}}), dsp), "(no InvalidPresetError)");
  EXPECT_TRUE(dsp.sets.empty());

  // The apply pass stops at a wrong type with the earlier values already set.
  EXPECT_NE(InvalidOf(Make({{"Gain", 0.5f}, {"Blob", true}, {"On", true}}), dsp), "(no InvalidPresetError)");
  // On comes after the failing Blob and is never reached, so Gain's call is the only one.
  EXPECT_EQ(dsp.sets, std::vector<std::string>{"float 0 0.5"});

  // A name listed twice is set twice, in list order.
  dsp.sets.clear();
  TestablePreset::applyPreset(Make({{"Gain", 0.5f}, {"Mode", uint32_t(1)}, {"Gain", -0.25f}}), dsp);
  EXPECT_EQ(dsp.sets, (std::vector<std::string>{"float 0 0.5", "uint 1 1", "float 0 -0.25"}));
}

TEST(ApplyPreset, FaultyObjectsAreLogicErrors) {
  // B sits between the two parameters named A, so the reported indexes are 0 and 2.
  FakeTestableDSP twice({FakeParam::Float("A", 0, 0, 1), FakeParam::Bool("B", false), FakeParam::Float("A", 0, 0, 1)});
  try {
    // An empty preset is enough to raise the error: the DSP's names are checked even when no
    // parameter is to be set.
    TestablePreset::applyPreset(Make({}), twice);
    FAIL();
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(),
                 "Unexpected: This TestableDSP instance has more than one parameter named \"A\". The first instance "
                 "had index 0, and the second, which was just found, had index 2.");
  }
  FakeTestableDSP odd({FakeParam::Float("A", 0, 0, 1)});
  // Overwrites the type with a number that has no conversion. This surfaces as InvalidPresetError
  // with the usual prefix, since it is found while "A" is being converted.
  odd.params[0].type = 7;
  EXPECT_EQ(InvalidOf(Make({{"A", 1.0f}}), odd), kWrap + "\"A\": Parameter \"A\" has unsupported type (7)");
}

TEST(ApplyPreset, RandomValuesRepeatWithTheSeedAndStayInRange) {
  // The text "*" asks for a random value within the parameter's range.
  const Preset::Parameters stars = {{"Gain", std::string("*")}, {"Mode", std::string("*")},
                                    {"On", std::string("*")}, {"Level", std::string("*")}};
  auto run = [&](const Preset& preset) {
    FakeTestableDSP dsp = MakeDSP();
    TestablePreset::applyPreset(preset, dsp);
    return dsp;
  };
  const FakeTestableDSP a = run(Make(stars, true, 99));
  EXPECT_EQ(a.sets, run(Make(stars, true, 99)).sets);
  EXPECT_NE(a.sets, run(Make(stars, true, 100)).sets);
  // Without a seed the generator keeps its default seed.
  EXPECT_EQ(run(Make(stars)).sets, run(Make(stars, true, 5489)).sets);
  EXPECT_NE(run(Make(stars)).sets, run(Make(stars, true, 0)).sets);

  // The first draw of the default generator: 3499211612 * 2^-32.
  std::mt19937 reference;
  // With Gain as the only parameter, it receives the first draw. Here r is about 0.8147, and over
  // the range -1..1 that gives 2 * 0.8147 - 1, about 0.6294. The comparison is exact, so the draw
  // must be cast to float before it is scaled.
  const float r = static_cast<float>(reference()) * (1.0f / 4294967296.0f);
  EXPECT_EQ(run(Make({{"Gain", std::string("*")}})).params[0].f, 2.0f * r - 1.0f);

  for (uint32_t seed = 0; seed < 200; ++seed) {
    const FakeTestableDSP d = run(Make(stars, true, seed));
    EXPECT_TRUE(d.params[0].f >= -1 && d.params[0].f <= 1);
    // Mode is unsigned with a minimum of 0, so only the upper bound can be broken.
    EXPECT_LE(d.params[1].u, 3u);
    EXPECT_TRUE(d.params[4].f >= 0 && d.params[4].f <= 1);
  }
}

TEST(ApplyPreset, RandomEdgesStayInRange) {
  // A draw of 0 over a range from 0 rounds to -1 before the mend.
  EXPECT_EQ(TestablePreset::randomUnsigned(0.0f, 0, 3), 0u);
  EXPECT_EQ(TestablePreset::randomUnsigned(0.0f, 5, 9), 5u);
  // 0.99999994 is the largest float below 1, so this is the highest draw that stays under 1.
  EXPECT_EQ(TestablePreset::randomUnsigned(0.99999994f, 0, 3), 3u);
  EXPECT_EQ(TestablePreset::randomUnsigned(0.5f, 0, 3), 2u);
  // At the top of the unsigned range the bounds round up to 2^32 in single precision.
  for (float r : {0.0f, 0.25f, 0.5f, 0.99999994f}) {
    // Floats just below 2^32 are 256 apart, so both bounds become the same float. Only the lower
    // bound is checked, as no uint32_t can exceed the upper one.
    const uint32_t v = TestablePreset::randomUnsigned(r, 4294967290u, 4294967295u);
    EXPECT_GE(v, 4294967290u) << r;
  }
  EXPECT_EQ(TestablePreset::randomUnsigned(0.5f, 0, 4294967295u), 2147483648u);
  // The width of the whole float range overflows to infinity.
  for (float r : {0.0f, 0.5f, 0.99999994f}) {
    // 3e38 - (-3e38) is 6e38, above the float maximum of about 3.4e38, so a plain min + r * (max -
    // min) would not stay finite.
    const float v = TestablePreset::randomFloat(r, -3e38f, 3e38f);
    EXPECT_TRUE(v >= -3e38f && v <= 3e38f) << r << " gives " << v;
  }
  EXPECT_EQ(TestablePreset::randomFloat(0.5f, -3e38f, 3e38f), 0.0f);
}

TEST(ApplyPreset, ValueNameSearchIsBounded) {
  // The range holds 2^32 values. Asking for the name of each one would take billions of queries,
  // so the search stops at a limit, and "One" at value 1 lies within it.
  FakeTestableDSP dsp({FakeParam::UInt("Wide", 0, 0, 4294967295u, {{1, "One"}})});
  EXPECT_EQ(InvalidOf(Make({{"Wide", std::string("Nope")}}), dsp),
            kWrap + "\"Wide\": Could not parse parameter value \"Nope\".");
  EXPECT_LE(dsp.nameQueries, TestablePreset::kMaxValueNameSearch);
  TestablePreset::applyPreset(Make({{"Wide", std::string("One")}, {"Wide", std::string("*")}}, true, 3), dsp);
  ASSERT_EQ(dsp.sets.size(), 2u);
  EXPECT_EQ(dsp.sets[0], "uint 0 1");
}

TEST(ApplyPreset, XMLValuesAreParsedWhenApplied) {
  // A float written as 0.100000 comes back as text and parses to the float 0.1.
  FakeTestableDSP dsp = MakeDSP();
  TestablePreset::applyPreset(Make({{"Level", std::string("0.100000")}, {"On", std::string("1")}}), dsp);
  EXPECT_EQ(dsp.params[4].f, 0.1f);
  EXPECT_TRUE(dsp.params[2].b);
}

// An infinite float is written to XML as "inf" or "-inf"; both read back and
// apply where the range holds them. Other words stay errors.
TEST(ApplyPreset, AnInfinityWrittenToXMLReadsBackAndApplies) {
  const float inf = std::numeric_limits<float>::infinity();
  // mkdtemp replaces the X characters in place, so this must be a writable array and not a pointer
  // to a literal.
  char folder[] = "/tmp/tdsp-infinity-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const std::string path = std::string(folder) + "/p.xml";
  TestablePreset::writePresetFile(Make({{"Ceiling", inf}, {"Floor", -inf}}), String("Ends"), String(path));
  const Preset back = TestablePreset::readPresetFile(String(path), 1);
  // The file goes first because rmdir removes only an empty folder. Both go before the checks
  // below, so a failed ASSERT leaves nothing behind.
  std::remove(path.c_str());
  ::rmdir(folder);
  ASSERT_EQ(back.getParameters().size(), 2u);
  EXPECT_EQ(boost::get<std::string>(back.getParameters()[0].value), "inf");
  EXPECT_EQ(boost::get<std::string>(back.getParameters()[1].value), "-inf");

  // The ranges reach infinity on one side each, so the range check can accept the values.
  FakeTestableDSP dsp({FakeParam::Float("Ceiling", 0, 0, inf), FakeParam::Float("Floor", 0, -inf, 0)});
  TestablePreset::applyPreset(back, dsp);
  EXPECT_EQ(dsp.params[0].f, inf);
  EXPECT_EQ(dsp.params[1].f, -inf);

  const struct {
    const char* text;
    float expected;
  } spellings[] = {{" +INF ", inf}, {"Infinity", inf}, {"-infinity", -inf}};
  for (const auto& s : spellings) {
    FakeTestableDSP one({FakeParam::Float("Ceiling", 0, -inf, inf)});
    TestablePreset::applyPreset(Make({{"Ceiling", std::string(s.text)}}), one);
    EXPECT_EQ(one.params[0].f, s.expected) << s.text;
  }
  for (const char* text : {"info", "inf x", "- inf", "nan", "infinit"}) {
    // The range spans both infinities, so a refusal here comes from parsing. Unlike numbers, the
    // word must match as a whole: "inf x" fails where "1.5e-1abc" passes.
    FakeTestableDSP one({FakeParam::Float("Ceiling", 0, -inf, inf)});
    EXPECT_EQ(InvalidOf(Make({{"Ceiling", std::string(text)}}), one),
              kWrap + "\"Ceiling\": Could not parse parameter value \"" + text + "\".")
        << text;
  }
  // An infinity outside the range is refused as any other value.
  FakeTestableDSP bounded = MakeDSP();
  EXPECT_NE(InvalidOf(Make({{"Level", std::string("inf")}}), bounded).find("out of the expected range"),
            std::string::npos);
}
