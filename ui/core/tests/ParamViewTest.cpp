#include "ui/core/ParamView.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "controller/KeyValueCoding.h"
#include "controller/ParamMemory.h"
#include "ui/core/tests/WindowTestSupport.h"

namespace {

using UI::ParamView;
using UI::Window;

class CountingFloatParam : public Controller::FloatParamMemory {
 public:
  explicit CountingFloatParam(float initial) : FloatParamMemory("dB", initial, value_range<float>(-10.0f, 10.0f)) {}
  void beginGrab() override { ++begins; }
  void endGrab() override { ++ends; }
  int begins = 0;
  int ends = 0;
};

template <typename T>
class ViewWidget : public Window, public ParamView<T> {
 public:
  template <typename Arg>
  ViewWidget(UI::Frame* frame, Arg arg) : Window(frame, nullptr, "Widget"), ParamView<T>(this, arg) {}
  void onParamBound() override { ++bound; }
  void onParamChanged(T v) override { values.push_back(v); }
  int bound = 0;
  std::vector<T> values;
};

class ParamViews : public window_test::WindowFixture {
 protected:
  ParamViews()
      : gain(2.5f),
        mode(1, value_range<unsigned int>(0, 3)),
        gainAsBase(&gain),
        modeAsBase(&mode) {
    set["Gain"] = gainAsBase;
    set["Mode"] = modeAsBase;
    // Held as the derived class: not a FloatParam* for the key path.
    set["Concrete"] = &gain;
    set["Null"] = static_cast<Controller::FloatParam*>(nullptr);
    canvas->registerKeyValueObject("Set", static_cast<Controller::KeyValueCoding*>(&set));
  }
  String keyPath(const ViewWidget<float>& w) { return w.getProperty<String>("Controller Key Path").value_or("?"); }

  CountingFloatParam gain;
  Controller::EnumParamMemory mode;
  Controller::FloatParam* gainAsBase;
  Controller::EnumParam* modeAsBase;
  Controller::KeyValueCodingMap set;
};

TEST_F(ParamViews, UnresolvedKeyPathFallsBackAndALaterPathBinds) {
  auto* w = new ViewWidget<float>(frame, String("Set.Missing"));
  ASSERT_NE(w->getParam(), nullptr);
  EXPECT_TRUE(w->hasDefaultController());
  EXPECT_EQ(w->getParam()->get(), 0.0f);
  EXPECT_STREQ(keyPath(*w).CStr(), "");

  w->setProperty<String>("Controller Key Path", String("Set.Gain"));
  EXPECT_EQ(w->getParam(), &gain);
  EXPECT_FALSE(w->hasDefaultController());
  EXPECT_EQ(w->bound, 1);
  ASSERT_EQ(w->values.size(), 1u);
  EXPECT_EQ(w->values[0], 2.5f);

  gain.set(-3.0f);
  ASSERT_EQ(w->values.size(), 2u);
  EXPECT_EQ(w->values[1], -3.0f);
}

TEST_F(ParamViews, KeyPathsOfAnotherTypeLeaveTheBindingAlone) {
  auto* w = new ViewWidget<float>(frame, gainAsBase);
  const char* paths[] = {"Set.Mode", "Set.Concrete", "Set.Missing", "Nowhere.Gain", ""};
  for (const char* path : paths) {
    w->setProperty<String>("Controller Key Path", String(path));
    EXPECT_EQ(w->getParam(), &gain) << path;
  }
  EXPECT_EQ(w->bound, 0);

  // A null parameter at the path binds a fresh default controller.
  w->setProperty<String>("Controller Key Path", String("Set.Null"));
  EXPECT_TRUE(w->hasDefaultController());
  EXPECT_EQ(w->bound, 1);
}

TEST_F(ParamViews, EnumViewFollowsItsParameterByKeyPath) {
  auto* w = new ViewWidget<unsigned int>(frame, String("Set.Mode"));
  EXPECT_EQ(w->getParam(), &mode);
  mode.set(3);
  ASSERT_EQ(w->values.size(), 1u);
  EXPECT_EQ(w->values[0], 3u);
}

TEST_F(ParamViews, EveryBindPushesTheCurrentValueAndSetParamClearsThePath) {
  auto* w = new ViewWidget<float>(frame, String("Set.Gain"));
  w->setParam(gainAsBase);
  EXPECT_EQ(w->bound, 1);
  EXPECT_EQ(w->values, std::vector<float>{2.5f});
  EXPECT_STREQ(keyPath(*w).CStr(), "");
  EXPECT_FALSE(w->findProperty("Controller Key Path")->followsDefault);

  // Each bind to nothing gives the widget a fresh value of its own: the
  // first one's change does not carry into the second (told by its value,
  // not by an address the allocator may hand out again).
  w->setParam(nullptr);
  w->getParam()->set(0.5f);
  w->setParam(nullptr);
  EXPECT_EQ(w->getParam()->get(), 0.0f);
  EXPECT_EQ(w->bound, 3);
  EXPECT_EQ(w->values, (std::vector<float>{2.5f, 0.0f, 0.5f, 0.0f}));
  // The old parameter no longer reaches the widget.
  gain.set(1.0f);
  EXPECT_EQ(w->values.size(), 4u);
}

TEST_F(ParamViews, GesturesEndOnRebindDestructionAndRegrab) {
  auto* w = new ViewWidget<float>(frame, gainAsBase);
  w->beginGrab();
  EXPECT_TRUE(gain.grabbed);
  EXPECT_EQ(gain.begins, 1);
  w->beginGrab();  // a second gesture begins, then the first ends
  EXPECT_EQ(gain.begins, 2);
  EXPECT_EQ(gain.ends, 1);
  w->endGrab();
  EXPECT_EQ(gain.ends, 2);
  EXPECT_FALSE(gain.grabbed);

  w->beginGrab();
  w->setParam(nullptr);
  EXPECT_EQ(gain.ends, 3);

  w->setParam(gainAsBase);
  w->beginGrab();
  delete w;
  EXPECT_EQ(gain.ends, 4);
  EXPECT_FALSE(gain.grabbed);
  gain.set(0.5f);  // no widget left to reach
}

TEST_F(ParamViews, DefaultControllersOfEachType) {
  auto* f = new ViewWidget<float>(frame, static_cast<Controller::FloatParam*>(nullptr));
  Controller::FloatParam* fp = f->getParam();
  EXPECT_EQ(fp->getRange(), value_range<float>(0.0f, 1.0f));
  fp->set(1.5f);
  EXPECT_EQ(fp->get(), 1.0f);
  fp->set(1.5f);  // differs from the stored 1.0 before clamping: emits again
  fp->set(1.0f);  // equal: nothing
  EXPECT_EQ(f->values, (std::vector<float>{1.0f, 1.0f}));
  fp->set(std::nanf(""));
  EXPECT_FALSE(std::isnan(fp->get()));

  auto* e = new ViewWidget<unsigned int>(frame, true);
  Controller::EnumParam* ep = e->getParam();
  ep->set(12);
  EXPECT_EQ(ep->get(), 12u);
  EXPECT_STREQ(ep->getItemName(12).CStr(), "12");
  EXPECT_STREQ(ep->getName().CStr(), "Param");

  auto* b = new ViewWidget<bool>(frame, false);
  EXPECT_EQ(b->findProperty("Controller Key Path"), nullptr);
  b->getParam()->set(true);
  b->getParam()->set(true);
  EXPECT_EQ(b->values, std::vector<bool>{true});
}

TEST_F(ParamViews, HintIsRecordedOnceAndPrefixesMakeNewProperties) {
  auto* w = new ViewWidget<float>(frame, true);
  EXPECT_STREQ(w->getPropertyBindingType("Controller Key Path").get().CStr(), "PN10Controller10FloatParamE");
  // A second view on the same window keeps the first hint.
  ParamView<unsigned int> other(w, true);
  EXPECT_STREQ(w->getPropertyBindingType("Controller Key Path").get().CStr(), "PN10Controller10FloatParamE");

  w->setControllerPropertyPrefix("Left ");
  EXPECT_NE(w->findProperty("Controller Key Path"), nullptr);
  ASSERT_NE(w->findProperty("Left Controller Key Path"), nullptr);
  w->setProperty<String>("Left Controller Key Path", String("Set.Gain"));
  EXPECT_EQ(w->getParam(), &gain);
}

TEST_F(ParamViews, AParameterThatEndsIsForgottenWithoutTellingTheWidget) {
  auto* level = new CountingFloatParam(4.0f);
  auto* flag = new Controller::BoolParamMemory(true);
  auto* choice = new Controller::EnumParamMemory(2, value_range<unsigned int>(0, 3));
  auto* f = new ViewWidget<float>(frame, static_cast<Controller::FloatParam*>(level));
  auto* b = new ViewWidget<bool>(frame, static_cast<Controller::BoolParam*>(flag));
  auto* e = new ViewWidget<unsigned int>(frame, static_cast<Controller::EnumParam*>(choice));
  // As a widget shows its parameter (the constructors bind before the overrides exist).
  f->updateFromParam();
  b->updateFromParam();
  e->updateFromParam();
  f->beginGrab();  // a gesture open when the parameter ends
  delete level;
  delete flag;
  delete choice;
  // Each view stands alone now; the widget heard nothing and shows what it showed.
  EXPECT_TRUE(f->hasDefaultController() && b->hasDefaultController() && e->hasDefaultController());
  EXPECT_EQ(f->bound, 1);
  EXPECT_EQ(b->bound, 1);
  EXPECT_EQ(e->bound, 1);
  EXPECT_EQ(f->values, std::vector<float>{4.0f});
  EXPECT_EQ(b->values, std::vector<bool>{true});
  EXPECT_EQ(e->values, std::vector<unsigned int>{2u});
  // The open gesture ends on nothing; later gestures and values reach the stand-alone parameter.
  EXPECT_TRUE(f->isGrabbing());
  f->endGrab();
  EXPECT_FALSE(f->isGrabbing());
  f->beginGrab();
  f->getParam()->set(0.5f);
  f->endGrab();
  EXPECT_FALSE(b->getParam()->get()) << "the stand-alone value";
  EXPECT_EQ(e->getParam()->get(), 0u);
  b->getParam()->setInOneGesture(true);
  e->getParam()->set(3u);
  EXPECT_EQ(f->values, (std::vector<float>{4.0f, 0.5f}));
  EXPECT_EQ(b->values, (std::vector<bool>{true, true}));
  EXPECT_EQ(e->values, (std::vector<unsigned int>{2u, 3u}));
  // A later parameter binds as before.
  f->setParam(gainAsBase);
  EXPECT_EQ(f->getParam(), &gain);
  EXPECT_EQ(f->bound, 2);
}

TEST_F(ParamViews, OnlyTheEndOfTheParameterBoundNowIsHeard) {
  auto* earlier = new CountingFloatParam(1.0f);
  auto* later = new CountingFloatParam(1.0f);
  auto* w = new ViewWidget<float>(frame, static_cast<Controller::FloatParam*>(earlier));
  auto* gone = new ViewWidget<float>(frame, static_cast<Controller::FloatParam*>(later));
  w->setParam(gainAsBase);
  delete earlier;
  EXPECT_EQ(w->getParam(), &gain) << "a parameter bound before ends without effect";
  delete gone;
  delete later;  // reaches no view
  w->setParam(nullptr);
  Controller::FloatParam* own = w->getParam();
  w->setParam(own);  // its own stand-alone parameter, bound again
  EXPECT_TRUE(w->hasDefaultController());
  EXPECT_EQ(w->getParam(), own);
  delete w;
}

}  // namespace
