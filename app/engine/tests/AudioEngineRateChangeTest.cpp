// A rate change spread over the turns of the caller's loop: the test's loop
// is the list of posted steps, one turn running what was posted before it.
#include <algorithm>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Vodove/Engine.h"
#include "Vodove/Hosting/ElementPlugin.h"
#include "app/engine/AudioEngine.h"
#include "app/engine/tests/FrontTestSupport.h"
#include "dsp/modules/Exciter/ModelCache.h"
#include "tests/support/AllocationLimit.h"

namespace {

using front_test::ElementSpec;
using front_test::SmallSet;

const std::vector<ElementSpec> kSet = {
    {"Global", true, false},          {"Gain Input", true, false}, {"Equalizer", false, false},
    {"Dynamics", false, false},       {"Maximizer", false, false}, {"Dither", false, true},
    {"Level Meter Output", false, true},
};
// The modules a change makes anew: every one of the set's; the fade takes
// the new rate in place.
const unsigned kPieces = unsigned(kSet.size());

struct Spread {
  explicit Spread(const std::vector<ElementSpec>& specs = kSet) : dsp(specs, true) {
    front.reset(new AudioEngine::AudioEngine(dsp.host, dsp.set.get(), &master, DSP::kChannelConfigStereo,
                                             boost::function<void()>()));
    front->setRebuildPoster([this](const boost::function<void()>& step) { posted.push_back(step); });
    aboutToChange = front->sampleRateAboutToChange.connect([this] { ++aboutToChangeCount; });
    changed = front->sampleRateChanged.connect([this](float r) { changedRates.push_back(r); });
    dsp.set->SetChainOrder({String("Maximizer"), String("Equalizer")});
  }
  ~Spread() { front.reset(); }

  // One turn of the loop; answers how many passive children it made.
  int turn() {
    const int before = dsp.made;
    std::vector<boost::function<void()>> now;
    now.swap(posted);
    for (const auto& step : now) step();
    return dsp.made - before;
  }
  // Turns until the change has ended; false when it does not end.
  bool turnUntilEnded(unsigned limit = 200) {
    for (unsigned i = 0; i < limit && front->isRateChangeInFlight(); ++i) turn();
    return !front->isRateChangeInFlight();
  }
  std::vector<std::string> insertNames() const { return front_test::insertNames(*front, dsp); }
  bool busMatches() { return front_test::busMatches(master, *front); }
  std::vector<String> order() const { return dsp.set->GetSerialChainController()->getOrderedElements(DSP::kUIThread); }
  std::map<String, DSP::Element*> elements() const {
    std::map<String, DSP::Element*> all;
    for (const auto& e : dsp.set->GetElements()) all[e.first] = e.second.get();
    for (const auto& e : dsp.set->GetChainElements()) all[e.first] = e.second.get();
    return all;
  }

  SmallSet dsp;
  Tasks::TaskMaster master;
  std::vector<boost::function<void()>> posted;
  std::unique_ptr<AudioEngine::AudioEngine> front;
  int aboutToChangeCount = 0;
  std::vector<float> changedRates;
  ScopedConnection aboutToChange, changed;
};

// The change begins at once and ends on later turns, each turn making at
// most one module; meanwhile the set stands as it stood and the device is
// closed; at the end the set, the inserts and the device are as a change in
// one call leaves them.
TEST(SpreadRateChange, EndsOnLaterTurnsAsAChangeInOneCallEnds) {
  Spread f;
  ASSERT_TRUE(f.busMatches());
  Vodove::Engine* engine = f.front->getEngine();
  const std::vector<std::string> inserts = f.insertNames();
  const std::map<String, DSP::Element*> standing = f.elements();
  const int madeBefore = f.dsp.made;

  f.front->setSampleRate(checked_value<float>(96000.0f));
  EXPECT_TRUE(f.front->isRateChangeInFlight());
  EXPECT_EQ(1, f.aboutToChangeCount);
  EXPECT_TRUE(f.changedRates.empty());
  EXPECT_EQ(96000.0f, f.front->getSampleRate().value_or(0));
  EXPECT_EQ(44100.0f, f.dsp.set->GetSampleRate());
  EXPECT_TRUE(f.front->getInserts().empty());
  EXPECT_EQ(0, engine->GetState());
  EXPECT_TRUE(f.dsp.host->isHeld());
  EXPECT_EQ(0, f.dsp.made - madeBefore) << "the first piece waits for a turn";

  unsigned turns = 0;
  while (f.front->isRateChangeInFlight() && turns < 200) {
    ASSERT_LE(f.turn(), 1) << "turn " << turns;
    ++turns;
    if (!f.front->isRateChangeInFlight()) break;
    // Until the installation the set stands as it stood; the device stays
    // closed and no insert runs until the end.
    if (f.dsp.set->GetSampleRate() != 96000.0f) {
      ASSERT_EQ(standing, f.elements());
    }
    ASSERT_TRUE(f.changedRates.empty());
    ASSERT_EQ(0, engine->GetState());
    ASSERT_TRUE(f.front->getInserts().empty());
  }
  ASSERT_FALSE(f.front->isRateChangeInFlight());
  // Every module made aside, the installation and the end: a turn each.
  EXPECT_EQ(kPieces + 2, turns);
  EXPECT_EQ(1, f.aboutToChangeCount);
  EXPECT_EQ(std::vector<float>{96000.0f}, f.changedRates);
  EXPECT_EQ(96000.0f, f.dsp.set->GetSampleRate());
  EXPECT_EQ(96000.0f, f.dsp.set->GetElement(String("Equalizer"))->GetSampleRate());
  EXPECT_EQ(inserts, f.insertNames());
  EXPECT_TRUE(f.busMatches());
  EXPECT_EQ(1, engine->GetState());
  EXPECT_FALSE(f.dsp.host->isHeld());
  EXPECT_EQ((std::vector<String>{String("Maximizer"), String("Equalizer")}), f.order());
  EXPECT_EQ(4u, f.front->getKeyValueCodingMap().getAllKeys().size());
  EXPECT_TRUE(f.posted.empty());

  // The same in one call, without a poster: as many modules made.
  Spread whole;
  whole.front->setRebuildPoster(AudioEngine::AudioEngine::Poster());
  const int wholeBefore = whole.dsp.made;
  whole.front->setSampleRate(checked_value<float>(96000.0f));
  EXPECT_FALSE(whole.front->isRateChangeInFlight());
  EXPECT_EQ(whole.dsp.made - wholeBefore, f.dsp.made - madeBefore);
  EXPECT_EQ(whole.insertNames(), f.insertNames());
}

// A further change while one is in flight redirects it: one announcement at
// each end, and the set, the engine and the inserts at the last rate asked
// for.
TEST(SpreadRateChange, AFurtherChangeInFlightEndsAtTheLastRateAskedFor) {
  struct Case {
    const char* what;
    float first;
    unsigned turnsBetween;  // turns of the first change before the second
    float second;
    bool rebuilt;  // the set's modules are new objects at the end
  };
  const Case cases[] = {
      {"before any piece", 96000.0f, 0, 48000.0f, true},
      {"after two pieces", 96000.0f, 2, 192000.0f, true},
      {"after the installation", 96000.0f, kPieces + 1, 48000.0f, true},
      {"back to the set's rate before the installation", 96000.0f, 3, 44100.0f, false},
      {"to the rate already on its way", 96000.0f, 2, 96000.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Spread f;
    ASSERT_TRUE(f.busMatches());
    const std::vector<std::string> inserts = f.insertNames();
    const std::map<String, DSP::Element*> standing = f.elements();
    f.front->setSampleRate(checked_value<float>(c.first));
    for (unsigned i = 0; i < c.turnsBetween; ++i) f.turn();
    ASSERT_TRUE(f.front->isRateChangeInFlight());
    f.front->setSampleRate(checked_value<float>(c.second));
    EXPECT_EQ(c.second, f.front->getSampleRate().value_or(0));
    ASSERT_TRUE(f.turnUntilEnded());
    EXPECT_EQ(1, f.aboutToChangeCount);
    EXPECT_EQ(std::vector<float>{c.second}, f.changedRates);
    EXPECT_EQ(c.second, f.dsp.set->GetSampleRate());
    EXPECT_EQ(c.second, f.front->getSampleRate().value_or(0));
    for (const auto& e : f.elements()) EXPECT_EQ(c.second, e.second->GetSampleRate()) << e.first.StdString();
    EXPECT_EQ(c.rebuilt, standing.at(String("Equalizer")) != f.elements().at(String("Equalizer")));
    EXPECT_EQ(inserts, f.insertNames());
    EXPECT_TRUE(f.busMatches());
    EXPECT_EQ(1, f.front->getEngine()->GetState());
    EXPECT_EQ((std::vector<String>{String("Maximizer"), String("Equalizer")}), f.order());
  }
}

// Completing a change in flight ends it at once; the steps still posted
// then do nothing.
TEST(SpreadRateChange, CompletingAChangeInFlightEndsItAtOnce) {
  Spread f;
  f.front->setSampleRate(checked_value<float>(88200.0f));
  f.turn();
  f.front->completeRateChange();
  EXPECT_FALSE(f.front->isRateChangeInFlight());
  EXPECT_EQ(std::vector<float>{88200.0f}, f.changedRates);
  EXPECT_EQ(88200.0f, f.dsp.set->GetSampleRate());
  const std::vector<Vodove::ElementPlugin*> inserts = f.front->getInserts();
  EXPECT_FALSE(inserts.empty());
  for (int i = 0; i < 3; ++i) f.turn();
  EXPECT_EQ(std::vector<float>{88200.0f}, f.changedRates);
  EXPECT_EQ(inserts, f.front->getInserts());
  EXPECT_TRUE(f.busMatches());
}

// The front going away in flight takes the change with it: no step runs on
// it afterwards, and the set stands as it stood.
TEST(SpreadRateChange, NoStepRunsAfterTheFrontIsGone) {
  for (unsigned turns : {0u, 3u, kPieces + 1}) {
    SCOPED_TRACE(turns);
    Spread f;
    f.front->setSampleRate(checked_value<float>(48000.0f));
    for (unsigned i = 0; i < turns; ++i) f.turn();
    ASSERT_TRUE(f.front->isRateChangeInFlight());
    const float standing = f.dsp.set->GetSampleRate();
    f.front.reset();
    const int made = f.dsp.made;
    for (int i = 0; i < 3; ++i) f.turn();
    EXPECT_EQ(made, f.dsp.made);
    EXPECT_EQ(standing, f.dsp.set->GetSampleRate());
    EXPECT_TRUE(f.changedRates.empty());
  }
}

// An export begun while a change is in flight keeps the engine's list to
// itself: the change's end leaves the live elements out and the device
// closed, and the export's end puts the new set's elements in and opens
// the device, as the change's end would have.
TEST(SpreadRateChange, AnExportBegunInFlightKeepsTheEnginesListUntilItEnds) {
  Spread f;
  ASSERT_TRUE(f.busMatches());
  const std::vector<std::string> inserts = f.insertNames();
  f.front->setSampleRate(checked_value<float>(48000.0f));
  f.turn();
  f.front->beginExport();
  f.front->withdrawLiveElements();
  ASSERT_TRUE(f.turnUntilEnded());
  EXPECT_EQ(std::vector<float>{48000.0f}, f.changedRates);
  EXPECT_TRUE(f.front->getInserts().empty());
  EXPECT_TRUE(f.front->getEngine()->GetInsertList(0).empty());
  EXPECT_EQ(0, f.front->getEngine()->GetState());
  EXPECT_EQ(0u, f.front->getRefusedDuringExport());
  f.front->restoreLiveElements();
  f.front->endExport();
  EXPECT_EQ(1, f.front->getEngine()->GetState());
  EXPECT_EQ(inserts, f.insertNames());
  EXPECT_TRUE(f.busMatches());
  for (Vodove::ElementPlugin* w : f.front->getInserts()) EXPECT_EQ(48000.0f, w->getElement()->GetSampleRate());
}

// A module whose buffers grow with the rate: 32 bytes a second of audio.
class RateSizedElement : public front_test::PassiveElement {
 public:
  RateSizedElement(DSP::ElementHost* host, float rate)
      : PassiveElement(host, String("Passive"), rate), buffer_(size_t(rate) * 8, 0.0f) {}

 private:
  std::vector<float> buffer_;
};

// A set the new rate leaves without memory ends nothing: at 192 kHz no module
// gets its buffers, and the change ends with the set and the engine at the
// rate they stood at, the same modules playing (or made again there, when
// the change was made in one call and stopped half way), and the failure
// told once.
TEST(SpreadRateChange, ASetWithoutMemoryForTheNewRateKeepsTheOldRateAndIsTold) {
  ASSERT_TRUE(TestSupport::AllocationLimit::active());
  for (const bool spread : {true, false}) {
    SCOPED_TRACE(spread ? "spread over turns" : "in one call");
    Spread f;
    f.dsp.registry.RegisterDSPConstructor(String("Passive"), [&f](float r, DSP::ChannelConfig) {
      ++f.dsp.made;
      return std::make_shared<RateSizedElement>(f.dsp.host.get(), r);
    });
    f.front->setRebuildPoster(AudioEngine::AudioEngine::Poster());
    f.front->setSampleRate(checked_value<float>(48000.0f));
    f.front->setSampleRate(checked_value<float>(44100.0f));
    f.changedRates.clear();
    f.aboutToChangeCount = 0;
    ASSERT_TRUE(f.busMatches());
    if (spread) f.front->setRebuildPoster([&f](const boost::function<void()>& step) { f.posted.push_back(step); });
    const std::vector<std::string> inserts = f.insertNames();
    const std::map<String, DSP::Element*> standing = f.elements();
    // What the kept set's controller map holds of the front.
    Controller::KeyValueCodingMap* trims = &f.front->getKeyValueCodingMap();
    std::vector<std::pair<std::string, std::string>> told;
    ScopedConnection failed = f.front->processingFailed.connect(
        [&told](const String& title, const String& text) { told.emplace_back(title.StdString(), text.StdString()); });

    unsigned refused = 0;
    {
      // Room for a module at 44.1 kHz (1.4 MB), none at 192 kHz (6.1 MB).
      TestSupport::AllocationLimit limit(4u << 20);
      f.front->setSampleRate(checked_value<float>(192000.0f));
      ASSERT_TRUE(f.turnUntilEnded());
      refused = limit.refused();
    }
    EXPECT_GE(refused, 1u);
    EXPECT_EQ(std::vector<float>{44100.0f}, f.changedRates);
    EXPECT_EQ(44100.0f, f.dsp.set->GetSampleRate());
    EXPECT_EQ(44100.0f, f.front->getSampleRate().value_or(0));
    EXPECT_EQ(standing.size(), f.elements().size());
    for (const auto& e : f.elements()) {
      ASSERT_TRUE(e.second) << e.first.StdString();
      EXPECT_EQ(44100.0f, e.second->GetSampleRate()) << e.first.StdString();
    }
    if (spread) {
      EXPECT_EQ(standing, f.elements()) << "the set stands as it stood";
    }
    EXPECT_EQ(inserts, f.insertNames());
    EXPECT_TRUE(f.busMatches());
    EXPECT_EQ(1, f.front->getEngine()->GetState()) << "it plays";
    EXPECT_EQ((std::vector<String>{String("Maximizer"), String("Equalizer")}), f.order());
    EXPECT_EQ(4u, trims->getAllKeys().size()) << "the trims and fades are reached as before";
    ASSERT_EQ(1u, told.size());
    EXPECT_EQ("Not Enough Memory", told[0].first);
    EXPECT_EQ("The audio processing could not be set up for 192000 Hz: not enough memory. The project stays at "
              "44100 Hz.",
              told[0].second);

    // With the memory back the same change goes through.
    f.front->setSampleRate(checked_value<float>(192000.0f));
    ASSERT_TRUE(f.turnUntilEnded());
    EXPECT_EQ(192000.0f, f.dsp.set->GetSampleRate());
    EXPECT_EQ(192000.0f, f.front->getSampleRate().value_or(0));
    EXPECT_EQ(1u, told.size());
  }
}

// Memory so short that even the words of the failure cannot be made: the
// change ends at the rate that stands and is told in words made beforehand,
// and nothing leaves the turn.
TEST(SpreadRateChange, FailureWithoutMemoryForItsWordsIsToldAndTheSetStands) {
  ASSERT_TRUE(TestSupport::AllocationLimit::active());
  Spread f;
  f.dsp.registry.RegisterDSPConstructor(String("Passive"), [&f](float r, DSP::ChannelConfig) {
    ++f.dsp.made;
    return std::make_shared<RateSizedElement>(f.dsp.host.get(), r);
  });
  f.front->setRebuildPoster(AudioEngine::AudioEngine::Poster());
  f.front->setSampleRate(checked_value<float>(48000.0f));
  f.front->setSampleRate(checked_value<float>(44100.0f));
  f.front->setRebuildPoster([&f](const boost::function<void()>& step) { f.posted.push_back(step); });
  const std::map<String, DSP::Element*> standing = f.elements();
  std::vector<std::pair<std::string, std::string>> told;
  ScopedConnection failed = f.front->processingFailed.connect(
      [&told](const String& title, const String& text) { told.emplace_back(title.StdString(), text.StdString()); });
  f.changedRates.clear();

  f.front->setSampleRate(checked_value<float>(192000.0f));
  {
    // The module's buffers and any text longer than a short word are refused.
    TestSupport::AllocationLimit limit(64);
    EXPECT_NO_THROW(f.turn());
    EXPECT_GE(limit.refused(), 1u);
  }
  ASSERT_TRUE(f.turnUntilEnded());
  EXPECT_EQ(std::vector<float>{44100.0f}, f.changedRates);
  EXPECT_EQ(44100.0f, f.dsp.set->GetSampleRate());
  EXPECT_EQ(44100.0f, f.front->getSampleRate().value_or(0));
  EXPECT_EQ(standing, f.elements());
  EXPECT_EQ(1, f.front->getEngine()->GetState()) << "it plays";
  ASSERT_EQ(1u, told.size());
  EXPECT_EQ("Not Enough Memory", told[0].first);
  EXPECT_EQ("The audio processing could not be set up for the new rate: not enough memory. The project stays at "
            "its rate.",
            told[0].second);
}

// A change that fails at any step leaves a whole chain playing at the rate
// that stood: a module made aside drops it with the set untouched; a failed
// installation makes the set again there. The replaced modules live until
// the change has ended (the engine's lists may still run them) and go then;
// a remake that fails too plays without the modules it could not make and
// says which.
TEST(SpreadRateChange, AChangeFailingAtAnyStepPlaysAWholeChainAtTheRateThatStood) {
  enum class FailAt { PieceMadeAside, Installation, InstallationAndRemake };
  const struct {
    const char* what;
    bool spread;
    FailAt at;
  } cases[] = {
      {"a module made aside", true, FailAt::PieceMadeAside},
      {"the installation, spread over turns", true, FailAt::Installation},
      {"the installation, in one call", false, FailAt::Installation},
      {"the installation and the remake, spread over turns", true, FailAt::InstallationAndRemake},
      {"the installation and the remake, in one call", false, FailAt::InstallationAndRemake},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Spread f;
    if (!c.spread) f.front->setRebuildPoster(AudioEngine::AudioEngine::Poster());
    ASSERT_TRUE(f.busMatches());
    const std::vector<std::string> inserts = f.insertNames();
    const std::map<String, DSP::Element*> standing = f.elements();
    std::map<String, std::weak_ptr<DSP::Element>> replaced;
    for (const auto& e : standing) replaced[e.first] = f.dsp.set->GetElement(e.first);
    std::vector<std::pair<std::string, std::string>> told;
    ScopedConnection failed = f.front->processingFailed.connect(
        [&told](const String& title, const String& text) { told.emplace_back(title.StdString(), text.StdString()); });

    // The faults: a module made at 192 kHz, or the third module the set
    // takes in at a rate (at 192 kHz, and at 44.1 kHz after that failed).
    bool armed = true;
    unsigned thrown = 0, taken = 0;
    f.dsp.registry.RegisterDSPConstructor(String("Passive"), [&](float r, DSP::ChannelConfig) {
      ++f.dsp.made;
      if (armed && c.at == FailAt::PieceMadeAside && r == 192000.0f) {
        ++thrown;
        throw std::bad_alloc();
      }
      return std::make_shared<front_test::PassiveElement>(f.dsp.host.get(), String("Passive"), r);
    });
    float lastRate = 0.0f;
    ScopedConnection added = f.dsp.set->ElementAdded().connect([&](const String&, const std::shared_ptr<DSP::Element>&) {
      const float rate = f.dsp.set->GetSampleRate();
      if (rate != lastRate) taken = 0;
      lastRate = rate;
      const bool fails = c.at != FailAt::PieceMadeAside &&
                         (rate == 192000.0f || (c.at == FailAt::InstallationAndRemake && thrown > 0));
      if (armed && fails && ++taken == 3) {
        ++thrown;
        throw std::bad_alloc();
      }
    });

    f.front->setSampleRate(checked_value<float>(192000.0f));
    for (unsigned i = 0; i < 200 && f.front->isRateChangeInFlight(); ++i) {
      for (const auto& r : replaced) ASSERT_FALSE(r.second.expired()) << "in flight: " << r.first.StdString();
      f.turn();
    }
    ASSERT_FALSE(f.front->isRateChangeInFlight());
    armed = false;
    EXPECT_EQ(c.at == FailAt::InstallationAndRemake ? 2u : 1u, thrown);
    EXPECT_EQ(44100.0f, f.dsp.set->GetSampleRate());
    EXPECT_EQ(44100.0f, f.front->getSampleRate().value_or(0));
    EXPECT_EQ(1, f.front->getEngine()->GetState()) << "it plays";
    EXPECT_TRUE(f.busMatches());
    EXPECT_FALSE(f.dsp.set->HasRetiredGeneration()) << "every replaced generation went with the change";
    for (const auto& e : f.elements()) {
      if (e.second) {
        EXPECT_EQ(44100.0f, e.second->GetSampleRate()) << e.first.StdString();
      }
    }
    ASSERT_EQ(1u, told.size());
    EXPECT_EQ("Not Enough Memory", told[0].first);
    if (c.at == FailAt::PieceMadeAside) {
      EXPECT_EQ(standing, f.elements()) << "the set stands as it stood";
    } else {
      for (const auto& r : replaced) {
        const std::shared_ptr<DSP::Element> now = f.dsp.set->GetElement(r.first);
        if (now && now->SupportsAudioConfigurationChange()) continue;
        EXPECT_TRUE(r.second.expired()) << "replaced and kept: " << r.first.StdString();
      }
    }
    if (c.at != FailAt::InstallationAndRemake) {
      EXPECT_EQ(standing.size(), f.elements().size());
      for (const auto& e : f.elements()) EXPECT_TRUE(e.second) << e.first.StdString();
      EXPECT_EQ(inserts, f.insertNames());
      EXPECT_EQ((std::vector<String>{String("Maximizer"), String("Equalizer")}), f.order());
      EXPECT_EQ("The audio processing could not be set up for 192000 Hz: not enough memory. The project stays at "
                "44100 Hz.",
                told[0].second);
    } else {
      EXPECT_NE(std::string::npos, told[0].second.find("It plays at 44100 Hz without these modules: "))
          << told[0].second;
      for (const std::string& name : f.insertNames()) EXPECT_NE("?", name);
    }

    // With the memory back the same change goes through, whole.
    f.front->setSampleRate(checked_value<float>(192000.0f));
    ASSERT_TRUE(f.turnUntilEnded());
    EXPECT_EQ(192000.0f, f.dsp.set->GetSampleRate());
    EXPECT_EQ(standing.size(), f.elements().size());
    for (const auto& e : f.elements()) {
      ASSERT_TRUE(e.second) << e.first.StdString();
      EXPECT_EQ(192000.0f, e.second->GetSampleRate()) << e.first.StdString();
    }
    EXPECT_EQ(inserts, f.insertNames());
    EXPECT_TRUE(f.busMatches());
    EXPECT_EQ(1, f.front->getEngine()->GetState());
    EXPECT_EQ(1u, told.size());
  }
}

// Tube models that could not be made are told once per rate and reason
// at the next update, however many exciters asked, and in the log's words.
TEST(SpreadRateChange, ExciterModelsWithoutMemoryAreToldOnce) {
  ASSERT_TRUE(TestSupport::AllocationLimit::active());
  Spread f;
  std::vector<std::pair<std::string, std::string>> told;
  ScopedConnection failed = f.front->processingFailed.connect(
      [&told](const String& title, const String& text) { told.emplace_back(title.StdString(), text.StdString()); });
  struct Recipient : DSP::Shared::Exciter::ModelRecipient {
    std::unique_ptr<DSP::Shared::Exciter::CalculationPayload> MakeCalculationPayload(
        const DSP::Shared::Exciter::ModelSet&, int) override {
      return nullptr;
    }
    void SetCalculationPayload(std::unique_ptr<DSP::Shared::Exciter::CalculationPayload>, float) override {}
    void SetModelsReady() override {}
  } a, b;
  DSP::Shared::Exciter::TakeModelFailures();
  for (Recipient* r : {&a, &b}) {
    DSP::Shared::Exciter::ModelRequest request;
    request.element = r;
    request.rate = 48000.0f;
    request.channels = 2;
    DSP::Shared::Exciter::CalculationThread t(r, Util::FolderPath(), Util::FolderPath(), nullptr, {request}, 24);
    TestSupport::AllocationLimit limit(1024);
    ASSERT_TRUE(t.Start());
    t.Join();
  }
  f.front->update();
  ASSERT_EQ(1u, told.size());
  EXPECT_EQ("Not Enough Memory", told[0].first);
  EXPECT_EQ("The exciter's tube models for 48000 Hz could not be made: not enough memory. Its Triode and Dual "
            "Triode modes pass the sound unprocessed.",
            told[0].second);
  f.front->update();
  EXPECT_EQ(1u, told.size());
}

}  // namespace
