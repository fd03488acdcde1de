// Each deliverable's processing root at three rates: the elements its row
// keeps, in the order of the description, the chain holding its module
// element alone, and host parameters numbered in the order of its lists.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "ShellTestSupport.h"
#include "dsp/chain/DSPSetDescription.h"
#include "dsp/chain/SerialChainController.h"
#include "plugin-shell/ModuleTransform.h"

using namespace ShellTest;

namespace {

const float kRates[] = {44100.0f, 48000.0f, 96000.0f};

std::string ReadResource(const std::string& name) {
  std::ifstream in(std::string(TAVRO_SHARED_RESOURCES) + "/DSP/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Names(const std::vector<String>& names) {
  std::vector<std::string> out;
  for (const String& n : names) out.push_back(n.StdString());
  return out;
}

// The element names the deliverable keeps, in the description's order.
std::vector<std::string> KeptInDescriptionOrder(const std::vector<std::string>& wanted) {
  std::vector<std::string> out;
  for (const DSP::ElementDescription& d : DSP::readDSPSetDescription(ReadResource("DSPSet.xml").c_str()))
    if (std::find(wanted.begin(), wanted.end(), d.Name.StdString()) != wanted.end()) out.push_back(d.Name.StdString());
  return out;
}

// The lines of the lists that name a parameter, as (host name, element,
// parameter).
std::vector<std::vector<std::string>> ListLines(const std::vector<std::string>& lists) {
  std::vector<std::vector<std::string>> out;
  for (const std::string& list : lists) {
    std::stringstream text(ReadResource(list));
    std::string line;
    while (std::getline(text, line)) {
      std::vector<std::string> fields;
      std::stringstream l(line);
      std::string f;
      while (std::getline(l, f, '\t')) fields.push_back(f);
      if (fields.size() < 3 || fields[0].empty()) continue;
      out.push_back(fields);
    }
  }
  return out;
}

std::vector<std::string> ListsOf(const Deliverable& d) {
  if (!d.moduleList.empty())
    return {"AutomatableParamList_Gain.txt", "AutomatableParamList_Global.txt", d.moduleList};
  return {"AutomatableParamList_Gain.txt",          "AutomatableParamList_Dynamics.txt",
          "AutomatableParamList_DynamicEQ.txt",     "AutomatableParamList_EQ.txt",
          "AutomatableParamList_Exciter.txt",       "AutomatableParamList_Global.txt",
          "AutomatableParamList_Imager.txt",        "AutomatableParamList_Maximizer.txt",
          "AutomatableParamList_Post_EQ.txt",       "AutomatableParamList_VintageCompressor.txt",
          "AutomatableParamList_VintageEQ.txt",     "AutomatableParamList_VintageLimiter.txt",
          "AutomatableParamList_VintageTape.txt"};
}

typedef std::tuple<std::string, unsigned> Case;  // deliverable, rate index

class AtRates : public testing::TestWithParam<Case> {};

std::string CaseName(const testing::TestParamInfo<Case>& info) {
  return std::get<0>(info.param) + "_" + std::to_string(int(kRates[std::get<1>(info.param)]));
}

std::vector<std::string> AllFiles() {
  std::vector<std::string> out;
  for (const Deliverable& d : Deliverables()) out.push_back(d.file);
  return out;
}

}  // namespace

TEST_P(AtRates, ElementsChainAndHostParameters) {
  const Deliverable& d = Find(std::get<0>(GetParam()));
  const float rate = kRates[std::get<1>(GetParam())];
  Instance i(d, rate);
  ASSERT_NE(i.core, nullptr);
  DSP::OstrelTransform& t = i.transform();
  const std::vector<std::string> wanted = Names(t.getOptions().elementNames);

  // The row's elements that the description has, in its order, and no other.
  std::vector<std::string> kept;
  for (const DSP::ElementDescription& e : t.getElementDescriptions()) kept.push_back(e.Name.StdString());
  EXPECT_EQ(kept, KeptInDescriptionOrder(wanted));
  for (const std::string& name : kept) EXPECT_TRUE(i.set().GetElement(String(name.c_str()))) << name;
  EXPECT_FLOAT_EQ(i.set().GetSampleRate(), rate);

  // The elements run before the chain, then the chain, then the others, in
  // the description's order.
  std::vector<std::string> order;
  for (const DSP::ElementDescription& e : t.getElementDescriptions())
    if (e.IsPreChain.valid() && e.IsPreChain.get()) order.push_back(e.Name.StdString());
  order.push_back("ElementChain");
  // The suite runs the codec preview after the others, and four elements
  // last of all.
  const std::vector<std::string> last = {"ChannelOps", "AudioStreamer", "Spectrum", "Level Meter Output"};
  for (const DSP::ElementDescription& e : t.getElementDescriptions())
    if (e.IsPostChain.valid() && e.IsPostChain.get())
      if (!d.moduleElement.empty() || std::find(last.begin(), last.end(), e.Name.StdString()) == last.end())
        order.push_back(e.Name.StdString());
  if (d.moduleElement.empty()) {
    order.push_back("Codec Preview");
    order.insert(order.end(), last.begin(), last.end());
  }
  EXPECT_EQ(Names(t.getProcessingOrder()), order);

  const std::vector<std::string> chain = Names(i.set().GetSerialChainController()->getOrderedElements(DSP::kUIThread));
  if (d.moduleElement.empty()) {
    EXPECT_EQ(chain, (std::vector<std::string>{"Equalizer", "Dynamics", "Maximizer"}));
  } else {
    EXPECT_EQ(chain, std::vector<std::string>{d.moduleElement});
    EXPECT_TRUE(i.set().GetElement(String(d.moduleElement.c_str())));
  }
  if (d.file == "TsTavro7Maximizer") {
    EXPECT_TRUE(i.set().GetElement(String("Dither"))) << "built, outside the chain";
    EXPECT_EQ(std::find(chain.begin(), chain.end(), "Dither"), chain.end());
  }

  // Every line of the lists is a host parameter, numbered in line order.
  const std::vector<std::vector<std::string>> lines = ListLines(ListsOf(d));
  const std::vector<PluginParameterInfo> records = i.ParameterRecords();
  ASSERT_EQ(records.size(), lines.size()) << "a line that does not resolve makes no parameter";
  for (size_t k = 0; k < lines.size(); ++k) EXPECT_EQ(records[k].name, lines[k][0]) << "parameter " << k;
}

INSTANTIATE_TEST_SUITE_P(Deliverables, AtRates,
                         testing::Combine(testing::ValuesIn(AllFiles()), testing::Values(0u, 1u, 2u)), CaseName);

// The plug-in's set is a view; the full set behind it (what the developer
// console's parameter commands walk) is the product set, also after a rate
// change rebuilds it.
TEST(Deliverables, TheViewGivesTheProductSetBehindIt) {
  for (const char* file : {"TsTavro7", "TsTavro7Equalizer"}) {
    Instance i(Find(file));
    ASSERT_NE(i.core, nullptr) << file;
    EXPECT_EQ(i.plugin().GetDSPSet().GetUnderlyingSet(), static_cast<DSP::DSPSetBase*>(&i.set())) << file;
    i.SetRate(96000.0f);
    EXPECT_FLOAT_EQ(i.set().GetSampleRate(), 96000.0f) << file;
    EXPECT_EQ(i.plugin().GetDSPSet().GetUnderlyingSet(), static_cast<DSP::DSPSetBase*>(&i.set())) << file;
  }
}

namespace {

// Every saved or preference-kept value of every element the set holds, its
// chain's modules among them, each as "element/parameter=value", and each
// element's extra bytes (the chain's order among them) as the state holds
// them.
std::vector<std::string> KeptValues(Instance& i) {
  std::vector<std::string> out;
  std::set<const DSP::Element*> seen;
  const DSP::ElementMap* maps[] = {&i.set().GetElements(), &i.set().GetChainElements()};
  for (const DSP::ElementMap* map : maps)
    for (const auto& e : *map) {
      if (!e.second || !seen.insert(e.second.get()).second) continue;
      for (const auto& p : e.second->GetParamMap()) {
        if (DSP::GetHandleAttributes(p.second).GetSerializeMode() == DSP::ParamAttributes::kDontSave) continue;
        std::ostringstream line;
        line << e.first.StdString() << "/" << p.first.StdString() << "="
             << e.second->GetParamValue(DSP::kUIThread, p.first);
        out.push_back(line.str());
      }
    }
  for (const DSP::ElementParamData& r : Records(i.Save())) {
    std::ostringstream line;
    line << r.GetElementName().StdString() << " bytes=";
    for (uint8_t b : r.ExtraBytes()) line << std::hex << unsigned(b) << ".";
    out.push_back(line.str());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Moves every parameter of every element away from its default: floats to
// 37 % of their range, switches over, choices to the next one.
void MoveEveryParameter(Instance& i) {
  const DSP::ElementMap* maps[] = {&i.set().GetElements(), &i.set().GetChainElements()};
  for (const DSP::ElementMap* map : maps)
    for (const auto& e : *map) {
      if (!e.second) continue;
      for (const auto& p : e.second->GetParamMap()) {
        DSP::ParamValue v;
        switch (p.second.which()) {
          case DSP::kParamFloat: {
            const auto& f = boost::get<DSP::ElementParam<float>>(p.second);
            if (!(f.GetRange().max > f.GetRange().min)) continue;
            v = DSP::ParamValue(f.GetRange().min + 0.37f * (f.GetRange().max - f.GetRange().min));
            break;
          }
          case DSP::kParamBool:
            v = DSP::ParamValue(!boost::get<DSP::ElementParam<bool>>(p.second).GetDefault());
            break;
          default: {
            const auto& n = boost::get<DSP::ElementParamEnum>(p.second);
            if (!(n.GetRange().max > n.GetRange().min)) continue;
            v = DSP::ParamValue(n.GetDefault() < n.GetRange().max ? n.GetDefault() + 1 : n.GetRange().min);
          }
        }
        e.second->SetParamValue(DSP::kUIThread, p.first, v);
      }
    }
}

class ARateChange : public testing::TestWithParam<std::string> {};

}  // namespace

// A rate change carries every value across: each parameter of each element
// moved from its default (the suite's chain in another order), on the UI
// thread (which lets the replaced elements go before it makes their
// successors) whether the host stopped processing for it or not, with the
// editor open or not, and after a change off the UI thread that left the
// editor stale (its elements wait for the state and the preferences until
// the idle), by a second change on either thread before that idle.
TEST_P(ARateChange, KeepsEveryValueTheStateOrThePreferencesHold) {
  const struct {
    const char* what;
    bool stopped, editor, offFirst, offLast;
  } cases[] = {{"on the UI thread, processing stopped", true, false, false, false},
               {"on the UI thread, processing running", false, false, false, false},
               {"on the UI thread, processing running, the editor open", false, true, false, false},
               {"the editor open, off the UI thread, then on it", true, true, true, false},
               {"the editor open, twice off the UI thread", true, true, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PrivateUserFolders folders;
    Instance i(Find(GetParam()));
    ASSERT_NE(i.core, nullptr);
    if (i.deliverable.moduleElement.empty())
      i.set().SetChainOrder({String("Maximizer"), String("Vintage Tape"), String("Equalizer"), String("Exciter")});
    MoveEveryParameter(i);
    i.Pump();
    TestSupport::PluginAudio audio = Noise(2, 1024, 4, 0.1f);
    i.Process(audio);
    if (c.editor) {
      PluginUIRequest open{};
      open.parentView = reinterpret_cast<void*>(0x5a5a);
      ASSERT_EQ(i.Call(28, 1, &open), kPluginDone);
      i.Pump();
    }
    const std::vector<std::string> before = KeptValues(i);
    ASSERT_GT(before.size(), 20u);
    if (&c == cases) {
      Instance fresh(Find(GetParam()));
      const std::vector<std::string> defaults = KeptValues(fresh);
      size_t moved = 0;
      for (const std::string& v : before) moved += std::find(defaults.begin(), defaults.end(), v) == defaults.end();
      EXPECT_GT(moved, before.size() / 2) << "values away from a fresh instance's";
    }
    // Twice in the first case; once (or twice before an idle) in the others.
    const std::vector<float> rates = &c == cases ? std::vector<float>{96000.0f, 44100.0f} : std::vector<float>{96000.0f};
    for (float rate : rates) {
      SCOPED_TRACE(rate);
      PluginProcessingStateRequest stop{0, 0}, start{1, 0};
      if (c.stopped) {
        ASSERT_EQ(i.Call(20, 1, &stop), kPluginDone);
      }
      // No idle between the two changes.
      if (c.offFirst) std::thread([&] { i.SetRate(88200.0f); }).join();
      if (c.offLast) std::thread([&] { i.SetRate(rate); }).join();
      else i.SetRate(rate);
      if (c.stopped) {
        ASSERT_EQ(i.Call(20, 1, &start), kPluginDone);
      }
      i.Pump();
      i.Process(audio);
      EXPECT_EQ(KeptValues(i), before);
    }
    if (c.editor) {
      EXPECT_TRUE(i.plugin().GetEditor());
      PluginUIRequest close{};
      close.subOperation = 1;
      i.Call(28, 1, &close);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Deliverables, ARateChange, testing::ValuesIn(AllFiles()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

// A described element that the row does not name is not built, and a name
// without a description builds nothing.
TEST(Deliverables, OnlyTheRowsElementsAreBuilt) {
  Instance eq(Find("TsTavro7Equalizer"));
  for (const char* absent : {"Dynamics", "Maximizer", "Exciter", "Dither", "AudioStreamer", "Phase"})
    EXPECT_FALSE(eq.set().GetElement(String(absent))) << absent;
  Instance suite(Find("TsTavro7"));
  for (const char* present : {"Dynamics", "Maximizer", "Exciter", "Dither", "AudioStreamer", "Phase", "Vintage Tape",
                              "Vintage EQ", "Vintage Compressor", "Vintage Limiter", "Codec Preview"})
    EXPECT_TRUE(suite.set().GetElement(String(present))) << present;
}

// Every name of the suite's element list has its element: described (as an
// element or as the child of one), or made by the suite's set itself (its
// chain and its vintage modules).
TEST(Deliverables, TheDescriptionHoldsEveryNameOfTheSuitesList) {
  const std::vector<DSP::ElementDescription> description =
      DSP::readDSPSetDescription(ReadResource("DSPSet.xml").c_str());
  Instance suite(Find("TsTavro7"));
  const std::vector<String> names = suite.transform().getOptions().elementNames;
  ASSERT_EQ(names.size(), 33u);
  for (const String& name : names) {
    bool described = false;
    for (const DSP::ElementDescription& e : description) {
      described = described || e.Name == name;
      for (const DSP::ElementDescription::Child& c : e.Children) described = described || c.Name == name;
    }
    const bool madeBySet = name == "ElementChain" || name == "Vintage Limiter";
    EXPECT_TRUE(described != madeBySet) << name.StdString();
    if (madeBySet) { EXPECT_TRUE(suite.set().GetElement(name)) << name.StdString(); }
  }
}

// Where each deliverable keeps its files: its support folder and the
// product's under the user's data folder, its preferences as one file of its
// domain under the user's configuration folder.
TEST(Deliverables, FoldersAndPreferencesFollowTheUsersFolders) {
  PrivateUserFolders folders;
  for (const Deliverable& d : Deliverables()) {
    SCOPED_TRACE(d.file);
    std::string id;
    {
      Instance i(d);
      ASSERT_NE(i.core, nullptr);
      id = i.plugin().GetPluginDefinition().GetShortName().StdString();
      EXPECT_EQ(i.plugin().GetSupportFolder().GetPathString().StdString(),
                folders.Path() + "/data/Tessaly/" + id + "/");
      EXPECT_EQ(i.plugin().GetProductSupportFolder().GetPathString().StdString(),
                folders.Path() + "/data/Tessaly/Tavro 7/");
      EXPECT_TRUE(std::filesystem::is_directory(folders.Path() + "/data/Tessaly/" + id));
      i.plugin().GetPreferences().SetString(String("PresetFolder"), String("/nowhere"));
    }
    EXPECT_TRUE(std::filesystem::exists(folders.Path() + "/config/com.tessaly.audioplugins." + id + ".json"));
  }
}
