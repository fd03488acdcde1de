#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "Vodove/Hosting/PluginID.h"

using Vodove::PluginID;
using Vodove::PluginInfo;

namespace {

std::array<uint8_t, 16> classID(uint8_t first, uint8_t last) {
  std::array<uint8_t, 16> id{};
  id[0] = first;
  id[15] = last;
  return id;
}

PluginID parsed(const char* text) {
  PluginID id;
  EXPECT_TRUE(PluginID::FromString(id, String(text))) << text;
  return id;
}

TEST(PluginID, TextFormsOfEveryKind) {
  struct Case {
    PluginID id;
    const char* text;
  };
  const std::vector<Case> cases = {
      {PluginID(), "None"},
      // The least significant byte of a code comes first.
      {PluginID::makeAU(0x61756678, 0x73756231, 0x78666772), "AU: 'xfua','1bus','rgfx'"},
      {PluginID::makeVST("/usr/lib/vst/Some.so/", 0x41424344), "VST: 'DCBA',/usr/lib/vst/Some.so"},
      {PluginID::makeVST("/usr/lib/vst/x.so", 127), "VST: 0x0000007F,/usr/lib/vst/x.so"},
      {PluginID::makeDX(classID(0x0A, 0x0F)), "DX: 0A000000-0000-0000-0000-00000000000F"},
      {PluginID::makeTDSP("/path/to/Bundle.bundle", 0), "TDSP: 0,/path/to/Bundle.bundle"},
      // An unset index is printed as its value.
      {PluginID::makeTDSP("/b.bundle", 0, false), "TDSP: 0,/b.bundle"},
      {PluginID::makeLV2("urn:tavro:gain"), "LV2: urn:tavro:gain"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.id.ToString(), String(c.text));
    std::ostringstream out;
    out << c.id;
    EXPECT_EQ(out.str(), c.text);
  }
  PluginID beyond;
  beyond.kind = static_cast<PluginID::Kind>(6);
  EXPECT_TRUE(beyond.ToString().IsNull());
  EXPECT_FALSE(beyond == beyond);
}

TEST(PluginID, TextsReadBackAndTolerateCaseAndWhiteSpace) {
  const std::vector<PluginID> ids = {PluginID(),
                                     PluginID::makeAU(0x61756678, 0x73756231, 0x78666772),
                                     PluginID::makeAU(1, 0xE9414243, 0x7F),
                                     PluginID::makeVST("/vst/Comp.so", 0x41424344),
                                     PluginID::makeVST("/vst/NoID.so", 0),
                                     PluginID::makeDX(classID(0xAB, 0x01)),
                                     PluginID::makeTDSP("/t/Bundle.bundle", 3),
                                     PluginID::makeLV2("http://example.org/gain")};
  for (const PluginID& id : ids) {
    SCOPED_TRACE(id.ToString().CStr());
    PluginID back = PluginID::makeVST("/previous.so", 1);
    ASSERT_TRUE(PluginID::FromString(back, id.ToString()));
    EXPECT_EQ(back, id);
    EXPECT_EQ(back.ToString(), id.ToString());
  }
  // A byte of 0xE9 is written raw in the quoted form.
  EXPECT_EQ(PluginID::FourCCToString(0x41E94243), String("'CB\xE9" "A'"));
  EXPECT_EQ(PluginID::FourCCToString(0x41), String("0x00000041"));

  EXPECT_EQ(parsed("none").kind, PluginID::None);
  EXPECT_EQ(parsed(" NONE ").kind, PluginID::None);
  EXPECT_EQ(parsed("au: 'xfua','1bus','rgfx'"), PluginID::makeAU(0x61756678, 0x73756231, 0x78666772));
  EXPECT_EQ(parsed("AU: 'xfua', '1bus' , 0X00000041"), PluginID::makeAU(0x61756678, 0x73756231, 0x41));
  EXPECT_EQ(parsed("TDSP: +3 ,/b.bundle"), PluginID::makeTDSP("/b.bundle", 3));
  EXPECT_TRUE(parsed("TDSP: 3,/b.bundle").tdsp.index.valid());
  // The stored path text keeps a backslash; the text form writes '/'.
  const PluginID back = parsed("VST: 'abcd',/vst/a\\b.so");
  EXPECT_EQ(back.vstPathText, String("/vst/a\\b.so"));
  EXPECT_EQ(back.ToString(), String("VST: 'abcd',/vst/a/b.so"));
  // An unreadable class id gives the all-zero one, which is not valid.
  const PluginID dx = parsed("DX: not-a-class-id");
  EXPECT_EQ(dx.kind, PluginID::DX);
  EXPECT_FALSE(dx.IsValid());
}

TEST(PluginID, TextsThatDoNotParseGiveTheEmptyIdentity) {
  const char* texts[] = {"",
                         "Nonesuch",
                         "VST 'abcd',/a.so",
                         "VST: 'abcd'",
                         "VST: 'abc',/a.so",
                         "VST: 'abcd'/a.so",
                         "VST: 'abcd' ,/a.so",
                         "VST: 0x1234567,/a.so",
                         "VST: 0x123456789,/a.so",
                         "AU: 'xfua','1bus'",
                         "AU: 'xfua','1bus','rgfx','more'",
                         "AU: 'xfua','1bus',0xZZZZZZZZ",
                         " AU : 'xfua','1bus','rgfx'",
                         "TDSP: x,/b.bundle",
                         "TDSP: 3,",
                         "TDSP: 4294967296,/b.bundle",
                         "TDSP: 3",
                         "MIDI: 1"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    PluginID id = PluginID::makeVST("/kept.so", 5);
    EXPECT_FALSE(PluginID::FromString(id, String(text)));
    EXPECT_EQ(id.kind, PluginID::None);
  }
}

// A comma is a separator only between fields: a code's quoted form holds any
// four bytes (0x2C among them) and a path may hold commas or end in blanks,
// and all of them read back.
TEST(PluginID, CommasInsideCodesAndPathsReadBack) {
  const uint32_t comma = 0x2C;
  struct Case {
    PluginID id;
    const char* text;
  };
  const Case cases[] = {
      {PluginID::makeVST("/vst/a,b/x,y.so", 0x41424344), "VST: 'DCBA',/vst/a,b/x,y.so"},
      {PluginID::makeVST("/vst/x.so", 0x41420000 | comma << 8 | comma), "VST: ',,BA',/vst/x.so"},
      {PluginID::makeVST("/vst/,", comma << 24 | 0x434241), "VST: 'ABC,',/vst/,"},
      {PluginID::makeVST("/vst/'q'.so", 0x27616227), "VST: ''ba'',/vst/'q'.so"},
      {PluginID::makeAU(0x612C6261, 0x2C2C2C2C, 0x78666772), "AU: 'ab,a',',,,,','rgfx'"},
      {PluginID::makeTDSP("/t/a,b.bundle", 7), "TDSP: 7,/t/a,b.bundle"},
      // A path ending in blanks keeps them.
      {PluginID::makeTDSP("/t/b \t\v", 1), "TDSP: 1,/t/b \t\v"},
      {PluginID::makeVST("/vst/x.so ", 0x41424344), "VST: 'DCBA',/vst/x.so "},
  };
  for (const Case& c : cases) {
    const std::string text = c.id.ToString().StdString();
    SCOPED_TRACE(text);
    EXPECT_EQ(text, c.text);
    PluginID back;
    ASSERT_TRUE(PluginID::FromString(back, String(text)));
    EXPECT_EQ(back, c.id);
    EXPECT_EQ(back.vstUniqueID, c.id.vstUniqueID);
    EXPECT_EQ(back.ToString(), c.id.ToString());
  }
  EXPECT_EQ(parsed("AU: ',,,,' , 'a,b,' ,0x0000002C"), PluginID::makeAU(0x2C2C2C2C, 0x2C622C61, comma));

  // What reads is written so that it reads back the same, even a path with
  // no file in it.
  for (const char* text : {"TDSP: 0,/", "VST: 'abcd',/", "VST: 'abcd',", "TDSP: 1,//"}) {
    SCOPED_TRACE(text);
    PluginID first;
    if (!PluginID::FromString(first, String(text))) continue;
    PluginID again;
    ASSERT_TRUE(PluginID::FromString(again, first.ToString())) << first.ToString().CStr();
    EXPECT_EQ(again, first);
    EXPECT_EQ(again.ToString(), first.ToString());
  }
}

TEST(PluginID, Validity) {
  struct Case {
    const char* what;
    PluginID id;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"none", PluginID(), false},
      {"au", PluginID::makeAU(1, 2, 3), true},
      {"au without manufacturer", PluginID::makeAU(1, 2, 0), false},
      {"vst", PluginID::makeVST("/a.so", 0), true},
      {"vst without path", PluginID::makeVST("", 9), false},
      {"dx", PluginID::makeDX(classID(0, 1)), true},
      {"dx all zero", PluginID::makeDX({}), false},
      {"tdsp", PluginID::makeTDSP("/eq", 0), true},
      {"tdsp without index", PluginID::makeTDSP("/eq", 0, false), false},
      {"tdsp without path", PluginID::makeTDSP("", 0), false},
      {"lv2", PluginID::makeLV2("urn:x"), true},
  };
  for (const Case& c : cases) EXPECT_EQ(c.id.IsValid(), c.valid) << c.what;
  EXPECT_FALSE(Vodove::IsPluginKindAvailable(PluginID::DX));
  EXPECT_TRUE(Vodove::IsPluginKindAvailable(PluginID::VST));
  EXPECT_TRUE(Vodove::IsPluginKindAvailable(PluginID::LV2));
}

TEST(PluginID, EqualityAndOrder) {
  // Fields of another kind take no part.
  PluginID a = PluginID::makeVST("/a.so", 1);
  PluginID b = a;
  b.auComponent.componentType = 99;
  b.tdsp.index = 4;
  EXPECT_EQ(a, b);

  // A VST identity without a unique id matches the same bundle with any id.
  const PluginID noID = PluginID::makeVST("/a.so", 0), withID = PluginID::makeVST("/a.so", 7);
  EXPECT_EQ(noID, withID);
  EXPECT_EQ(withID, noID);
  // For ordering an unknown id is a key of its own, before every known one.
  EXPECT_TRUE(noID < withID);
  EXPECT_FALSE(withID < noID);
  EXPECT_NE(PluginID::makeVST("/a.so", 1), PluginID::makeVST("/a.so", 2));
  EXPECT_TRUE(PluginID::makeVST("/a.so", 1) < PluginID::makeVST("/a.so", 2));
  // The VST key is case-sensitive, the TDSP path is not.
  EXPECT_NE(PluginID::makeVST("/A.so", 1), PluginID::makeVST("/a.so", 1));
  EXPECT_EQ(PluginID::makeTDSP("/T/b", 1), PluginID::makeTDSP("/t/b", 1));

  // An unset TDSP index differs from a set 0, yet neither orders first.
  const PluginID unset = PluginID::makeTDSP("/b", 0, false), zero = PluginID::makeTDSP("/b", 0);
  EXPECT_NE(unset, zero);
  EXPECT_FALSE(unset < zero);
  EXPECT_FALSE(zero < unset);

  const std::vector<PluginID> ordered = {PluginID(),
                                         PluginID::makeAU(1, 2, 3),
                                         PluginID::makeAU(1, 3, 0),
                                         PluginID::makeAU(0x80000000, 0, 0),
                                         PluginID::makeVST("/a.so", 9),
                                         PluginID::makeVST("/b.so", 1),
                                         PluginID::makeVST("/b.so", 2),
                                         PluginID::makeDX(classID(1, 0)),
                                         PluginID::makeDX(classID(0x80, 0)),
                                         PluginID::makeTDSP("/a", 5),
                                         PluginID::makeTDSP("/B", 0),
                                         PluginID::makeTDSP("/b", 1),
                                         PluginID::makeLV2("urn:a")};
  for (size_t i = 0; i < ordered.size(); ++i)
    for (size_t j = 0; j < ordered.size(); ++j) EXPECT_EQ(ordered[i] < ordered[j], i < j) << i << " " << j;
  std::set<PluginID> set(ordered.rbegin(), ordered.rend());
  EXPECT_EQ(std::vector<PluginID>(set.begin(), set.end()), ordered);
}

// Sets and maps need a strict weak ordering: irreflexive, and incomparability
// transitive. Unknown VST ids and unset TDSP indexes are the cases at risk.
TEST(PluginID, OrderingIsAStrictWeakOrdering) {
  const std::vector<PluginID> ids = {PluginID::makeVST("/a.so", 0),    PluginID::makeVST("/a.so", 1),
                                     PluginID::makeVST("/a.so", 2),    PluginID::makeVST("/b.so", 0),
                                     PluginID::makeVST("", 0),         PluginID::makeVST("", 3),
                                     PluginID::makeTDSP("/b", 0, false), PluginID::makeTDSP("/b", 0),
                                     PluginID::makeTDSP("/B", 1),      PluginID(),
                                     PluginID::makeAU(1, 2, 3)};
  auto incomparable = [](const PluginID& x, const PluginID& y) { return !(x < y) && !(y < x); };
  for (const PluginID& a : ids) {
    EXPECT_FALSE(a < a) << a;
    for (const PluginID& b : ids) {
      if (a < b) {
        EXPECT_FALSE(b < a) << a << " | " << b;
      }
      for (const PluginID& c : ids) {
        if (a < b && b < c) {
          EXPECT_TRUE(a < c) << a << " | " << b << " | " << c;
        }
        if (incomparable(a, b) && incomparable(b, c)) {
          EXPECT_TRUE(incomparable(a, c)) << a << " | " << b << " | " << c;
        }
      }
    }
  }
  // One bundle's unknown and known ids are three keys of a map.
  std::map<PluginID, int> known;
  known[PluginID::makeVST("/a.so", 2)] = 2;
  known[PluginID::makeVST("/a.so", 1)] = 1;
  known[PluginID::makeVST("/a.so", 0)] = 0;
  ASSERT_EQ(known.size(), 3u);
  for (uint32_t id = 0; id < 3; ++id) EXPECT_EQ(known.at(PluginID::makeVST("/a.so", id)), int(id));
}

// Containers keep an unknown VST id apart from known ones; the look-up by
// equality still finds the bundle's entry across them.
TEST(PluginID, FindEqualPluginIDMatchesAcrossUnknownUniqueIDs) {
  const std::map<PluginID, int> withoutID = {{PluginID::makeVST("/a.so", 0), 0}, {PluginID::makeVST("/b.so", 5), 5}};
  const std::map<PluginID, int> withIDs = {{PluginID::makeVST("/a.so", 3), 3}, {PluginID::makeVST("/a.so", 4), 4}};
  const std::set<PluginID> lv2 = {PluginID::makeLV2("urn:g")};
  struct Case {
    const char* what;
    const std::map<PluginID, int>& in;
    PluginID id;
    int found;  // -1: none
  } cases[] = {
      {"exact unknown", withoutID, PluginID::makeVST("/a.so", 0), 0},
      {"learnt id finds the entry without one", withoutID, PluginID::makeVST("/a.so", 9), 0},
      {"exact known", withoutID, PluginID::makeVST("/b.so", 5), 5},
      {"another known id is another plug-in", withoutID, PluginID::makeVST("/b.so", 6), -1},
      {"unknown id finds the bundle's first entry", withIDs, PluginID::makeVST("/a.so", 0), 3},
      {"exact second", withIDs, PluginID::makeVST("/a.so", 4), 4},
      {"another bundle", withIDs, PluginID::makeVST("/c.so", 0), -1},
      {"a path that only starts alike", withIDs, PluginID::makeVST("/a.s", 0), -1},
  };
  for (const Case& c : cases) {
    auto it = Vodove::FindEqualPluginID(c.in, c.id);
    EXPECT_EQ(it == c.in.end() ? -1 : it->second, c.found) << c.what;
    if (it != c.in.end()) {
      EXPECT_EQ(it->first, c.id) << c.what;
    }
  }
  EXPECT_NE(Vodove::FindEqualPluginID(lv2, PluginID::makeLV2("urn:g")), lv2.end());
  EXPECT_EQ(Vodove::FindEqualPluginID(lv2, PluginID::makeLV2("urn:h")), lv2.end());
}

TEST(PluginInfo, CopiesAndComparesAsAValue) {
  PluginInfo info(PluginInfo::Usable, PluginID::makeLV2("urn:g"), "Gain");
  PluginInfo moved = std::move(PluginInfo(info));
  EXPECT_EQ(moved, info);
  EXPECT_TRUE(moved.isUsable());
  moved.text = "Other";
  EXPECT_NE(moved, info);
}

}  // namespace
