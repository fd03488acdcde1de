#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "Vodove/Hosting/PluginID.h"

using Vodove::PluginID;

namespace {

std::array<uint8_t, 16> classID(uint8_t last) {
  std::array<uint8_t, 16> id{};
  id[0] = 0xA0;
  id[15] = last;
  return id;
}

TEST(PluginID, TextFormsReadBackToTheSameIdentity) {
  struct Case {
    PluginID id;
    const char* text;
  };
  const std::vector<Case> cases = {
      {PluginID(), "None"},
      {PluginID::au(1635083896, 1130915182, 1094927685), "AU: 1635083896,1130915182,1094927685"},
      {PluginID::vst("/usr/lib/vst/Comp.so", -42), "VST: /usr/lib/vst/Comp.so,-42"},
      // Commas and placeholders in a path stay part of it.
      {PluginID::vst("/opt/a,b/%1 x.so", 7), "VST: /opt/a,b/%1 x.so,7"},
      {PluginID::dx(classID(0x0F)), "DX: a000000000000000000000000000000f"},
      {PluginID::tdsp("/opt/t,d/eq", 3, true), "TDSP: /opt/t,d/eq,3,1"},
      {PluginID::tdsp("/opt/eq", 0, false), "TDSP: /opt/eq,0,0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.id.ToString(), String(c.text));
    PluginID read = PluginID::vst("/previous", 1);
    ASSERT_TRUE(read.FromString(String(c.text)));
    EXPECT_EQ(read, c.id);
    EXPECT_EQ(read.ToString(), String(c.text));
  }
}

TEST(PluginID, TextsThatDoNotParseLeaveTheIdentityAlone) {
  const char* texts[] = {"",
                         "none",
                         "VST /a.so,1",
                         "VST: /a.so",
                         "VST: /a.so,",
                         "VST: /a.so,x1",
                         "VST: /a.so,99999999999",
                         "AU: 1,2",
                         "AU: 1,2,-3",
                         "AU: 1,2,4294967296",
                         "AU: 1, 2,3",
                         "DX: a00000000000000000000000000000",
                         "DX: g000000000000000000000000000000f",
                         "TDSP: /eq,3",
                         "TDSP: /eq,3,2",
                         "MIDI: 1"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    PluginID id = PluginID::vst("/kept.so", 5);
    EXPECT_FALSE(id.FromString(String(text)));
    EXPECT_EQ(id, PluginID::vst("/kept.so", 5));
  }
}

TEST(PluginID, ValidityFollowsEachKindsKey) {
  struct Case {
    const char* what;
    PluginID id;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"none", PluginID(), false},
      {"au", PluginID::au(1, 2, 3), true},
      {"au without manufacturer", PluginID::au(1, 2, 0), false},
      {"au without type", PluginID::au(0, 2, 3), false},
      {"vst", PluginID::vst("/a.so", 0), true},
      {"vst without path", PluginID::vst("", 9), false},
      {"dx", PluginID::dx(classID(0)), true},
      {"dx all zero", PluginID::dx({}), false},
      {"tdsp", PluginID::tdsp("/eq", 0, true), true},
      {"tdsp without flag", PluginID::tdsp("/eq", 0, false), false},
      {"tdsp without path", PluginID::tdsp("", 0, true), false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.id.isValid(), c.valid) << c.what;
}

TEST(PluginID, EqualityAndOrderUseTheKindAndItsKeyOnly) {
  // Fields of another kind do not take part.
  PluginID a = PluginID::vst("/a.so", 1);
  PluginID b = a;
  b.auType = 99;
  b.flag = true;
  EXPECT_EQ(a, b);
  PluginID none1, none2;
  none2.path = "/left.so";
  EXPECT_EQ(none1, none2);
  EXPECT_NE(PluginID::vst("/a.so", 1), PluginID::vst("/a.so", 2));
  EXPECT_NE(PluginID::tdsp("/a", 1, true), PluginID::tdsp("/a", 1, false));
  EXPECT_NE(PluginID::au(1, 2, 3), PluginID::au(1, 2, 4));
  // No path text and an empty one are the same key, for equality and order.
  const PluginID nullPath = PluginID::vst(String(), 1), emptyPath = PluginID::vst(String(""), 1);
  EXPECT_EQ(nullPath, emptyPath);
  EXPECT_FALSE(nullPath < emptyPath);
  EXPECT_FALSE(emptyPath < nullPath);

  // Ordered by kind first, then by the key.
  const std::vector<PluginID> ordered = {PluginID(),
                                         PluginID::au(1, 2, 3),
                                         PluginID::au(1, 3, 0),
                                         PluginID::vst("/a.so", 9),
                                         PluginID::vst("/b.so", 1),
                                         PluginID::vst("/b.so", 2),
                                         PluginID::dx(classID(1)),
                                         PluginID::tdsp("/a", 0, true)};
  for (size_t i = 0; i < ordered.size(); ++i)
    for (size_t j = 0; j < ordered.size(); ++j) {
      EXPECT_EQ(ordered[i] < ordered[j], i < j) << i << " " << j;
    }
  std::set<PluginID> set(ordered.rbegin(), ordered.rend());
  EXPECT_EQ(std::vector<PluginID>(set.begin(), set.end()), ordered);
}

}  // namespace
