#include "dsp/chain/MatchingEQController.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ChainTestSupport.h"
#include "dsp/meters/Snapshot.h"
#include "dsp/meters/SpectrumMeter.h"

using namespace DSP;

namespace {

// The controller over a real snapshot meter (which holds the snapshot and
// guide switches) and a real spectrum meter, with curve functions that tell
// the curves apart by their first frequency. One log records, in order,
// what the controller does: the stores it asks for, the switches and meter
// settings it changes, the inputs it sends and the signals it emits.
struct Rig {
  ChainTest::TestHost host;
  std::shared_ptr<Meter::SpectrumMeter::Spectrum> meter =
      std::make_shared<Meter::SpectrumMeter::Spectrum>(&host, kChannelConfigStereo, 0u,
                                                       Meter::SpectrumMeter::Spectrum::StreamName(), 44100.0f);
  Meter::Snapshot::Snapshot switches{&host, kChannelConfigStereo, meter, String("/nonexistent/"),
                                     String(".SnapshotFile"), 44100.0f};
  std::vector<std::string> log;
  std::unique_ptr<Controller::MatchingEQController> c;
  std::vector<ScopedConnection> watching;

  static float code(char kind, unsigned index) { return (kind == 's' ? 100.0f : 200.0f) + float(index); }
  static std::string name(const std::vector<float>& frequencies) {
    if (frequencies.empty()) return "?";
    const int f = int(frequencies[0]);
    return (f >= 200 ? "g" : "s") + std::to_string(f % 100);
  }

  // Meter settings and switches as they are before the controller exists.
  Rig(unsigned windowSize = 2, unsigned type = 1) {
    meter->GetEnumController(String("Spectrum Average Window Size"))->set(windowSize);
    meter->GetEnumController(String("Spectrum Type"))->set(type);
    auto curve = [](char kind) {
      return [kind](unsigned index, Controller::MatchingEQController::SnapshotCurve& out) {
        out.frequencies = {code(kind, index), 20000.0f};
        out.magnitudes = {-float(index), -1.0f};
      };
    };
    c.reset(new Controller::MatchingEQController(
        &switches, meter.get(), [this](unsigned i) { log.push_back("store " + std::to_string(i)); }, curve('s'),
        curve('g'),
        [this](const std::vector<float>& tf, const std::vector<float>&, const std::vector<float>& sf,
               const std::vector<float>&) { log.push_back("send " + name(tf) + "/" + name(sf)); }));
    c->snapshotUpdated.connect([this](unsigned i) { log.push_back("updated " + std::to_string(i)); });
    c->snapshotCleared.connect([this](unsigned i) { log.push_back("cleared " + std::to_string(i)); });
    c->guideChanged.connect(
        [this](unsigned g, bool on) { log.push_back("guide " + std::to_string(g) + (on ? " on" : " off")); });
  }

  Controller::BoolParam* flag(const char* form, unsigned i) {
    return switches.GetBoolController(String(form).Arg(i));
  }
  void set(bool s0, bool s1, bool g0, bool g1) {
    flag("Snapshot %1 Enabled", 0)->set(s0);
    flag("Snapshot %1 Enabled", 1)->set(s1);
    flag("Snapshot Guide %1 Enabled", 0)->set(g0);
    flag("Snapshot Guide %1 Enabled", 1)->set(g1);
  }
  // From here on every change is logged.
  void watch() {
    const std::pair<const char*, const char*> bools[] = {{"Snapshot %1 Enabled", "s"}, {"Snapshot Guide %1 Enabled", "g"}};
    for (const auto& b : bools)
      for (unsigned i = 0; i < 2; ++i) {
        const std::string tag = b.second + std::to_string(i);
        watching.emplace_back(flag(b.first, i)->valueChanged.connect(
            [this, tag](const bool& v) { log.push_back(tag + "=" + (v ? "1" : "0")); }));
      }
    const std::pair<const char*, const char*> enums[] = {{"Spectrum Average Window Size", "window"},
                                                         {"Spectrum Type", "type"}};
    for (const auto& e : enums) {
      const std::string tag = e.second;
      watching.emplace_back(meter->GetEnumController(String(e.first))->valueChanged.connect(
          [this, tag](const unsigned& v) { log.push_back(tag + "=" + std::to_string(v)); }));
    }
  }
  // What the snapshot view connects: a guide switched elsewhere reaches the
  // controller's setters.
  void connectLikeTheView() {
    watching.emplace_back(flag("Snapshot Guide %1 Enabled", 0)->valueChanged.connect(
        [this](const bool& v) { c->setSixDbGuideEnabled(v); }));
    watching.emplace_back(flag("Snapshot Guide %1 Enabled", 1)->valueChanged.connect(
        [this](const bool& v) { c->setPinkNoiseGuideEnabled(v); }));
  }
  void run(const std::string& op) {
    if (op == "startSource") c->startSourceCapture();
    else if (op == "startTarget") c->startTargetCapture();
    else if (op == "stopSource") c->stopSourceCapture();
    else if (op == "stopTarget") c->stopTargetCapture();
    else if (op == "clearSource") c->clearSource();
    else if (op == "clearTarget") c->clearTarget();
    else if (op == "sixDb+") c->setSixDbGuideEnabled(true);
    else if (op == "sixDb-") c->setSixDbGuideEnabled(false);
    else if (op == "pink+") c->setPinkNoiseGuideEnabled(true);
    else if (op == "pink-") c->setPinkNoiseGuideEnabled(false);
    else if (op == "refresh") c->refreshMatching();
    else if (op == "meter4/3") {  // the user changes the meter between captures
      meter->GetEnumController(String("Spectrum Average Window Size"))->set(4);
      meter->GetEnumController(String("Spectrum Type"))->set(3);
    } else ADD_FAILURE() << "no operation " << op;
  }
  std::string joined() const {
    std::string out;
    for (const std::string& l : log) out += (out.empty() ? "" : "; ") + l;
    return out;
  }
};

std::vector<std::string> words(const char* text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// State x operation. Each row starts from the switches (s0 s1 g0 g1) with
// the meter at "3 secs" / "1/3 Octave" (2, 1), runs its operations and
// compares everything they did, in order: stores, switch changes, meter
// settings forced and restored, the (target/source) sent, the signals.
TEST(MatchingEQController, StateByOperation) {
  struct Row {
    const char* what;
    bool s0, s1, g0, g1;
    bool viewConnections;
    const char* ops;
    const char* expected;
  };
  const Row rows[] = {
      {"source capture from empty, no guide: the source twice", false, false, false, false, false,
       "startSource stopSource",
       "window=5; type=0; store 0; window=2; type=1; s0=1; send s0/s0; updated 0"},
      {"source capture with a target: target against source", false, true, false, false, false,
       "startSource stopSource",
       "window=5; type=0; store 0; window=2; type=1; s0=1; send s1/s0; updated 0"},
      {"source capture while the 6 dB guide is on", true, true, true, false, false, "startSource stopSource",
       "window=5; type=0; store 0; window=2; type=1; send g0/s0; updated 0"},
      {"source capture while the pink-noise guide is on", true, false, false, true, false,
       "startSource stopSource", "window=5; type=0; store 0; window=2; type=1; send g1/s0; updated 0"},
      {"target capture with an empty source: snapshot 1 twice", false, false, false, false, false,
       "startTarget stopTarget",
       "window=5; type=0; store 1; window=2; type=1; s1=1; send s1/s1; updated 1"},
      {"target capture while a guide is on still targets snapshot 1", true, false, false, true, false,
       "startTarget stopTarget",
       "window=5; type=0; store 1; window=2; type=1; s1=1; send s1/s0; updated 1"},
      {"target capture started during the source capture: the first start's settings come back last", false,
       false, false, false, false, "startSource startTarget stopSource stopTarget",
       "window=5; type=0; store 0; s0=1; send s0/s0; updated 0; "
       "store 1; window=2; type=1; s1=1; send s1/s0; updated 1"},
      {"source capture started during the target capture, ended first", false, false, false, false, false,
       "startTarget startSource stopTarget stopSource",
       "window=5; type=0; store 1; s1=1; send s1/s1; updated 1; "
       "store 0; window=2; type=1; s0=1; send s1/s0; updated 0"},
      // This system's own rule: the saved meter settings are filled when the
      // controller is made, so that a stop without a start restores those.
      {"a stop with no start restores the settings the controller was made with", true, false, false, false,
       false, "meter4/3 stopSource", "window=4; type=3; store 0; window=2; type=1; send s0/s0; updated 0"},
      {"clearing the source sends the target twice", true, true, false, false, false, "clearSource",
       "s0=0; send s1/s1; cleared 0"},
      {"clearing the target sends the source twice", true, true, false, false, false, "clearTarget",
       "s1=0; send s0/s0; cleared 1"},
      {"6 dB guide on with a source and a target", true, true, false, false, false, "sixDb+",
       "g0=1; send g0/s0; updated 1; guide 0 on"},
      {"pink-noise guide on without a source: snapshot 0 twice", false, true, false, false, false, "pink+",
       "g1=1; send s0/s0; updated 1; guide 1 on"},
      {"pink noise switches the 6 dB guide off; the view's nested calls finish first", true, true, true, false,
       true, "pink+",
       "g1=1; g0=0; send g1/s0; updated 1; guide 0 off; send g1/s0; updated 1; guide 1 on; "
       "send g1/s0; updated 1; guide 1 on"},
      {"one guide off while the other is on keeps the other as the target", true, false, true, false, false,
       "pink-", "send g0/s0; guide 1 off"},
      {"the last guide off with both snapshots: back to the reference", true, true, false, true, false,
       "pink-", "g1=0; send s1/s0; updated 1; guide 1 off"},
      {"the last guide off without a target: the source twice", true, false, false, true, false, "pink-",
       "g1=0; send s0/s0; guide 1 off"},
      {"refresh with no guide", true, true, false, false, false, "refresh",
       "send s1/s0; updated 0; updated 1; send s1/s0; updated 1; guide 0 off; send s1/s0; updated 1; guide 1 off"},
      {"refresh with an empty source and no guide", false, false, false, false, false, "refresh",
       "send s1/s1; cleared 0; cleared 1; send s0/s0; guide 0 off; send s0/s0; guide 1 off"},
      // This system's own rule: a refresh with a source but a cleared or
      // never captured target matches the source to itself, so that it does
      // not undo the clear.
      {"refresh after the reference was cleared matches nothing, as the clear itself did", true, true, false,
       false, false, "clearTarget refresh",
       "s1=0; send s0/s0; cleared 1; "
       "send s0/s0; updated 0; cleared 1; send s0/s0; guide 0 off; send s0/s0; guide 1 off"},
      {"refresh with the 6 dB guide on ends on the 6 dB guide", true, false, true, false, false, "refresh",
       "send g0/s0; updated 0; send g0/s0; guide 0 on; send g0/s0; guide 1 off"},
      {"refresh with the pink-noise guide on and no source", false, true, false, true, false, "refresh",
       "send g1/g1; cleared 0; send s0/s0; updated 1; guide 0 off; send s0/s0; updated 1; guide 1 on"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Rig rig;
    rig.set(r.s0, r.s1, r.g0, r.g1);
    rig.watch();
    if (r.viewConnections) rig.connectLikeTheView();
    rig.log.clear();
    for (const std::string& op : words(r.ops)) rig.run(op);
    EXPECT_EQ(std::string(r.expected), rig.joined());
    EXPECT_FALSE(rig.c->captureFlags[0]->get());
    EXPECT_FALSE(rig.c->captureFlags[1]->get());
  }
}

// The capture flags follow the captures, the queries read the switches,
// the constructor points source and target at snapshots 0 and 1, and
// curve requests beyond snapshot 1 leave the record alone.
TEST(MatchingEQController, FlagsQueriesAndCurves) {
  Rig rig;
  EXPECT_EQ(0u, rig.switches.GetEnumParamValue(kUIThread, String("Snapshot Source")));
  EXPECT_EQ(1u, rig.switches.GetEnumParamValue(kUIThread, String("Snapshot Target")));
  ASSERT_EQ(2u, rig.c->captureFlags.size());
  rig.c->startTargetCapture();
  EXPECT_TRUE(rig.c->captureFlags[1]->get());
  EXPECT_FALSE(rig.c->captureFlags[0]->get());
  rig.c->startSourceCapture();
  EXPECT_TRUE(rig.c->captureFlags[0]->get());
  EXPECT_EQ(2u, rig.c->getSavedWindowSize());
  EXPECT_EQ(1u, rig.c->getSavedSpectrumType());
  rig.c->stopSourceCapture();
  EXPECT_EQ(5u, rig.meter->GetEnumParamValue(kUIThread, String("Spectrum Average Window Size")));
  rig.c->stopTargetCapture();
  EXPECT_EQ(2u, rig.meter->GetEnumParamValue(kUIThread, String("Spectrum Average Window Size")));
  EXPECT_EQ(1u, rig.meter->GetEnumParamValue(kUIThread, String("Spectrum Type")));

  struct Query {
    bool s0, s1, g0, g1;
  };
  for (const Query q : {Query{false, false, false, false}, Query{true, false, true, false},
                        Query{false, true, false, true}, Query{true, true, true, true}}) {
    rig.set(q.s0, q.s1, q.g0, q.g1);
    EXPECT_EQ(!q.s0, rig.c->isSourceEmpty());
    EXPECT_EQ(!q.s1, rig.c->isTargetEmpty());
    EXPECT_EQ(q.g0, rig.c->isSixDbGuideEnabled());
    EXPECT_EQ(q.g1, rig.c->isPinkNoiseGuideEnabled());
    EXPECT_EQ(q.g0 || q.g1, rig.c->isAnyGuideEnabled());
  }

  Controller::MatchingEQController::SnapshotCurve out;
  rig.c->getGuideCurve(1, out);
  EXPECT_FLOAT_EQ(201.0f, out.frequencies[0]);
  rig.c->getSnapshotCurve(0, out);
  EXPECT_FLOAT_EQ(100.0f, out.frequencies[0]);
  rig.c->getSnapshotCurve(2, out);
  rig.c->getGuideCurve(7, out);
  EXPECT_FLOAT_EQ(100.0f, out.frequencies[0]);
}

// Every receiver gets the inputs, in the order added; the destructor
// announces itself while the controller is still whole.
TEST(MatchingEQController, ReceiversAndDestruction) {
  Rig rig;
  rig.set(true, true, false, false);
  std::vector<std::string> second;
  rig.c->addMatchingReceiver([&](const std::vector<float>& tf, const std::vector<float>&,
                                 const std::vector<float>& sf, const std::vector<float>&) {
    second.push_back(Rig::name(tf) + "/" + Rig::name(sf));
    rig.log.push_back("second");
  });
  rig.log.clear();
  rig.c->clearTarget();
  EXPECT_EQ("send s0/s0; second; cleared 1", rig.joined());

  bool whole = false;
  Controller::MatchingEQController* c = rig.c.get();
  c->aboutToBeDestroyed.connect([&]() {
    whole = c->captureFlags.size() == 2 && c->getSpectrumMeter() == rig.meter.get();
    c->clearSource();  // still answers while it announces its end
  });
  rig.log.clear();
  rig.c.reset();
  EXPECT_TRUE(whole);
  EXPECT_EQ("send s1/s1; second; cleared 0", rig.joined());
}

}  // namespace
