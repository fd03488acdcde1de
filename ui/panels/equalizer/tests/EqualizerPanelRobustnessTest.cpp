// The Equalizer panel opened on an incomplete world: a set without the
// matching controller, the spectrum switch or a zoom parameter, a layout
// without one window, a key path of the wrong type. Each is built, loaded,
// bound, has every named control clicked and is destroyed; nothing may
// crash or throw. Run under the sanitizers, which check the rest.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "controller/KeyValueCoding.h"
#include "controller/ParamMemory.h"
#include "ui/panels/equalizer/PanelBinding.h"
#include "ui/panels/equalizer/tests/EqualizerPanelHarness.h"

namespace {

using eq_panel_test::EqualizerPanelHarness;
using eq_panel_test::FakeProductOptions;

// The paths of every named window below the window.
void collectNamed(const UI::Window* w, const std::string& prefix, std::vector<std::string>& out) {
  for (const UI::Window* child : w->getChildren()) {
    const std::string name = child->getName().StdString();
    if (name.empty()) continue;
    const std::string path = prefix.empty() ? name : prefix + "/" + name;
    out.push_back(path);
    collectNamed(child, path, out);
  }
}

// Clicks every named window that shows at the time of its turn (a click may
// hide or show others), then lets the animations run out.
void clickEveryNamedControl(EqualizerPanelHarness& h) {
  std::vector<std::string> paths;
  collectNamed(h.panel, std::string(), paths);
  for (const std::string& path : paths) {
    UI::Window* w = h.window(path);
    if (w && w->isShowing()) h.click(w);
  }
  h.clock->runUntilIdle();
}

// Opens, clicks through and closes one panel; the failure names the case.
void exercise(EqualizerPanelHarness& h, const std::string& layout, const std::string& what) {
  SCOPED_TRACE(what);
  try {
    h.open(layout);
    ASSERT_NE(h.panel, nullptr);
    clickEveryNamedControl(h);
    h.panel->resetToDefaults();
    h.panel->onShow();
    h.panel->stopMatchingCapture();
    h.panel->resetMeters();
    std::vector<UI::Window*> chain;
    h.panel->appendFocusChain(chain);
    h.close();
  } catch (const std::exception& e) {
    ADD_FAILURE() << "exception: " << e.what();
  } catch (...) {
    ADD_FAILURE() << "exception of another type";
  }
}

struct SetCase {
  std::string name;
  FakeProductOptions options;
  const char* element;
};

std::vector<SetCase> setCases() {
  std::vector<SetCase> cases;
  cases.push_back({"complete set", FakeProductOptions(), "Equalizer"});
  FakeProductOptions o;
  o.spectrumGroup = false;
  cases.push_back({"no Spectrum group, so no matching controller", o, "Equalizer"});
  o = FakeProductOptions();
  o.spectrumMeter = false;
  cases.push_back({"no spectrum meter", o, "Equalizer"});
  o = FakeProductOptions();
  o.eqSpectrumSwitch = false;
  cases.push_back({"no Enable EQ Spectrum", o, "Equalizer"});
  o = FakeProductOptions();
  o.postEqualizer = false;
  cases.push_back({"the Post Equalizer panel without its element", o, "Post Equalizer"});
  for (const eq_panel_test::ZoomParameter& z : eq_panel_test::zoomParameters())
    for (const char* name : {z.low, z.high})
      cases.push_back({std::string("no ") + name, FakeProductOptions().without("*", name), "Equalizer"});
  for (const char* name : {"Active View", "Show Matching Panel", "EQ Mode", "Processing Mode", "Show Extra Curves"})
    cases.push_back({std::string("no ") + name, FakeProductOptions().without("*", name), "Equalizer"});
  return cases;
}

// The cases are dealt over shards, so that the test programs run them side by side.
constexpr int kSetShards = 4;
constexpr int kLayoutShards = 8;

class EqualizerPanelSetShards : public ::testing::TestWithParam<int> {};

TEST_P(EqualizerPanelSetShards, SetsThatLackOneItem) {
  const std::vector<SetCase> cases = setCases();
  for (size_t i = size_t(GetParam()); i < cases.size(); i += kSetShards) {
    EqualizerPanelHarness h(cases[i].options, cases[i].element);
    exercise(h, std::string(), cases[i].name);
  }
}

INSTANTIATE_TEST_SUITE_P(EqualizerPanelRobustness, EqualizerPanelSetShards, ::testing::Range(0, kSetShards));

// The windows whose absence the panel can notice: those the layout makes,
// and the containers that hold some. A band's windows other than the first
// and the last band's repeat what those bind.
std::vector<std::string> removableWindows(const TiXmlElement* parent, const std::string& prefix) {
  std::vector<std::string> out;
  for (const TiXmlElement* e = parent->FirstChildElement(); e; e = e->NextSiblingElement()) {
    const std::string tag = e->Value();
    const char* name = e->Attribute("Name");
    if (!name || (tag != "Child" && tag != "NewChild")) continue;
    const std::string path = prefix.empty() ? name : prefix + "/" + name;
    const std::vector<std::string> inner = removableWindows(e, path);
    const bool made = tag == "NewChild";
    const std::string n = name;
    const bool repeated = n.size() > 6 && n.compare(0, 5, "Band ") == 0 && n[5] >= '2' && n[5] <= '7';
    if ((made || !inner.empty()) && !repeated) out.push_back(path);
    out.insert(out.end(), inner.begin(), inner.end());
  }
  return out;
}

// Every window of the layout that the panel could miss, left out once with
// everything it holds.
class EqualizerPanelLayoutShards : public ::testing::TestWithParam<int> {};

TEST_P(EqualizerPanelLayoutShards, LayoutsThatLackOneWindow) {
  const std::string real = eq_panel_test::layoutText("Equalizer");
  const size_t windows = eq_panel_test::layoutWindowPaths(real).size();
  TiXmlDocument doc;
  doc.Parse(real.c_str());
  ASSERT_NE(doc.RootElement(), nullptr);
  const std::vector<std::string> paths = removableWindows(doc.RootElement(), std::string());
  ASSERT_GT(paths.size(), 40u);
  EqualizerPanelHarness h;
  for (size_t i = size_t(GetParam()); i < paths.size(); i += kLayoutShards) {
    const std::string& path = paths[i];
    const std::string variant = eq_panel_test::layoutWithout(real, path);
    ASSERT_LT(eq_panel_test::layoutWindowPaths(variant).size(), windows) << path;
    exercise(h, variant, "layout without " + path);
  }
}

INSTANTIATE_TEST_SUITE_P(EqualizerPanelRobustness, EqualizerPanelLayoutShards, ::testing::Range(0, kLayoutShards));

// The panel's key paths answered with a value of another type, or with
// nothing, and a layout that binds a control to a parameter of another type.
TEST(EqualizerPanelRobustness, KeyPathsOfTheWrongType) {
  struct Case {
    const char* key;
    int kind;  // 0 removed, 1 a bool parameter, 2 an enumeration, 3 a float
  };
  const Case cases[] = {{"Band 3 Gain", 1},          {"Aux: Band 3 Frequency", 2}, {"Band 2 Shape", 3},
                        {"Aux: Band 5 Shape", 0},    {"Band 1 Enable", 3},         {"Band 4 Phase", 1},
                        {"EQ: Matching Amount", 2},  {"Aux: EQ: Smoothing Amount", 0}, {"Band 6 Q", 1}};
  Controller::BoolParamMemory wrongBool(false);
  Controller::EnumParamMemory wrongEnum(0u, std::vector<String>{String("A"), String("B")});
  Controller::FloatParamMemory wrongFloat(String(""), 0.0f, value_range<float>(0.0f, 1.0f));
  for (const Case& c : cases) {
    EqualizerPanelHarness h;
    auto* linked = boost::any_cast<Controller::KeyValueCoding*>(
        h.product->set().controllerMap->getValueForKey(String("Equalizer-Linked")));
    auto* map = dynamic_cast<Controller::KeyValueCodingMap*>(linked);
    ASSERT_NE(map, nullptr);
    const String key(c.key);
    switch (c.kind) {
      case 0:
        map->erase(key);
        break;
      case 1:
        (*map)[key] = static_cast<Controller::BoolParam*>(&wrongBool);
        break;
      case 2:
        (*map)[key] = static_cast<Controller::EnumParam*>(&wrongEnum);
        break;
      default:
        (*map)[key] = static_cast<Controller::FloatParam*>(&wrongFloat);
        break;
    }
    exercise(h, std::string(), std::string("key ") + c.key);
  }

  std::string text = eq_panel_test::layoutText("Equalizer");
  for (const char* from : {"dsp.Equalizer.EQ Mode", "dsp.Equalizer.Matching"}) {
    const std::string wrong = "dsp.Equalizer.Band 1 Gain";
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + wrong.size()))
      text.replace(at, std::string(from).size(), wrong);
  }
  EqualizerPanelHarness h;
  exercise(h, text, "layout key paths of the wrong type");
}

// Each opening's snapshot view follows the guide switches only while it
// lives: after ten openings a guide change reaches the matching receivers
// no more often than after one.
TEST(EqualizerPanelRobustness, OpeningsDoNotMultiplyGuideConnections) {
  EqualizerPanelHarness h;
  Controller::MatchingEQController* matching = h.product->matching();
  ASSERT_NE(matching, nullptr);
  int inputs = 0;
  matching->addMatchingReceiver([&inputs](const std::vector<float>&, const std::vector<float>&,
                                          const std::vector<float>&, const std::vector<float>&) { ++inputs; });
  Controller::BoolParam* guide = h.product->element("Spectrum")->GetBoolController(String("Snapshot Guide 0 Enabled"));
  ASSERT_NE(guide, nullptr);
  const auto inputsOfAGuideChange = [&]() {
    inputs = 0;
    guide->setInOneGesture(!guide->get());
    return inputs;
  };
  ASSERT_TRUE(h.open());
  const int afterOne = inputsOfAGuideChange();
  EXPECT_GT(afterOne, 0);
  for (int i = 0; i < 9; ++i) ASSERT_TRUE(h.open());
  EXPECT_LE(inputsOfAGuideChange(), afterOne);
  h.close();
}

// Running OnLayoutLoaded again (a layout loaded anew) replaces the element
// links it made instead of adding a second set.
TEST(EqualizerPanelRobustness, ASecondLayoutLoadLinksTheElementOnce) {
  EqualizerPanelHarness h;
  ASSERT_TRUE(h.open());
  DSP::Element* eq = h.product->element("Equalizer");
  ASSERT_NE(eq, nullptr);
  Controller::EnumParam* mode = eq->GetEnumController(String("EQ Mode"));
  Controller::EnumParam* shape = eq->GetEnumController(String("Aux: Band 3 Shape"));
  Controller::FloatParam* phase = eq->GetFloatController(String("Band 2 Phase"));
  ASSERT_TRUE(mode && shape && phase);
  const auto live = [](auto& signal) -> size_t { return signal.isLive() ? signal.getSignal().num_slots() : 0u; };
  const size_t modeLinks = live(mode->valueChanged), shapeLinks = live(shape->valueChanged),
               phaseLinks = live(phase->valueChanged);
  h.panel->OnLayoutLoaded();
  h.panel->OnLayoutLoaded();
  EXPECT_EQ(modeLinks, live(mode->valueChanged));
  EXPECT_EQ(shapeLinks, live(shape->valueChanged));
  EXPECT_EQ(phaseLinks, live(phase->valueChanged));
  h.close();
}

}  // namespace
