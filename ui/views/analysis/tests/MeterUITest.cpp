/*
 * Checks the part of a meter view that subscribes to result delegates, hands their batches to
 * hooks and keeps recent results. Fake streams deliver batches and count subscribers, while a
 * probe view records which hooks ran and with what. Delegates can be given at construction, set by
 * name or found through a key path written to a property, and the tests check that the delegate
 * list, the names and the subscriptions stay in step through such changes. A delegate that ends
 * has to disappear from the list without a call from the view.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "controller/KeyValueCoding.h"
#include "tests/support/FakeMeterDelegates.h"
#include "ui/views/analysis/MeterUI.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using DSP::Meter::SingleValueResult;
using Stream = TestSupport::FakeMeterDelegate<SingleValueResult>;
using Sub = UI::MeterUI<SingleValueResult>;
using Delegate = Sub::Delegate;
using Values = std::vector<SingleValueResult>;

// Wraps plain numbers as results in the given order, oldest first, which is the order the hooks
// and the kept results are checked in.
Values values(std::initializer_list<float> vs) {
  Values out;
  for (float v : vs) {
    SingleValueResult r;
    r.value = v;
    out.push_back(r);
  }
  return out;
}

// A view that records the order of its hooks and what they saw.
class ProbeView : public UI::Window, public Sub {
 public:
  // Window is the first base, so it is fully built before Sub receives this and adds its property
  // to it, and it is still there when Sub is destroyed.
  ProbeView(UI::Frame* frame, UI::Window* parent, Delegate* d, unsigned retention = KeepNone,
            const char* meter = "Spectral Data")
      : Window(frame, parent, "Probe"), Sub(this, d, retention, String(meter)) {}
  ProbeView(UI::Frame* frame, UI::Window* parent, const std::vector<Delegate*>& ds, const std::vector<String>& names)
      : Window(frame, parent, "Probe"), Sub(this, ds, KeepNone, names) {}

  void onResults(const std::vector<SingleValueResult*>& rs, checked_value<unsigned int> index) override {
    calls.push_back('R');
    // The optional index must be unset when a batch arrives through a delegate.
    EXPECT_FALSE(index.valid());
    for (auto* r : rs) seen.push_back(r->value);
  }
  void onMultipleResults(const std::vector<SingleValueResult*>& rs, checked_value<unsigned int>) override {
    calls.push_back('M');
    batchSizes.push_back(rs.size());
  }
  // Stores the complete list after a rebinding, so the tests can check both how often it was
  // reported and what the list then held.
  void onDelegatesChanged(const std::vector<Delegate*>& ds) override { changes.push_back(ds); }

  std::string calls;
  std::vector<float> seen;
  std::vector<size_t> batchSizes;
  std::vector<std::vector<Delegate*>> changes;
};

class MeterUITest : public widget_test::WidgetFixture {
 protected:
  // Publishes the map under "Meters", so the path "Meters.b" leads to published["b"]. The tests
  // fill the map before they write such a path.
  MeterUITest() {
    canvas->registerKeyValueObject("Meters", static_cast<Controller::KeyValueCoding*>(&published));
  }
  Controller::KeyValueCodingMap published;
};

TEST_F(MeterUITest, PropertyStartsAtTheDelegateNameAndCountsOneSubscriberPerView) {
  Stream a("Spectrum Meter");
  {
    ProbeView v(frame, root, a.get());
    EXPECT_EQ(v.getProperty<String>(String("Spectral Data Result Delegate")).get(), String("Spectrum Meter"));
    EXPECT_EQ(a.subscribers(), 1);
    v.setVisible(false);
    EXPECT_EQ(a.subscribers(), 1) << "hiding changes no subscription";
    Values rs = values({0.5f});
    a.deliver(rs);
    EXPECT_EQ(v.calls, "R") << "a hidden view still receives";
  }
  EXPECT_EQ(a.subscribers(), 0) << "the view gave its subscription back";
}

TEST_F(MeterUITest, BatchCallsMultipleOnceThenResultsOnceAndEmptyBatchCallsNothing) {
  Stream a;
  ProbeView v(frame, root, a.get());
  Values three = values({1, 2, 3});
  a.deliver(three);
  EXPECT_EQ(v.calls, "MR");
  EXPECT_EQ(v.batchSizes, std::vector<size_t>{3});
  EXPECT_EQ(v.seen, (std::vector<float>{1, 2, 3}));
  a.deliver(std::vector<SingleValueResult*>());
  Values one = values({4});
  a.deliver(one);
  // The three calls come from two batches: three results give M and then R, the empty batch adds
  // nothing, and a single result gives just R.
  EXPECT_EQ(v.calls, "MRR");
}

TEST_F(MeterUITest, RetentionKeepsLatestOrTheNewest255) {
  Stream a;
  ProbeView latest(frame, root, a.get(), Sub::KeepLatest);
  ProbeView history(frame, root, a.get(), Sub::KeepHistory);
  Values three = values({1, 2, 3});
  a.deliver(three);
  ASSERT_EQ(latest.getKeptResults().size(), 1u);
  EXPECT_EQ(latest.getKeptResults()[0].value, 3.0f);
  for (int i = 4; i <= 300; ++i) {
    Values one = values({float(i)});
    a.deliver(one);
  }
  ASSERT_EQ(history.getKeptResults().size(), 255u);
  // The values 1 to 300 arrive and 255 are kept, so the oldest one left is 300 - 255 + 1 = 46.
  EXPECT_EQ(history.getKeptResults().front().value, 46.0f);
  EXPECT_EQ(history.getKeptResults().back().value, 300.0f);
}

TEST_F(MeterUITest, KeyPathRebindMovesOneSubscriberAndIgnoresWhatIsNotADelegate) {
  Stream a("A"), b("B");
  // A pointer to a delegate of another result type; a path that leads to it must be refused like a
  // missing one.
  DSP::Meter::MeterResultDelegate<DSP::Meter::TraceResult>* wrongType = nullptr;
  published[String("b")] = b.get();
  published[String("null")] = static_cast<Delegate*>(nullptr);
  published[String("wrong")] = wrongType;
  published[String("number")] = 3;
  ProbeView v(frame, root, a.get());
  const String prop("Spectral Data Result Delegate");

  // A path that cannot be resolved, or that leads to null or to something of another type, leaves
  // the old delegate bound. No change may be reported either.
  for (const char* path : {"", "Meters.missing", "Meters.null", "Meters.wrong", "Meters.number", "nowhere.b"}) {
    v.setProperty<String>(prop, String(path));
    EXPECT_EQ(v.getDelegates(), std::vector<Delegate*>{a.get()}) << path;
    EXPECT_EQ(a.subscribers(), 1) << path;
  }
  EXPECT_TRUE(v.changes.empty());

  // The first path that leads to a usable delegate. The new delegate takes the place of the old
  // one, and the change is reported once.
  v.setProperty<String>(prop, String("Meters.b"));
  EXPECT_EQ(v.getDelegates(), std::vector<Delegate*>{b.get()}) << "replaced, not kept beside";
  EXPECT_EQ(a.subscribers(), 0);
  EXPECT_EQ(b.subscribers(), 1);
  ASSERT_EQ(v.changes.size(), 1u);
  EXPECT_EQ(v.changes[0], std::vector<Delegate*>{b.get()});
  Values rs = values({7});
  a.deliver(rs);
  EXPECT_TRUE(v.seen.empty()) << "the old delegate no longer reaches the view";
  b.deliver(rs);
  EXPECT_EQ(v.seen, std::vector<float>{7});
}

TEST_F(MeterUITest, NameOnlyViewBindsLaterThroughItsProperty) {
  Stream a;
  published[String("a")] = a.get();
  // Built with a name and no delegate. The property exists from the start, so the view can be
  // bound later by a path alone.
  struct Late : UI::Window, Sub {
    Late(UI::Frame* f, UI::Window* p) : Window(f, p, "Late"), Sub(this, KeepNone, String("LevelMeter Stream Level")) {}
  } v(frame, root);
  EXPECT_TRUE(v.getDelegates().empty());
  EXPECT_EQ(v.getProperty<String>(String("LevelMeter Stream Level Result Delegate")).get(), String());
  v.setProperty<String>(String("LevelMeter Stream Level Result Delegate"), String("Meters.a"));
  EXPECT_EQ(v.getDelegates(), std::vector<Delegate*>{a.get()});
  EXPECT_EQ(a.subscribers(), 1);
}

TEST_F(MeterUITest, DestroyedDelegateLeavesEveryListAndIsNeverCalledAgain) {
  Stream a("A"), b("B");
  // The same delegate stands under two names and is subscribed once per entry here, so four
  // entries give three subscriptions, two of them to it.
  ProbeView v(frame, root, {a.get(), nullptr, a.get(), b.get()},
              {String("Level"), String("Gain Reduction"), String("Readout"), String("Other")});
  EXPECT_EQ(v.getDelegates().size(), 4u) << "a null entry is kept";
  EXPECT_EQ(v.getSubscriptionCount(), 3u) << "and not subscribed";
  EXPECT_EQ(a.subscribers(), 2);
  a.destroy();
  // Entries 0 and 2 go together, and the names must move with the list: "Other" was at index 3 and
  // still finds its delegate at index 1.
  EXPECT_EQ(v.getDelegates(), (std::vector<Delegate*>{nullptr, b.get()}));
  EXPECT_EQ(v.getNamedDelegate(String("Level")), nullptr);
  EXPECT_EQ(v.getNamedDelegate(String("Other")), b.get());
  EXPECT_EQ(b.subscribers(), 1);
  v.removeDelegate(9);  // out of range: nothing
  v.removeDelegate(1);
  EXPECT_EQ(b.subscribers(), 0);
  EXPECT_TRUE(v.changes.empty()) << "an end or a removal is no rebinding";
}

// A name binds only its own entry: the other names' entries, null or not,
// keep theirs, and each delegate is followed once.
TEST_F(MeterUITest, BindingANameFillsOnlyThatNamesEntry) {
  Stream gain("Gain Band 1"), readout("Readout");
  const std::vector<String> names{String("Level"), String("Gain Reduction"), String("Readout")};
  // Three null entries hold the places of their names, so binding one name later has a fixed index
  // to fill.
  ProbeView v(frame, root, {nullptr, nullptr, nullptr}, names);
  EXPECT_EQ(v.getSubscriptionCount(), 0u);

  v.setDelegate(gain.get(), String("Gain Reduction"));
  EXPECT_EQ(v.getDelegates(), (std::vector<Delegate*>{nullptr, gain.get(), nullptr}));
  EXPECT_EQ(gain.subscribers(), 1);
  Values rs = values({-3});
  gain.deliver(rs);
  EXPECT_EQ(v.seen, std::vector<float>{-3.0f}) << "one batch reaches the view once";

  // Rebinding the same name replaces that entry again, wherever the list
  // holds the same delegate under another name.
  v.setDelegate(gain.get(), String("Readout"));
  v.setDelegate(readout.get(), String("Gain Reduction"));
  EXPECT_EQ(v.getDelegates(), (std::vector<Delegate*>{nullptr, readout.get(), gain.get()}));
  EXPECT_EQ(gain.subscribers(), 1);
  EXPECT_EQ(readout.subscribers(), 1);

  // A name with no entry appends one; an entry that goes shifts the later ones.
  v.setDelegate(readout.get(), String("Later"));
  v.removeDelegate(0);
  v.setDelegate(gain.get(), String("Later"));
  EXPECT_EQ(v.getDelegates(), (std::vector<Delegate*>{readout.get(), gain.get(), gain.get()}));
  EXPECT_EQ(v.getNamedDelegate(String("Later")), gain.get());
}

TEST_F(MeterUITest, SetOperationsReplaceTheWholeList) {
  Stream a, b;
  ProbeView v(frame, root, a.get());
  v.setDelegate(b.get());  // no name: appended
  EXPECT_EQ(v.getDelegates(), (std::vector<Delegate*>{a.get(), b.get()}));
  EXPECT_EQ(a.subscribers(), 1);
  v.setResultDelegate(b.get(), String("Spectral Data"));
  EXPECT_EQ(v.getDelegates(), std::vector<Delegate*>{b.get()});
  EXPECT_EQ(v.getNamedDelegate(String("Spectral Data")), b.get());
  EXPECT_EQ(a.subscribers(), 0);
  v.setResultDelegates({a.get(), nullptr}, std::vector<String>{String("x"), String("y")});
  EXPECT_EQ(v.getDelegates(), (std::vector<Delegate*>{a.get(), nullptr}));
  EXPECT_EQ(v.getNamedDelegate(String("x")), a.get());
  EXPECT_EQ(b.subscribers(), 0);
  // One report for each of the three calls: the append, the single replacement and the list
  // replacement.
  EXPECT_EQ(v.changes.size(), 3u);
}

TEST_F(MeterUITest, WithoutAWindowNoPropertyIsMadeAndDeliveryStillWorks) {
  Stream a;
  // This type overrides no hook and has no window, so the kept result is the one sign that the
  // delivery arrived.
  struct Plain : Sub {
    explicit Plain(Delegate* d) : Sub(nullptr, d, KeepLatest) {}
  } p(a.get());
  EXPECT_EQ(a.subscribers(), 1);
  Values rs = values({5});
  a.deliver(rs);
  ASSERT_EQ(p.getKeptResults().size(), 1u);
  EXPECT_EQ(p.getKeptResults()[0].value, 5.0f);
}

}  // namespace
