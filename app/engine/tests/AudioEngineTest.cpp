/*
 * Checks how the audio engine front orders its inserts, takes a new sample rate, and keeps trim,
 * loop, play position and current track consistent with each other. Tests that need a running
 * engine pass an empty set-up function and a task master; those that pass a set-up callback of
 * their own run it in place of the engine set-up and check only the front's own values. The front
 * answers with its new values at once, but the engine takes posted ones later, so its stop sample,
 * loop region and anchor are awaited by pumping the task master. The last two tests build the
 * application's own set from its description instead of a small hand-made one, after pointing the
 * XDG folders at a temporary home.
 */
#include "app/engine/AudioEngine.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <boost/any.hpp>
#include <gtest/gtest.h>

#include "Vodove/Engine.h"
#include "Vodove/Hosting/ElementPlugin.h"
#include "PluginCore/HostParamSet.h"
#include "TsBase/Util/ResourceManager.h"
#include "app/clips/TavroClipController.h"
#include "app/engine/TavroDSP.h"
#include "app/engine/tests/FrontTestSupport.h"

namespace {

using front_test::ElementSpec;
using front_test::SmallSet;

// The front works on the set and the task master through raw pointers, so this fixture owns both
// and keeps them alive for as long as the front exists. It sets no rebuild poster, so a rate
// change here is complete when setSampleRate returns.
struct Front {
  Front(const std::vector<ElementSpec>& specs, bool fade) : dsp(specs, fade) {
    front.reset(new AudioEngine::AudioEngine(dsp.host, dsp.set.get(), &master, DSP::kChannelConfigStereo,
                                             boost::function<void()>()));
  }
  ~Front() { front.reset(); }

  std::vector<std::string> insertNames() const { return front_test::insertNames(*front, dsp); }
  bool busMatches() { return front_test::busMatches(master, *front); }
  // Until the engine took the posted stop sample and loop region.
  bool settled(unsigned long long stop, unsigned long long loopStart, unsigned long long loopEnd) {
    // Both values are tested in one condition, so an engine that has taken the new stop sample but
    // still holds the old loop region does not count as settled.
    return front_test::pumpUntil(master, *front, [&] {
      Vodove::Engine* e = front->getEngine();
      // The order of the tests matters: get() is reached only once valid() has said that there is
      // a stop sample.
      return e->GetStopSample().valid() && e->GetStopSample().get() == stop &&
             e->GetLoopRegion() == value_range<unsigned long long>(loopStart, loopEnd);
    });
  }

  // The declaration order carries the lifetimes. Members are built from top to bottom and
  // destroyed in reverse, so the front comes after the two objects it points to.
  SmallSet dsp;
  Tasks::TaskMaster master;
  std::unique_ptr<AudioEngine::AudioEngine> front;
};

// The first flag puts an element before the chain and the second after it. Equalizer has neither,
// so it runs inside ElementChain and gets no insert of its own. Level Meter Output is listed ahead
// of Dither here although it must come out last, which shows that the order is not simply the
// set's.
const std::vector<ElementSpec> kSuiteLike = {
    {"Global", true, false},        {"Gain Input", true, false},   {"Equalizer", false, false},
    {"Level Meter Output", false, true}, {"Dither", false, true}, {"Spectrum", false, true},
    {"ChannelOps", false, true},    {"AudioStreamer", false, true}, {"BitMeter", false, true},
};

// The chain insert is expected in every case, even when no chain element is listed. Behind it the
// order is Dither, BitMeter, ChannelOps, AudioStreamer, Spectrum, Level Meter Output, and a
// missing name closes up without leaving a gap.
TEST(AudioEngineFront, InsertsTheSetsElementsInTheirFixedOrder) {
  struct Case {
    const char* what;
    std::vector<ElementSpec> specs;
    std::vector<std::string> order;
  };
  const Case cases[] = {
      {"pre-chain, chain, post-chain, then the fixed tail",
       kSuiteLike,
       {"Global", "Gain Input", "ElementChain", "Dither", "BitMeter", "ChannelOps", "AudioStreamer", "Spectrum",
        "Level Meter Output"}},
      {"no pre-chain element: the chain comes first", {{"Dither", false, true}}, {"ElementChain", "Dither"}},
      {"a tail name the set lacks takes no index",
       {{"Level Meter Output", false, true}, {"Global", true, false}},
       {"Global", "ElementChain", "Level Meter Output"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Front f(c.specs, false);
    ASSERT_NE(nullptr, f.front->getEngine());
    EXPECT_EQ(c.order, f.insertNames());
    EXPECT_TRUE(f.busMatches());
    // The wrappers run the set's own elements and never own them.
    for (Vodove::ElementPlugin* w : f.front->getInserts()) EXPECT_FALSE(w->getResetOnStop());
  }
}

TEST(AudioEngineFront, ARateChangeRebuildsTheInsertsOnlyWhenTheSetsRateChanges) {
  Front f(kSuiteLike, true);
  ASSERT_TRUE(f.busMatches());
  const std::vector<std::string> order = f.insertNames();
  int aboutToChange = 0;
  std::vector<float> changed;
  f.front->sampleRateAboutToChange.connect([&] { ++aboutToChange; });
  f.front->sampleRateChanged.connect([&](float r) { changed.push_back(r); });
  Controller::KeyValueCodingMap& map = f.front->getKeyValueCodingMap();
  // The address is kept to show after the change that the map still leads to the same parameter
  // object. Anyone who took the pointer from the map earlier can go on using it.
  auto* before = boost::any_cast<Controller::Param<long long>*>(map.getValueForKey(String("TrimEndSample")));

  Vodove::Engine* engine = f.front->getEngine();
  const int deviceState = 1;  // running
  // Every wrapper the engine holds runs an element the set still has.
  auto busRunsLiveElements = [&] {
    // Only addresses are compared, so a wrapper left over from the old set is found without
    // touching its element. A plugin that is not an ElementPlugin makes the cast null, matches
    // nothing and fails the check.
    for (const auto& entry : engine->GetInsertList(0)) {
      auto* w = dynamic_cast<Vodove::ElementPlugin*>(entry.plugin.load());
      bool live = false;
      for (const auto& e : f.dsp.set->GetElements()) live = live || (w && e.second.get() == w->getElement());
      if (!live) return false;
    }
    return true;
  };

  f.front->setSampleRate(checked_value<float>(96000.0f));
  // Asked straight after the call and before busMatches gets the task master, so the engine's list
  // has to be right as soon as setSampleRate returns.
  EXPECT_TRUE(busRunsLiveElements());
  EXPECT_EQ(deviceState, engine->GetState());
  EXPECT_EQ(1, aboutToChange);
  EXPECT_EQ(std::vector<float>{96000.0f}, changed);
  EXPECT_EQ(96000.0f, f.dsp.set->GetSampleRate());
  EXPECT_EQ(96000.0f, f.front->getSampleRate().value_or(0));
  EXPECT_EQ(order, f.insertNames());
  EXPECT_TRUE(f.busMatches());
  // The four keys are the two fade ranges and the two trim positions. A rebuild that added entries
  // without replacing the old ones, or lost the fade, would change the count.
  EXPECT_EQ(4u, f.front->getKeyValueCodingMap().getAllKeys().size());
  EXPECT_EQ(before, boost::any_cast<Controller::Param<long long>*>(
                        f.front->getKeyValueCodingMap().getValueForKey(String("TrimEndSample"))));
  EXPECT_FALSE(f.dsp.host->isHeld());

  // Asking for the rate that already stands still emits sampleRateChanged, so the list holds 96000
  // twice. There is no second announcement beforehand, and the wrappers must be the very same
  // objects, not equal new ones.
  const std::vector<Vodove::ElementPlugin*> kept = f.front->getInserts();
  f.front->setSampleRate(checked_value<float>(96000.0f));
  EXPECT_EQ(1, aboutToChange);
  EXPECT_EQ((std::vector<float>{96000.0f, 96000.0f}), changed);
  EXPECT_EQ(kept, f.front->getInserts());
  // A device suspended for a change that rebuilt nothing plays again.
  EXPECT_EQ(deviceState, engine->GetState());

  // The rebuilt map leaves the trim connected once: one write, one change.
  f.front->setSampleRate(checked_value<float>(48000.0f));
  int trims = 0;
  f.front->trimChanged.connect([&] { ++trims; });
  // If the rebuild after either real rate change had connected the trim again without dropping the
  // old connection, this single write would be counted more than once.
  f.front->getTrimEndParam().setInOneGesture(300);
  EXPECT_EQ(1, trims);
}

TEST(AudioEngineFront, ARateThatIsNoAudioRateChangesNothing) {
  Front f(kSuiteLike, true);
  ASSERT_TRUE(f.busMatches());
  // The starting rate differs from the 44100 the small set is built with, so a refused rate that
  // fell back to that default would be noticed. The signals are connected after this call and so
  // count only what follows.
  f.front->setSampleRate(checked_value<float>(48000.0f));
  int aboutToChange = 0;
  std::vector<float> changed;
  f.front->sampleRateAboutToChange.connect([&] { ++aboutToChange; });
  f.front->sampleRateChanged.connect([&](float r) { changed.push_back(r); });
  const std::vector<Vodove::ElementPlugin*> inserts = f.front->getInserts();
  // Just outside the range first: without the check the loop stops there,
  // before a rate that would size the engine's buffers absurdly.
  const float refused[] = {999.0f, 768001.0f, 0.0f, -44100.0f, 1e12f, INFINITY, NAN};
  for (float rate : refused) {
    SCOPED_TRACE(rate);
    f.front->setSampleRate(checked_value<float>(rate));
    ASSERT_EQ(0, aboutToChange);
    ASSERT_TRUE(changed.empty());
    ASSERT_EQ(48000.0f, f.front->getSampleRate().value_or(0));
    ASSERT_EQ(48000.0f, f.dsp.set->GetSampleRate());
    ASSERT_EQ(inserts, f.front->getInserts());
  }
  // The bounds are audio rates.
  for (float rate : {1000.0f, 768000.0f}) {
    f.front->setSampleRate(checked_value<float>(rate));
    EXPECT_EQ(rate, f.front->getSampleRate().value_or(0));
    EXPECT_EQ(rate, f.dsp.set->GetSampleRate());
  }
  // The list was empty until the two bounds were set, so this also confirms that no refused rate
  // was announced late.
  EXPECT_EQ((std::vector<float>{1000.0f, 768000.0f}), changed);
}

// With the device kept closed nothing runs the queued commands: the engine
// must have let go of the old wrappers before the set destroyed their
// elements.
TEST(AudioEngineFront, ARateChangeLeavesNoWrapperOfADestroyedElementInTheEngine) {
  Front f(kSuiteLike, true);
  f.front->setCloseDeviceWhenStopped(true);
  f.front->stop();
  ASSERT_TRUE(f.busMatches());
  Vodove::Engine* engine = f.front->getEngine();
  // The old elements' ends tell the rebuild (a new element may take an old
  // one's address).
  int ended = 0;
  // These connections are declared after the counter and the fixture, so they are cut first when
  // the test ends. The elements destroyed later with the fixture then cannot reach a counter that
  // no longer exists.
  std::vector<ScopedConnection> watches;
  for (const auto& e : f.dsp.set->GetElements())
    watches.emplace_back(e.second->GetDestroyedSignal().connect([&ended]() { ++ended; }));

  f.front->setSampleRate(checked_value<float>(48000.0f));

  // Collected after the change, so it holds the new generation only. Pointers gathered earlier
  // would make a leftover wrapper look right.
  std::vector<DSP::Element*> live;
  for (const auto& e : f.dsp.set->GetElements()) live.push_back(e.second.get());
  ASSERT_GT(ended, 0) << "the set rebuilt no element: the check shows nothing";
  for (const auto& entry : engine->GetInsertList(0)) {
    auto* w = dynamic_cast<Vodove::ElementPlugin*>(entry.plugin.load());
    ASSERT_NE(nullptr, w);
    EXPECT_TRUE(std::find(live.begin(), live.end(), w->getElement()) != live.end())
        << "the engine still runs a wrapper of a destroyed element";
  }
  EXPECT_TRUE(f.busMatches());
}

TEST(AudioEngineFront, TheFadeAndTrimMapExistsOnlyWithTheFadeElement) {
  for (bool fade : {true, false}) {
    SCOPED_TRACE(fade ? "with fade" : "without fade");
    Front f({{"Global", true, false}}, fade);
    Controller::KeyValueCodingMap& map = f.front->getKeyValueCodingMap();
    int trims = 0;
    f.front->trimChanged.connect([&] { ++trims; });
    // The parameter exists with or without the fade element. Without it the write is accepted but
    // no trimChanged follows, and the map stays empty.
    f.front->getTrimEndParam().setInOneGesture(500);
    if (!fade) {
      EXPECT_TRUE(map.getAllKeys().empty());
      EXPECT_EQ(0, trims);
      continue;
    }
    EXPECT_EQ((std::set<String>{String("FadeInRange"), String("FadeOutRange"), String("TrimEndSample"),
                                String("TrimStartSample")}),
              map.getAllKeys());
    // The map holds pointers to the front's own parameters, not copies, so writing through the map
    // and writing through the getter reach the same object.
    EXPECT_EQ(&f.front->getTrimStartParam(),
              boost::any_cast<Controller::Param<long long>*>(map.getValueForKey(String("TrimStartSample"))));
    EXPECT_NE(nullptr, boost::any_cast<Controller::Param<value_range<long long>>*>(
                           map.getValueForKey(String("FadeInRange"))));
    EXPECT_EQ(1, trims);
    // An unchanged value is still a change.
    f.front->getTrimEndParam().setInOneGesture(500);
    EXPECT_EQ(2, trims);
  }
}

TEST(AudioEngineFront, TheLoopIsFittedIntoTheTrimRange) {
  struct Case {
    const char* what;
    long long trimStart, trimEnd;
    bool on;
    unsigned long long a, b;
    unsigned long long start, end;
    unsigned long long stop;  // the stop sample the engine ends up with
    bool repeatChanges;       // the same call again changes the loop again
  };
  // The start is raised to the trim start and the end lowered to the trim end: 50 to 2000 within
  // 100 to 1000 becomes 100 to 1000. The engine stops at the loop end when the loop is on and at
  // the trim end when it is off. In the reversed case, 500 to 300 is compared with the stored 100
  // to 1000 on each call, so repeating the call counts as a change again.
  const Case cases[] = {
      {"a range wider than the trim", 100, 1000, true, 50, 2000, 100, 1000, 1000, false},
      {"a range inside the trim", 100, 1000, true, 200, 300, 200, 300, 300, false},
      {"off with a reversed range keeps it", 100, 1000, false, 500, 300, 500, 300, 1000, false},
      // The comparison is made before the empty loop takes the trim.
      {"on with a reversed range takes the trim", 100, 1000, true, 500, 300, 100, 1000, 1000, true},
      {"a reversed trim gives the trim", 1000, 100, true, 200, 300, 1000, 100, 100, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Front f({{"Global", true, false}}, true);
    f.front->getTrimEndParam().setInOneGesture(c.trimEnd);
    f.front->getTrimStartParam().setInOneGesture(c.trimStart);
    // The recorders are connected after the trim is set, so they hold only what setLoop emits.
    std::vector<std::pair<unsigned long long, unsigned long long>> ranges;
    int loops = 0;
    f.front->loopRangeChanged.connect([&](unsigned long long s, unsigned long long e) { ranges.push_back({s, e}); });
    f.front->loopChanged.connect([&] { ++loops; });
    f.front->setLoop(c.on, c.a, c.b);
    EXPECT_EQ(c.on, f.front->isLoopEnabled());
    EXPECT_EQ(AudioEngine::AudioEngine::SampleRange(c.start, c.end), f.front->getLoopRange());
    ASSERT_EQ(1u, ranges.size());
    EXPECT_EQ(std::make_pair(c.start, c.end), ranges[0]);
    EXPECT_EQ(1, loops);
    const bool engineLoops = c.on;
    // A loop that is off reaches the engine as the region 1 to 0, whose start lies behind its end.
    // The front still remembers the range it was given, as the third case shows.
    EXPECT_TRUE(f.settled(c.stop, engineLoops ? c.start : 1, engineLoops ? c.end : 0));
    f.front->setLoop(c.on, c.a, c.b);
    EXPECT_EQ(c.repeatChanges ? 2 : 1, loops);
  }
}

TEST(AudioEngineFront, APositionBeyondTheLoopEndSwitchesTheLoopOff) {
  Front f({{"Global", true, false}}, true);
  f.front->getTrimEndParam().setInOneGesture(1000);
  f.front->getTrimStartParam().setInOneGesture(100);
  f.front->setLoop(true, 200, 400);
  int positions = 0;
  f.front->playPositionChanged.connect([&] { ++positions; });

  struct Step {
    unsigned long long asked, anchor;
    bool loopOn;
  };
  // The steps share one front, so their order matters. With the trim at 100 to 1000 and the loop
  // at 200 to 400, 50 is raised to 100 and leaves the loop on, since only a position past the end
  // switches it off. 700 does that, and 5000 is then cut to 1000 with the loop still off.
  const Step steps[] = {{300, 300, true}, {50, 100, true}, {700, 700, false}, {5000, 1000, false}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.asked);
    f.front->setPlayPosition(s.asked);
    EXPECT_EQ(s.anchor, f.front->getAnchorSample());
    EXPECT_EQ(s.loopOn, f.front->isLoopEnabled());
    // The front's anchor is right at once, but the engine's anchor and the reported play position
    // follow only when the posted work has run.
    EXPECT_TRUE(front_test::pumpUntil(f.master, *f.front, [&] {
      return f.front->getEngine()->GetAnchorSample().value_or(0) == s.anchor && f.front->getPlayPosition() == s.anchor;
    }));
  }
  EXPECT_EQ(4, positions);
  // With the loop off, the stop sample goes back from the loop end, 400, to the trim end, 1000.
  EXPECT_TRUE(f.settled(1000, 1, 0));
}

TEST(AudioEngineFront, ANegativeTrimEndCountsAsZeroForPositionsAndLoops) {
  Front f({{"Global", true, false}}, true);
  // The parameter is signed while the ranges are unsigned. Converted directly, -5 would become
  // 18446744073709551611 and no position would be cut off, so the front has to count it as zero
  // first.
  f.front->getTrimEndParam().setInOneGesture(-5);
  EXPECT_EQ(AudioEngine::AudioEngine::SampleRange(0, 0), f.front->getTrimRange());
  f.front->setPlayPosition(300);
  EXPECT_EQ(0u, f.front->getAnchorSample());
  // Fitted into 0 to 0, the request becomes 10 to 0. That is reversed, so a loop that is on takes
  // the trim range, here 0 to 0.
  f.front->setLoop(true, 10, 20);
  EXPECT_EQ(AudioEngine::AudioEngine::SampleRange(0, 0), f.front->getLoopRange());
}

TEST(AudioEngineFront, WithoutAnEngineTheProjectRateFallsBackTo44100) {
  SmallSet dsp({{"Global", true, false}}, false);
  Tasks::TaskMaster master;
  bool setUpRan = false;
  // The callback stands in for the engine set-up and must have run by the time the constructor
  // returns. It makes no engine, so getEngine stays null.
  AudioEngine::AudioEngine front(dsp.host, dsp.set.get(), &master, DSP::kChannelConfigStereo,
                                 [&] { setUpRan = true; });
  EXPECT_TRUE(setUpRan);
  EXPECT_EQ(nullptr, front.getEngine());
  // The value starts out empty, so a valid 44100 afterwards can only have been filled in by the
  // call.
  checked_value<float> rate;
  front.applyProjectSampleRate(rate);
  ASSERT_TRUE(rate.valid());
  EXPECT_EQ(44100.0f, rate.get());
  // Transport without an engine does nothing and throws nothing.
  front.play();
  front.stop();
  front.setPlayPosition(10);
  EXPECT_FALSE(front.isPlaying());
}

// Each trim position is set as one gesture of its own, or plainly inside a
// gesture that already holds it; the current track's crop follows.
TEST(AudioEngineFront, RestoringATrimRangeKeepsAHeldGestureAndSetsTheRest) {
  struct Case {
    const char* what;
    AudioEngine::TrimRange range;
    bool startHeld, endHeld;
    unsigned long long start, end;
  };
  const Case cases[] = {
      {"a present range", AudioEngine::TrimRange::of(100, 2000), false, false, 100, 2000},
      {"an absent range: the whole track, 0 to its last sample (0 without a clip)", AudioEngine::TrimRange(), false,
       false, 0, 0},
      {"the start held by a drag", AudioEngine::TrimRange::of(7, 900), true, false, 7, 900},
      {"both held", AudioEngine::TrimRange::of(8, 800), true, true, 8, 800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SmallSet dsp({{"Global", true, false}}, true);
    AudioEngine::AudioEngine front(dsp.host, dsp.set.get(), nullptr, DSP::kChannelConfigStereo, [] {});
    Controller::TavroClipController::TavroClipInfo info;
    // The crop of 50 to 60 differs from each expected result, so a position that restoreTrimRange
    // failed to set would show. Setting the track copies the crop into the trim, as the check
    // below confirms.
    info.croppedSamples.start = 50;
    info.croppedSamples.end = 60;
    auto track = std::make_shared<Controller::TavroClipController>(info);
    front.setCurrentTrack(track);
    EXPECT_EQ(AudioEngine::AudioEngine::SampleRange(50, 60), front.getTrimRange());
    Controller::Param<long long>& start = front.getTrimStartParam();
    Controller::Param<long long>& end = front.getTrimEndParam();
    // Marked as held only after the track has been set, so that the flags describe a drag already
    // under way when the restore begins.
    start.grabbed = c.startHeld;
    end.grabbed = c.endHeld;
    std::vector<std::string> seen;
    ScopedConnection s(start.valueChanged.connect([&](const long long&) { seen.push_back("start"); }));
    ScopedConnection e(end.valueChanged.connect([&](const long long&) { seen.push_back("end"); }));

    front.restoreTrimRange(c.range);

    EXPECT_EQ(AudioEngine::AudioEngine::SampleRange(c.start, c.end), front.getTrimRange());
    // Exactly one change for each position, the start before the end, whether or not a gesture was
    // held. A second write, or one skipped because of a drag, would alter this list.
    EXPECT_EQ((std::vector<std::string>{"start", "end"}), seen);
    EXPECT_EQ(c.start, track->clipInfo.croppedSamples.start);
    EXPECT_EQ(c.end, track->clipInfo.croppedSamples.end);
    // The restore closes the gestures it opens and leaves a held one open. Otherwise it would end
    // a drag that the user is still making.
    EXPECT_EQ(c.startHeld, start.grabbed);
    EXPECT_EQ(c.endHeld, end.grabbed);
  }
}

TEST(AudioEngineFront, ClearingTheCurrentTrackZeroesTheTrimWithoutASignal) {
  SmallSet dsp({{"Global", true, false}}, true);
  AudioEngine::AudioEngine front(dsp.host, dsp.set.get(), nullptr, DSP::kChannelConfigStereo, [] {});
  Controller::TavroClipController::TavroClipInfo info;
  info.croppedSamples.start = 10;
  info.croppedSamples.end = 20;
  auto track = std::make_shared<Controller::TavroClipController>(info);
  int current = 0;
  front.currentTrackChanged.connect([&] { ++current; });
  front.setCurrentTrack(track);
  EXPECT_EQ(1, current);
  EXPECT_EQ(track.get(), front.getCurrentTrack());
  // Clearing is silent: the counter stays at 1, so a listener to currentTrackChanged is not told
  // that the track has gone. The trim goes to zero without that being written to the former
  // track's crop.
  front.setCurrentTrack(nullptr);
  EXPECT_EQ(1, current);
  EXPECT_EQ(nullptr, front.getCurrentTrack());
  EXPECT_EQ(AudioEngine::AudioEngine::SampleRange(0, 0), front.getTrimRange());
  // The former track keeps the crop it had.
  EXPECT_EQ(10u, track->clipInfo.croppedSamples.start);
  EXPECT_EQ(20u, track->clipInfo.croppedSamples.end);
}

}  // namespace

namespace {

// The suite's own set and its resource lists: the nine lists are read, so
// a list outside them adds nothing although its elements exist.
TEST(AudioEngineFrontSuite, TheAutomatableSetComesFromTheNineLists) {
  Util::ResourceManager& resources = Util::ResourceManager::GetInstance();
  // The resource manager is one instance for the whole process, so whichever suite test runs first
  // loads it and the other finds it loaded.
  if (!resources.IsLoaded()) resources.LoadArchive(Util::FolderPath("/nonexistent"));
  front_test::TempFolder home;
  // Both variables must be set before the set is built, so that anything looking up the user's
  // folders finds the temporary ones. The final 1 overwrites a value that is already there.
  setenv("XDG_DATA_HOME", (home.path() + "/data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home.path() + "/config").c_str(), 1);
  TavroApp::TavroDSP dsp(String("DSP/DSPSet.xml"), DSP::kChannelConfigStereo, nullptr, nullptr, 44100.0f);
  AudioEngine::AudioEngine front(dsp.getElementHost(), dsp.getDSPSet().get(), nullptr, DSP::kChannelConfigStereo,
                                 [] {});
  DSP::ParamSetImpl& params = front.getAutomatableParamSet();
  // Asking twice must give the same object, so references to the parameter set stay good across
  // calls.
  EXPECT_EQ(&params, &front.getAutomatableParamSet());
  std::set<std::string> names;
  for (const DSP::HostParamEntry& e : params.GetParams()) names.insert(e.hostName.StdString());
  for (const char* present : {"Global Bypass", "Maximizer Attack"}) EXPECT_EQ(1u, names.count(present)) << present;
  for (const char* absent : {"Gain Input Left", "Gain Input Locked"}) EXPECT_EQ(0u, names.count(absent)) << absent;
  // Guards the absent checks above, which an almost empty parameter set would pass without proving
  // anything.
  EXPECT_GT(names.size(), 20u);
}

// The application's own set description has the track fade: the map holds
// its four entries, a trim change records the crop on the current track, and
// the fade runs after the chain, just before the dither.
TEST(AudioEngineFrontSuite, TheApplicationsSetGivesTheFadeAndRecordsTheCrop) {
  Util::ResourceManager& resources = Util::ResourceManager::GetInstance();
  if (!resources.IsLoaded()) resources.LoadArchive(Util::FolderPath("/nonexistent"));
  front_test::TempFolder home;
  setenv("XDG_DATA_HOME", (home.path() + "/data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home.path() + "/config").c_str(), 1);
  TavroApp::TavroDSP dsp(String("DSP/DSPSet.xml"), DSP::kChannelConfigStereo, nullptr, nullptr, 44100.0f);
  Tasks::TaskMaster master;
  AudioEngine::AudioEngine front(dsp.getElementHost(), dsp.getDSPSet().get(), &master, DSP::kChannelConfigStereo,
                                 boost::function<void()>());
  EXPECT_EQ((std::set<String>{String("FadeInRange"), String("FadeOutRange"), String("TrimEndSample"),
                              String("TrimStartSample")}),
            front.getKeyValueCodingMap().getAllKeys());

  Controller::TavroClipController::TavroClipInfo info;
  info.croppedSamples.start = 0;
  info.croppedSamples.end = 1000;
  auto track = std::make_shared<Controller::TavroClipController>(info);
  front.setCurrentTrack(track);
  // Both ends are moved away from the crop of 0 to 1000, so each has to be recorded on the track
  // by its own write.
  front.getTrimEndParam().setInOneGesture(700);
  front.getTrimStartParam().setInOneGesture(100);
  EXPECT_EQ(100u, track->clipInfo.croppedSamples.start);
  EXPECT_EQ(700u, track->clipInfo.croppedSamples.end);
  EXPECT_EQ(AudioEngine::AudioEngine::SampleRange(100, 700), front.getTrimRange());

  // The outer loop follows the inserts, so the names come out in running order. The set serves
  // only to look up the name for an element's address.
  std::vector<std::string> names;
  for (Vodove::ElementPlugin* w : front.getInserts())
    for (const auto& e : dsp.getDSPSet()->GetElements())
      if (e.second.get() == w->getElement()) names.push_back(e.first.StdString());
  auto fade = std::find(names.begin(), names.end(), "Fade In Out");
  ASSERT_NE(names.end(), fade);
  EXPECT_EQ(1, std::count(names.begin(), names.end(), "Fade In Out"));
  // Must hold before the next line reads the element after the fade; with the fade last in the
  // list there would be nothing to read.
  ASSERT_NE(names.end(), fade + 1);
  EXPECT_EQ("Dither", *(fade + 1));
  // Iterators into one vector compare by position. If ElementChain were missing, find would return
  // the end, which is not before the fade, so the check would fail in that case too.
  EXPECT_LT(std::find(names.begin(), names.end(), "ElementChain"), fade);
}

}  // namespace
