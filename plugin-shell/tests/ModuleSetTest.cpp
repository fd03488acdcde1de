// The module deliverables' own DSP sets: the crossover family keeps its
// crossovers apart on its display scale and links its parameters, the
// vintage family makes its module element for each configuration and puts
// it into the chain; what each publishes and retains, after rate changes.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ShellTestSupport.h"
#include "dsp/chain/SerialChainController.h"
#include "dsp/modules/TavroTubeLimiter.h"
#include "dsp/modules/TavroVintageCompressor.h"
#include "dsp/modules/TavroVintageEQ.h"
#include "dsp/modules/TavroVintageTape.h"
#include "plugin-shell/ModuleDSPSets.h"

using namespace ShellTest;

namespace {

typedef Controller::KeyValueCodingMap Map;

Controller::FloatParam* Proxy(Controller::KeyValueCoding* coding, const String& key) {
  return boost::any_cast<Controller::FloatParam*>(coding->getValueForKey(key));
}

String Cutoff(int i) { return String("Crossover Cutoff %1").Arg(i); }

// ---- The crossover family ----

struct CrossoverRow {
  const char* file;
  const char* module;
  const char* constraint;
  const char* linked;  // the published link map; null for none
  // What the set retains after the product set's list: 'm' the processing-
  // mode map, 'l' the published link map, 'c' the constraint, 's' the scale.
  const char* retained;
};

const CrossoverRow kCrossoverRows[] = {
    {"TsTavro7Dynamics", "Dynamics", "Dynamics Crossover Constraint", "Dynamics-Linked", "mlcs"},
    {"TsTavro7Imager", "Stereo Imager", "Imager Crossover Constraint", nullptr, "cs"},
    {"TsTavro7Exciter", "Exciter", "Exciter Crossover Constraint", "Exciter-Linked", "lcs"},
};

void PrintTo(const CrossoverRow& row, std::ostream* os) { *os << row.file; }
std::string CrossoverName(const testing::TestParamInfo<CrossoverRow>& info) { return info.param.file; }

class CrossoverSet : public testing::TestWithParam<CrossoverRow> {};

}  // namespace

TEST_P(CrossoverSet, PublishesAndRetainsItsObjectsOnceAfterEachRateChange) {
  const CrossoverRow& row = GetParam();
  Instance i(Find(row.file), 44100.0f);
  ASSERT_NE(i.core, nullptr);
  auto& set = dynamic_cast<DSP::CrossoverModuleDSPSet&>(i.set());
  for (float rate : {44100.0f, 48000.0f, 96000.0f}) {
    SCOPED_TRACE(rate);
    if (rate != i.rate) i.SetRate(rate);
    EXPECT_EQ(set.controllerMap->count(String(row.constraint)), 1u);
    ASSERT_TRUE(set.crossoverConstraint);
    EXPECT_EQ(Published(set, row.constraint), set.crossoverConstraint.get()) << "the newest constraint";
    if (row.linked) {
      EXPECT_EQ(set.controllerMap->count(String(row.linked)), 1u);
      ASSERT_TRUE(Published(set, row.linked));
      EXPECT_FALSE(Published(set, row.linked)->getAllKeys().empty());
    }
    for (const char* other : {"Dynamics-Linked", "Exciter-Linked", "VintageCompressor-Linked", "VintageEQ-Linked"})
      if (!row.linked || std::string(other) != row.linked) { EXPECT_FALSE(Published(set, other)) << other; }

    const std::vector<boost::any> base = set.DSP::TavroDSPSet::CollectRetainedObjects();
    const std::vector<boost::any> all = set.CollectRetainedObjects();
    const std::string kinds = row.retained;
    ASSERT_EQ(all.size(), base.size() + kinds.size());
    for (size_t k = 0; k < kinds.size(); ++k) {
      SCOPED_TRACE(kinds[k]);
      const boost::any& a = all[base.size() + k];
      switch (kinds[k]) {
        case 'm':
          ASSERT_TRUE(As<Map>(a));
          EXPECT_NE(As<Map>(a).get(), Published(set, row.linked));
          break;
        case 'l':
          EXPECT_EQ(As<Map>(a).get(), Published(set, row.linked));
          break;
        case 'c':
          EXPECT_EQ(As<Controller::OrderingConstraint>(a), set.crossoverConstraint);
          break;
        case 's':
          EXPECT_EQ(As<UI::FreqScale>(a), set.freqScale);
          break;
      }
    }
  }
}

// Four bands: the constraint holds the three crossovers in index order, and
// a crossover moved towards its neighbour pushes it to about 59.49 pixels
// away on the 837-pixel scale (46 pixels read back as a frequency).
TEST_P(CrossoverSet, KeepsTheCrossoversInOrderAtTheScalesSpacing) {
  const CrossoverRow& row = GetParam();
  Instance i(Find(row.file));
  auto& set = dynamic_cast<DSP::CrossoverModuleDSPSet&>(i.set());
  const UI::FreqScale& scale = *set.freqScale;
  EXPECT_EQ(scale.getLength(), 837u);
  const double spacing = scale.getFreqAtPixel(0, true, 46.0);
  EXPECT_NEAR(spacing, 59.49, 0.01);
  const auto pixel = [&](float hz) { return scale.getPixelForFreq(0, true, hz).get(); };

  Controller::KeyValueCoding* constraint = Published(set, row.constraint);
  ASSERT_TRUE(constraint);
  EXPECT_EQ(constraint->getAllKeys(), (std::set<String>{String("Param 0"), String("Param 1"), String("Param 2")}));
  DSP::Element& module = *set.GetElementPointer(String(row.module));
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    Controller::FloatParam* c = module.GetFloatController(Cutoff(k + 1));
    ASSERT_TRUE(c);
    const boost::optional<String> name = module.GetCrossoverParamName(unsigned(k));
    ASSERT_TRUE(name);
    EXPECT_EQ(*name, Cutoff(k + 1));
  }
  const auto value = [&](int k) { return module.GetFloatController(Cutoff(k))->get(); };
  module.GetFloatController(Cutoff(1))->setInOneGesture(500.0f);
  module.GetFloatController(Cutoff(2))->setInOneGesture(1100.0f);
  module.GetFloatController(Cutoff(3))->setInOneGesture(1200.0f);
  Proxy(constraint, String("Param 0"))->setInOneGesture(1000.0f);
  EXPECT_FLOAT_EQ(value(1), 1000.0f);
  EXPECT_NEAR(double(pixel(value(2)) - pixel(value(1))), spacing, 1.0);
  EXPECT_NEAR(double(pixel(value(3)) - pixel(value(2))), spacing, 1.0);
  // Pushed down from above.
  module.GetFloatController(Cutoff(3))->setInOneGesture(15000.0f);
  Proxy(constraint, String("Param 2"))->setInOneGesture(900.0f);
  EXPECT_FLOAT_EQ(value(3), 900.0f);
  EXPECT_NEAR(double(pixel(value(3)) - pixel(value(2))), spacing, 1.0);
  EXPECT_NEAR(double(pixel(value(2)) - pixel(value(1))), spacing, 1.0);
  EXPECT_LT(value(1), value(2));
}

INSTANTIATE_TEST_SUITE_P(Modules, CrossoverSet, testing::ValuesIn(kCrossoverRows), CrossoverName);

// "Link All Bands" moves a band parameter of every band through the
// published map; without it the band moves alone. "Link Processing Mode
// Controls" takes the aux parameter along.
TEST(DynamicsSet, BandLinksFollowBothSwitches) {
  Instance i(Find("TsTavro7Dynamics"));
  Controller::KeyValueCoding* linked = Published(i.set(), "Dynamics-Linked");
  ASSERT_TRUE(linked);
  DSP::Element& dynamics = *i.set().GetElementPointer(String("Dynamics"));
  const auto name = [](int band, bool aux) {
    return String(aux ? "Aux: Band %1 Comp Threshold" : "Band %1 Comp Threshold").Arg(band);
  };
  for (int b = 1; b <= 4; ++b)
    for (bool aux : {false, true}) ASSERT_TRUE(dynamics.GetFloatController(name(b, aux))) << b << aux;
  for (const char* s : {"Link All Bands", "Link Processing Mode Controls"})
    ASSERT_TRUE(dynamics.GetBoolController(String(s))) << "the switch of the links: " << s;
  const auto value = [&](int band, bool aux) { return dynamics.GetFloatController(name(band, aux))->get(); };
  const auto set = [&](const char* param, bool on) { dynamics.GetBoolController(String(param))->setInOneGesture(on); };
  for (int b = 1; b <= 4; ++b)
    for (bool aux : {false, true}) dynamics.GetFloatController(name(b, aux))->setInOneGesture(-10.0f);

  set("Link All Bands", true);
  set("Link Processing Mode Controls", false);
  Proxy(linked, name(2, false))->setInOneGesture(-16.0f);
  for (int b = 1; b <= 4; ++b) {
    EXPECT_FLOAT_EQ(value(b, false), -16.0f) << b;
    EXPECT_FLOAT_EQ(value(b, true), -10.0f) << b;
  }
  set("Link Processing Mode Controls", true);
  Proxy(linked, name(3, false))->setInOneGesture(-20.0f);
  for (int b = 1; b <= 4; ++b) {
    EXPECT_FLOAT_EQ(value(b, false), -20.0f) << b;
    EXPECT_FLOAT_EQ(value(b, true), -14.0f) << b;
  }
  set("Link All Bands", false);
  Proxy(linked, name(1, false))->setInOneGesture(-30.0f);
  EXPECT_FLOAT_EQ(value(1, false), -30.0f);
  EXPECT_FLOAT_EQ(value(2, false), -20.0f);
}

// ---- The vintage family ----

namespace {

struct VintageRow {
  const char* file;
  const char* module;
  const char* linked;  // null for none
  bool (*isWrapper)(DSP::Element*);
};

template <class W>
bool Is(DSP::Element* e) {
  return dynamic_cast<W*>(e) != nullptr;
}

const VintageRow kVintageRows[] = {
    {"TsTavro7VintageCompressor", "Vintage Compressor", "VintageCompressor-Linked", &Is<DSP::TavroVintageCompressor>},
    {"TsTavro7VintageLimiter", "Vintage Limiter", nullptr, &Is<DSP::TavroTubeLimiter>},
    {"TsTavro7VintageEQ", "Vintage EQ", "VintageEQ-Linked", &Is<DSP::TavroVintageEQ>},
    {"TsTavro7VintageTape", "Vintage Tape", nullptr, &Is<DSP::TavroVintageTape>},
};

void PrintTo(const VintageRow& row, std::ostream* os) { *os << row.file; }
std::string VintageName(const testing::TestParamInfo<VintageRow>& info) { return info.param.file; }

class VintageSet : public testing::TestWithParam<VintageRow> {};

}  // namespace

TEST_P(VintageSet, MakesItsModuleForEachConfigurationAndPutsItIntoTheChain) {
  const VintageRow& row = GetParam();
  Instance i(Find(row.file), 44100.0f);
  ASSERT_NE(i.core, nullptr);
  auto& set = dynamic_cast<DSP::VintageModuleDSPSet&>(i.set());
  std::shared_ptr<DSP::TavroChainElement> previous;
  Controller::KeyValueCoding* previousMap = nullptr;
  for (float rate : {44100.0f, 96000.0f}) {
    SCOPED_TRACE(rate);
    if (rate != i.rate) i.SetRate(rate);
    ASSERT_TRUE(set.moduleElement);
    EXPECT_TRUE(row.isWrapper(set.moduleElement.get()));
    EXPECT_NE(set.moduleElement, previous) << "made anew for the configuration";
    EXPECT_FLOAT_EQ(set.moduleElement->GetSampleRate(), rate);
    EXPECT_EQ(set.GetElement(String(row.module)), std::shared_ptr<DSP::Element>(set.moduleElement));
    EXPECT_EQ(set.GetSerialChainController()->getOrderedElements(DSP::kUIThread),
              std::vector<String>{String(row.module)});
    for (bool on : {false, true}) {
      set.SetMeteringEnabled(on);
      EXPECT_EQ(set.moduleElement->IsBypassCrossfadeEnabled(), on);
    }
    if (row.linked) {
      EXPECT_EQ(set.controllerMap->count(String(row.linked)), 1u);
      Controller::KeyValueCoding* map = Published(set, row.linked);
      ASSERT_TRUE(map);
      EXPECT_FALSE(map->getAllKeys().empty());
      EXPECT_NE(map, previousMap);
      previousMap = map;
    }
    for (const char* other : {"Dynamics-Linked", "Exciter-Linked", "VintageCompressor-Linked", "VintageEQ-Linked"})
      if (!row.linked || std::string(other) != row.linked) { EXPECT_FALSE(Published(set, other)) << other; }
    EXPECT_TRUE(set.GetChainManager()->HasNode(DSP::kUIThread, String(row.module)));
    previous = set.moduleElement;
  }
}

INSTANTIATE_TEST_SUITE_P(Modules, VintageSet, testing::ValuesIn(kVintageRows), VintageName);

// Every proxy that a deliverable's set publishes can be set (through its
// link switches, which must exist) and settles its target.
TEST(PublishedLinks, EveryProxyOfEveryDeliverableCanBeSet) {
  for (const Deliverable& d : Deliverables()) {
    SCOPED_TRACE(d.file);
    Instance i(d);
    ASSERT_NE(i.core, nullptr);
    unsigned proxies = 0;
    for (const auto& entry : *i.set().controllerMap) {
      const auto* coding = boost::any_cast<Controller::KeyValueCoding*>(&entry.second);
      if (!coding || !*coding) continue;
      for (const String& key : (*coding)->getAllKeys()) {
        SCOPED_TRACE(entry.first.StdString() + " / " + key.StdString());
        const boost::any v = (*coding)->getValueForKey(key);
        if (auto* const* f = boost::any_cast<Controller::FloatParam*>(&v)) {
          ASSERT_TRUE(*f);
          const float was = (*f)->get();
          (*f)->setInOneGesture(was);
          EXPECT_FLOAT_EQ((*f)->get(), was);
        } else if (auto* const* b = boost::any_cast<Controller::BoolParam*>(&v)) {
          ASSERT_TRUE(*b);
          (*b)->setInOneGesture((*b)->get());
        } else if (auto* const* e = boost::any_cast<Controller::EnumParam*>(&v)) {
          ASSERT_TRUE(*e);
          (*e)->setInOneGesture((*e)->get());
        } else {
          continue;
        }
        ++proxies;
      }
    }
    if (d.file != "TsTavro7Maximizer" && d.file != "TsTavro7VintageLimiter" && d.file != "TsTavro7VintageTape") {
      EXPECT_GT(proxies, 0u);
    }
  }
}
