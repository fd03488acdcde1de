// The subscription of a view to a result stream: the order of its hooks, the
// storage modes, one redraw per batch, the stream's start and stop with the
// views, and a view destroyed while its results are in flight.

#include "Varnel/plugin/src/VarnelPlugin/UI/Meters/MeterUI.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Varnel/plugin/src/VarnelPlugin/UI/Meters/tests/PhaseRig.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using namespace meter_views_test;
using Sub = UI::Varnel::MeterUI<BalanceStreamSpec>;

// Records the hooks it is reached through, in order: B batch, R results,
// S stream, with the values each saw.
class ProbeView : public UI::Window, public Sub {
 public:
  ProbeView(UI::Frame* frame, UI::Window* parent, Delegate* d, int mode = kStoreNothing, Hook results = Hook(),
            Hook dispatch = Hook())
      : Window(frame, parent, "Probe"), Sub(this, d, mode, 0, std::move(results), Hook(), Hook(), std::move(dispatch)) {}

  void onResults(std::vector<BalanceResult*> b, checked_value<unsigned> id) override { note('R', b, id); }
  void onResultsBatch(std::vector<BalanceResult*> b, checked_value<unsigned> id) override { note('B', b, id); }
  void onStreamResults(std::vector<BalanceResult*> b, checked_value<unsigned> id) override { note('S', b, id); }

  void note(char what, const std::vector<BalanceResult*>& b, checked_value<unsigned> id) {
    calls.push_back(what);
    EXPECT_FALSE(id.valid()) << "the view's own element has no source id";
    if (what == 'R')
      for (auto* r : b) seen.push_back(r->value);
  }
  std::vector<float> storedValues() const {
    std::vector<float> v;
    for (const BalanceResult& r : getStored()) v.push_back(r.value);
    return v;
  }

  std::string calls;
  std::vector<float> seen;
};

std::vector<float> Range(int from, int to) {
  std::vector<float> v;
  for (int i = from; i < to; ++i) v.push_back(float(i));
  return v;
}

class VarnelMeterUI : public widget_test::HostedFixture {
 protected:
  // Emits one batch of the values as the delegate's signal would.
  void emit(const std::vector<float>& values) {
    std::vector<BalanceResult> records(values.size());
    std::vector<BalanceResult*> batch;
    for (size_t i = 0; i < values.size(); ++i) {
      records[i].value = values[i];
      batch.push_back(&records[i]);
    }
    delegate().resultSignal(&rig.element, batch);
  }
  Sub::Delegate& delegate() { return rig.element.GetBalanceDelegate(); }
  PhaseRig rig{2};
};

TEST_F(VarnelMeterUI, HooksRunInOrderAndEachStorageModeKeepsItsCopies) {
  struct Case {
    int mode;
    const char* calls;  // for batches of 1, 3, 0 and 300 results
    std::vector<float> stored;
  };
  const Case cases[] = {
      {Sub::kStoreNothing, "R" "BR" "" "BR", {}},
      {Sub::kStoreNewest, "R" "BR" "" "BR", {303.0f}},
      {Sub::kStoreHistory, "R" "BR" "" "BR", Range(304 - 255, 304)},
      {Sub::kStoreToStreamHook, "RS" "BRS" "" "BRS", {}},
      {7, "R" "BR" "" "BR", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "storage mode " << c.mode);
    ProbeView v(frame, root, &delegate(), c.mode);
    emit({0.0f});
    if (c.mode == Sub::kStoreNewest) {
      EXPECT_EQ(v.storedValues(), std::vector<float>{0.0f});
    }
    emit({1.0f, 2.0f, 3.0f});
    if (c.mode == Sub::kStoreNewest) {
      EXPECT_EQ(v.storedValues(), std::vector<float>{3.0f});
    }
    emit({});
    emit(Range(4, 304));
    EXPECT_EQ(v.calls, c.calls);
    EXPECT_EQ(v.seen, Range(0, 304));
    EXPECT_EQ(v.storedValues(), c.stored);
  }
}

TEST_F(VarnelMeterUI, HooksGivenAtConstructionReplaceTheVirtuals) {
  std::vector<size_t> viaHook;
  ProbeView custom(frame, root, &delegate(), Sub::kStoreNewest,
                   [&](std::vector<BalanceResult*> b, checked_value<unsigned>) { viaHook.push_back(b.size()); });
  emit({0.5f, -0.5f});
  EXPECT_EQ(custom.calls, "B") << "the results hook replaces onResults, the batch hook stays";
  EXPECT_EQ(viaHook, std::vector<size_t>{2});
  EXPECT_EQ(custom.storedValues(), std::vector<float>{-0.5f});

  std::vector<size_t> dispatched;
  ProbeView direct(frame, root, &delegate(), Sub::kStoreNewest, Sub::Hook(),
                   [&](std::vector<BalanceResult*> b, checked_value<unsigned>) { dispatched.push_back(b.size()); });
  emit({0.25f});
  EXPECT_EQ(dispatched, std::vector<size_t>{1});
  EXPECT_EQ(direct.calls, "") << "a dispatch hook of its own bypasses the dispatch";
  EXPECT_TRUE(direct.getStored().empty());
}

TEST_F(VarnelMeterUI, OneRedrawPerDeliveredBatchAndNoneForAnEmptyOne) {
  auto view = std::make_unique<ProbeView>(frame, root, &delegate());
  view->setBounds(10, 20, 120, 40);
  frame->paint(true);
  ASSERT_TRUE(frame->getDirtyRects().empty());
  emit({});
  EXPECT_TRUE(frame->getDirtyRects().empty());
  emit({0.1f, 0.2f, 0.3f});
  EXPECT_EQ(frame->getDirtyRects(), (std::vector<UI::Rect>{UI::Rect(10, 129, 20, 59)}));
}

// Two views on one stream (the correlation meter and the surround meter
// share the phase element's): either may go first, and the other keeps
// receiving; the stream stops with the last.
TEST_F(VarnelMeterUI, TheFirstViewStartsTheStreamAndTheLastOneStopsIt) {
  EXPECT_FALSE(delegate().isRunning());
  auto a = std::make_unique<ProbeView>(frame, root, &delegate());
  auto b = std::make_unique<ProbeView>(frame, root, &delegate(), Sub::kStoreHistory);
  EXPECT_TRUE(delegate().isRunning());

  rig.Feed(Sine(0.5, 0.25), 512 * 10, 512);
  ASSERT_EQ(a->seen.size(), 10u) << "one balance value per block";
  EXPECT_EQ(a->seen, b->seen);
  EXPECT_NEAR(a->seen.back(), -1.0f / 3.0f, 1e-3f);
  EXPECT_EQ(b->storedValues(), b->seen);

  a.reset();
  EXPECT_TRUE(delegate().isRunning()) << "the other view still holds the stream";
  rig.Feed(Sine(0.5, 0.25), 512 * 4, 512);
  EXPECT_EQ(b->seen.size(), 14u) << "the remaining view keeps receiving";

  auto c = std::make_unique<ProbeView>(frame, root, &delegate());
  b.reset();
  rig.Feed(Sine(0.5, 0.25), 512 * 2, 512);
  EXPECT_EQ(c->seen.size(), 2u) << "a view that came later outlives the first two";

  c.reset();
  EXPECT_FALSE(delegate().isRunning());
  EXPECT_EQ(delegate().subscriberCount(), 0u);
}

TEST_F(VarnelMeterUI, AViewDestroyedWhileItsResultsAreInFlightIsNotReached) {
  std::vector<float> received;
  auto recorder = [&](std::vector<BalanceResult*> b, checked_value<unsigned>) {
    for (auto* r : b) received.push_back(r->value);
  };
  auto view = std::make_unique<ProbeView>(frame, root, &delegate(), Sub::kStoreNewest, recorder);
  view->setBounds(0, 0, 50, 10);
  rig.Feed(Sine(0.0, 0.5), 256 * 3, 256);
  ASSERT_EQ(received.size(), 3u);

  // Published and taken by the shuttle, which waits for the UI side.
  rig.Process(Sine(0.5, 0.0), 256 * 5, 256);
  rig.element.Process(0, nullptr);
  view.reset();
  rig.element.UpdateUI();
  rig.Pump();
  EXPECT_EQ(received.size(), 3u);

  // A new view starts the stream again and gets only what comes after it.
  received.clear();
  view = std::make_unique<ProbeView>(frame, root, &delegate(), Sub::kStoreNewest, recorder);
  rig.Feed(Sine(0.5, 0.0), 256 * 2, 256);
  EXPECT_EQ(received.size(), 2u) << "the five records in flight went with the old stream";
}

TEST_F(VarnelMeterUI, AnElementNeverProcessedDeliversNothingAndRedrawsNothing) {
  ProbeView v(frame, root, &delegate(), Sub::kStoreNewest);
  v.setBounds(0, 0, 50, 10);
  frame->paint(true);
  for (int i = 0; i < 3; ++i) rig.element.UpdateUI();
  EXPECT_EQ(v.calls, "");
  EXPECT_TRUE(frame->getDirtyRects().empty());
}

}  // namespace
