#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "Vodove/Hosting/PluginGrouping.h"

using Vodove::PluginID;
using Vodove::PluginInfo;
using Vodove::PluginGroup;
using Vodove::groupPluginsByManufacturer;

namespace {

struct In {
  const char* name;
  PluginID::Kind kind;
  int state;
};

using Shown = std::vector<std::pair<std::string, std::vector<std::string>>>;

std::vector<PluginInfo> records(const std::vector<In>& in) {
  std::vector<PluginInfo> out;
  int n = 0;
  for (const In& r : in) {
    ++n;
    PluginID id = r.kind == PluginID::AU ? PluginID::makeAU(1, 1, n) : PluginID::makeVST(String("/p/%1.so").Arg(n), n);
    out.emplace_back(r.state, id, String(r.name));
  }
  // The caller's order: by name, byte-wise.
  std::stable_sort(out.begin(), out.end(), [](const PluginInfo& a, const PluginInfo& b) { return a.text < b.text; });
  return out;
}

Shown shown(const std::vector<PluginGroup>& groups) {
  Shown out;
  for (const auto& g : groups) {
    std::vector<std::string> names;
    for (const PluginInfo& r : g.second) names.push_back(r.text.StdString());
    out.emplace_back(g.first.StdString(), names);
  }
  return out;
}

const PluginID::Kind AU = PluginID::AU;
const PluginID::Kind VST = PluginID::VST;

TEST(PluginGrouping, GroupsNamesAndOrdersAsTheTableSays) {
  struct Case {
    const char* what;
    std::vector<In> in;
    Shown expected;
  };
  const std::vector<Case> cases = {
      {"nothing", {}, {}},
      {"first word groups; a lone manufacturer goes to the unnamed group",
       {{"Acme Comp", VST, 2}, {"Acme EQ", VST, 2}, {"Zeta Verb", VST, 2}},
       {{"Acme", {"Acme Comp", "Acme EQ"}}, {"", {"Zeta Verb"}}}},
      {"audio units group by the text before the colon",
       {{"Acme: Comp", AU, 2}, {"Acme: EQ", AU, 2}},
       {{"Acme", {"Acme: Comp", "Acme: EQ"}}}},
      {"the name is every word the records share at the front",
       {{"Big Room Hall", VST, 2}, {"Big Room Plate", VST, 2}, {"Big Room Plate Two", VST, 2}},
       {{"Big Room", {"Big Room Hall", "Big Room Plate", "Big Room Plate Two"}}}},
      {"a key agreeing over the shorter word count joins the existing group",
       {{"Acme Audio: Comp", AU, 2}, {"Acme Verb", VST, 2}, {"Acme Audio: EQ", AU, 2}},
       {{"Acme", {"Acme Audio: Comp", "Acme Audio: EQ", "Acme Verb"}}}},
      {"a longer key that disagrees makes its own group",
       {{"Acme Audio: Comp", AU, 2}, {"Acme Beta: X", AU, 2}, {"Acme Verb", VST, 2}},
       {{"Acme", {"Acme Audio: Comp", "Acme Verb"}}, {"", {"Acme Beta: X"}}}},
      {"one-word names and an audio unit without a manufacturer have no key",
       {{"Reverb", VST, 2}, {": Comp", AU, 2}, {"Delay", VST, 2}, {"Solo: Gate", AU, 2}},
       {{"", {": Comp", "Solo: Gate", "Delay", "Reverb"}}}},
      {"an audio unit without a colon groups by its first word",
       {{"Acme Gate", AU, 2}, {"Acme Verb", VST, 2}},
       {{"Acme", {"Acme Gate", "Acme Verb"}}}},
      {"keys compare case-sensitively", {{"Acme Comp", VST, 2}, {"acme EQ", VST, 2}}, {{"", {"Acme Comp", "acme EQ"}}}},
      {"inside a group: state, then kind, then name ignoring case",
       {{"Acme Zed", VST, 2},
        {"Acme alpha", VST, 2},
        {"Acme beta", VST, 0},
        {"Acme gamma", AU, 2},
        {"Acme Odd", VST, 5}},
       {{"Acme", {"Acme beta", "Acme gamma", "Acme alpha", "Acme Zed", "Acme Odd"}}}},
      {"groups by name ignoring case, the unnamed group last",
       {{"beta X", VST, 2},
        {"Gamma X", VST, 2},
        {"Alpha Y", VST, 2},
        {"Alpha X", VST, 2},
        {"beta Y", VST, 2},
        {"Gamma Y", VST, 2},
        {"Alone", VST, 2}},
       {{"Alpha", {"Alpha X", "Alpha Y"}},
        {"beta", {"beta X", "beta Y"}},
        {"Gamma", {"Gamma X", "Gamma Y"}},
        {"", {"Alone"}}}},
      {"the unnamed group is sorted like the others after the singles join it",
       {{"Zulu One", VST, 2}, {"Mono", VST, 2}, {"Kilo One", AU, 2}, {"Echo", VST, 0}},
       {{"", {"Echo", "Kilo One", "Mono", "Zulu One"}}}},
      {"an audio unit's manufacturer of two words takes in a plug-in sharing its first word",
       {{"Big Box: Comp", AU, 2}, {"Big Room Reverb", VST, 2}},
       {{"Big", {"Big Box: Comp", "Big Room Reverb"}}}},
      {"one-word texts that agree share a name even in the group without a key",
       {{"Echo", VST, 2}, {"Echo", AU, 2}},
       {{"Echo", {"Echo", "Echo"}}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shown(groupPluginsByManufacturer(records(c.in))), c.expected) << c.what;
  }
}

// LV2 plug-ins whose records name a group (their class, else their author)
// are listed there, a group of one too, and never by the words of their
// names ("Fast Lookahead limiter", "Ringmod with LFO"); those without stay
// with the others, grouped by words.
TEST(PluginGrouping, ARecordsOwnGroupWinsOverItsWords) {
  struct Lv2 {
    const char* name;
    const char* group;
  };
  const Lv2 lv2[] = {{"Fast Lookahead limiter", "Limiter"}, {"Ringmod with LFO", "Modulator"},
                     {"Ringmod with two inputs", "Modulator"}, {"ZamComp", "Compressor"},
                     {"Matrix: MS to Stereo", "Utility"},  {"Fast Overdrive", "Distortion"},
                     {"Lonely Thing", ""}};
  std::vector<PluginInfo> in;
  for (const Lv2& p : lv2) {
    in.emplace_back(2, PluginID::makeLV2(String("urn:x:%1").Arg(p.name)), String(p.name));
    in.back().group = String(p.group);
  }
  in.emplace_back(2, PluginID::makeVST("/a.so", 1), "Acme Comp");
  in.emplace_back(2, PluginID::makeVST("/b.so", 2), "Acme EQ");
  in.emplace_back(2, PluginID::makeVST("/c.so", 3), "Utility Knife");
  std::stable_sort(in.begin(), in.end(), [](const PluginInfo& a, const PluginInfo& b) { return a.text < b.text; });
  EXPECT_EQ(shown(groupPluginsByManufacturer(in)),
            (Shown{{"Acme", {"Acme Comp", "Acme EQ"}},
                   {"Compressor", {"ZamComp"}},
                   {"Distortion", {"Fast Overdrive"}},
                   {"Limiter", {"Fast Lookahead limiter"}},
                   {"Modulator", {"Ringmod with LFO", "Ringmod with two inputs"}},
                   {"Utility", {"Matrix: MS to Stereo"}},
                   {"", {"Utility Knife", "Lonely Thing"}}}));
}

TEST(PluginGrouping, InputOrderMattersOnlyThroughTheKeysThatExist) {
  // The plug-in of two words joins the audio unit's key whichever comes first.
  std::vector<PluginInfo> auFirst = {PluginInfo(2, PluginID::makeAU(1, 2, 3), "Big Box: Comp"),
                                     PluginInfo(2, PluginID::makeVST("/r.so", 1), "Big Room Reverb")};
  std::vector<PluginInfo> vstFirst = {auFirst[1], auFirst[0]};
  EXPECT_EQ(shown(groupPluginsByManufacturer(auFirst)), shown(groupPluginsByManufacturer(vstFirst)));
  EXPECT_EQ(shown(groupPluginsByManufacturer(auFirst)),
            (Shown{{"Big", {"Big Box: Comp", "Big Room Reverb"}}}));
}

TEST(PluginGrouping, KeepsWholeRecords) {
  std::vector<PluginInfo> in = {PluginInfo(0, PluginID::makeVST("/a.so", 1), "Acme A"),
                                PluginInfo(2, PluginID::makeVST("/b.so", 2), "Acme B")};
  auto groups = groupPluginsByManufacturer(in);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].second, in);
}

}  // namespace
