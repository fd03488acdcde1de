#include <gtest/gtest.h>

#include <memory>

#include "dsp/meters/MeterResultTransport.h"

using namespace DSP::Meter;

namespace {

// Counts subscriptions; announces its end like every delegate.
class CountingDelegate : public MeterResultDelegateBase {
 public:
  ~CountingDelegate() override { destroyed_(); }
  void AddSubscriber() override { ++added; }
  void RemoveSubscriber() override { ++removed; }
  int added = 0;
  int removed = 0;
};

}  // namespace

TEST(MeterSubscriberSentry, KeepsTheSubscriptionBalanced) {
  CountingDelegate d;
  {
    auto one = std::make_shared<MeterSubscriberSentry>(&d);
    auto two = std::make_shared<MeterSubscriberSentry>(&d);
    auto copy = one;
    EXPECT_EQ(2, d.added);
    one.reset();
    EXPECT_EQ(0, d.removed) << "a shared copy still holds the subscription";
    copy.reset();
    EXPECT_EQ(1, d.removed);
  }
  EXPECT_EQ(2, d.removed);
}

TEST(MeterSubscriberSentry, NullOrDestroyedDelegatesAreLeftAlone) {
  { MeterSubscriberSentry none(nullptr); EXPECT_EQ(nullptr, none.GetDelegate()); }
  auto d = std::make_unique<CountingDelegate>();
  auto sentry = std::make_shared<MeterSubscriberSentry>(d.get());
  d.reset();
  EXPECT_EQ(nullptr, sentry->GetDelegate());
  sentry.reset();  // would touch the freed delegate otherwise (the sanitizer sees it)
}

TEST(SingleValueResult, DictionaryHoldsValueFramesAndTheOptionalTimeAndChannel) {
  SingleValueResult r;
  r.value = -3.5f;
  r.count = 480;
  ResultDictionary d = r.GetDescription();
  ASSERT_EQ(2u, d.entries.size());
  EXPECT_EQ(-3.5f, boost::get<float>(d.entries.at(String("Value"))));
  EXPECT_EQ(480, boost::get<int>(d.entries.at(String("Sample Frames"))));

  r.timeStamped = true;
  r.timeStamp = 44100;
  r.SetChannel(1);
  d = r.GetDescription();
  ASSERT_EQ(4u, d.entries.size());
  EXPECT_EQ(44100, boost::get<int>(d.entries.at(String("Time"))));
  EXPECT_EQ(1, boost::get<int>(d.entries.at(String("Channel"))));
  EXPECT_EQ(480, boost::get<int>(d.entries.at(String("Sample Frames"))));

  // A pooled result handed out again drops the channel it had.
  r.ClearChannel();
  r.timeStamped = false;
  EXPECT_EQ(2u, r.GetDescription().entries.size());
  EXPECT_EQ(sizeof(SingleValueResult), r.GetMemorySize());
}
