/*
 * Drives the DC-offset controller with bare elements and checks which of them its single switch
 * turns on. Both tests keep the chain order in a plain vector that the controller reads through a
 * callback, then change the switch or an element's own enable and look at the other side. The
 * vector announces nothing, so a new order takes effect with the next change of the switch or a
 * call to reapply, and the sequence of statements matters.
 */
#include <gtest/gtest.h>

#include "dsp/chain/DCOffsetController.h"
#include "dsp/element/tests/ElementTestSupport.h"

namespace {

using ElementTest::TestHost;

// An element with only "DCOffset Enable" (or nothing at all).
class DCElement : public DSP::ElementDispatcher {
 public:
  DCElement(DSP::ElementHost* host, const char* name, bool withEnable = true)
      : ElementDispatcher(host, String(name), DSP::kChannelConfigStereo, 0, 0, 48000.0f, 1) {
    if (withEnable) registerBoolParam(0, String("DCOffset Enable"), false, &enable_);
    finishParamRegistration();
  }
  bool Enabled() { return GetBoolController(String("DCOffset Enable"))->get(); }
  void Enable(bool on) { GetBoolController(String("DCOffset Enable"))->setInOneGesture(on); }

 private:
  bool enable_ = false;
};

// Members are built as declared: the host before the elements that take its address, and the order
// before the controller whose callback reads it. The callback captures this, so a Pair has to stay
// where it was made.
struct Pair {
  TestHost host;
  std::shared_ptr<DCElement> maximizer = std::make_shared<DCElement>(&host, "Maximizer");
  std::shared_ptr<DCElement> limiter = std::make_shared<DCElement>(&host, "Vintage Limiter");
  std::vector<String> order;
  Controller::DCOffsetController controller{maximizer, limiter, [this]() { return order; }};
  Controller::BoolParam& Switch() { return *controller.getEnableParam(); }
};

TEST(DCOffsetController, SwitchActsOnTheLaterElement) {
  Pair p;
  p.order = {String("Vintage Limiter"), String("Maximizer")};
  ASSERT_NE(p.controller.getEnableParam(), nullptr);
  p.Switch().setInOneGesture(true);
  EXPECT_TRUE(p.maximizer->Enabled());
  EXPECT_FALSE(p.limiter->Enabled());
  p.Switch().setInOneGesture(false);
  EXPECT_FALSE(p.maximizer->Enabled());

  // Reordered: the next change of the switch reaches the limiter.
  p.order = {String("Maximizer"), String("Vintage Limiter")};
  p.Switch().setInOneGesture(true);
  EXPECT_TRUE(p.limiter->Enabled());
  EXPECT_FALSE(p.maximizer->Enabled());

  // Turning one element on turns the other off; the switch stays on.
  p.maximizer->Enable(true);
  EXPECT_FALSE(p.limiter->Enabled());
  EXPECT_TRUE(p.Switch().get());

  // After a reorder, reapply writes the switch to the element now later.
  p.order = {String("Vintage Limiter"), String("Maximizer")};
  // Enabling the limiter directly clears the maximizer whatever the order says. That leaves the
  // enable on the element that is now the earlier one, which gives reapply something to move.
  p.limiter->Enable(true);
  EXPECT_FALSE(p.maximizer->Enabled());
  p.controller.reapply();
  EXPECT_TRUE(p.maximizer->Enabled());
  EXPECT_FALSE(p.limiter->Enabled());
}

TEST(DCOffsetController, NamesOutsideTheChainAndSingleElements) {
  Pair p;  // neither element in the chain
  p.Switch().setInOneGesture(true);
  EXPECT_FALSE(p.maximizer->Enabled());
  EXPECT_FALSE(p.limiter->Enabled());

  TestHost host;
  auto only = std::make_shared<DCElement>(&host, "Maximizer");
  std::vector<String> order{String("Maximizer")};
  Controller::DCOffsetController single(only, nullptr, [&order]() { return order; });
  ASSERT_NE(single.getEnableParam(), nullptr);
  single.getEnableParam()->setInOneGesture(true);
  EXPECT_TRUE(only->Enabled());
  only->Enable(false);
  EXPECT_FALSE(single.getEnableParam()->get());
  order.clear();  // out of the chain: the switch still follows, but reaches nothing
  single.getEnableParam()->setInOneGesture(true);
  EXPECT_FALSE(only->Enabled());
  only->Enable(true);
  EXPECT_TRUE(single.getEnableParam()->get());

  // Without the enable parameter the controller has nothing to bind, so it offers a null switch,
  // and reapply must still be callable.
  auto bare = std::make_shared<DCElement>(&host, "Maximizer", false);
  Controller::DCOffsetController none(bare, nullptr, [&order]() { return order; });
  EXPECT_EQ(none.getEnableParam(), nullptr);
  none.reapply();
  Controller::DCOffsetController empty(nullptr, nullptr, [&order]() { return order; });
  EXPECT_EQ(empty.getEnableParam(), nullptr);
}

}  // namespace
