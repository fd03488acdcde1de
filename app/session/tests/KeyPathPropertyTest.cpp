/*
 * Checks how a property holding a key path finds a controller parameter through the canvas and
 * passes its changes to a callback. The fixture publishes trim and fade parameters and one bare
 * parameter; the tests write paths into a window's named property and then change values. Lookup
 * and listening are separate: the lookup follows the canvas's present registrations, while the
 * connection is made when the path property is set. The values a callback collects show which
 * parameter it was connected to at the time of a change.
 */
#include "app/session/KeyPathProperty.h"

#include <memory>
#include <vector>

#include "app/session/tests/TrimFadeTestSupport.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using trim_test::MemoryParam;
using trim_test::SampleRange;
typedef Controller::Param<long long> TrimParam;
typedef Controller::Param<SampleRange> RangeParam;

class KeyPathProperties : public widget_test::WidgetFixture {
 protected:
  KeyPathProperties() : values(1000) {
    values.publish(*canvas);
    // The cast fixes the pointer type that is registered: TrimParam*, the class the properties ask
    // for, and not MemoryParam*.
    canvas->registerKeyValueObject(String("bare"), static_cast<TrimParam*>(&bare));
  }
  // The windows go first, while the parameters are still registered, and the registrations are
  // taken back before values and bare are destroyed as members.
  ~KeyPathProperties() override {
    delete root;
    root = nullptr;
    canvas->unregisterKeyValueObject(String("bare"));
    values.withdraw(*canvas);
  }

  trim_test::TrimsAndFades values;
  MemoryParam<long long> bare{5};
};

TEST_F(KeyPathProperties, APathResolvesOnlyToAParameterOfExactlyTheClass) {
  struct Case {
    const char* path;
    TrimParam* expected;
  };
  const Case cases[] = {
      {"controller.TrimsAndFades.TrimStartSample", &values.trimStart},
      {"controller.TrimsAndFades.TrimEndSample", &values.trimEnd},
      {"bare", &bare},
      {"", nullptr},
      {"controller", nullptr},
      {"controller.TrimsAndFades", nullptr},
      {"controller.TrimsAndFades.Missing", nullptr},
      {"controller.Missing.TrimStartSample", nullptr},
      {"controller.notAPublisher.TrimStartSample", nullptr},
      {"missing.TrimsAndFades.TrimStartSample", nullptr},
      // Another parameter class, also one sharing the base Param.
      {"controller.TrimsAndFades.FadeInRange", nullptr},
      {"fade.Fade In Type", nullptr},
  };
  std::vector<long long> heard;
  UI::KeyPathProperty<TrimParam> property(String("Trim KeyPath"), root,
                                          [&heard](const long long& v) { heard.push_back(v); });
  // One property runs through the cases in order, so a path that fails must also drop the
  // parameter found before it, as happens right after "bare".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    root->setProperty<String>(String("Trim KeyPath"), String(c.path));
    EXPECT_EQ(c.expected, property.getParam());
    EXPECT_EQ(c.expected != nullptr, property.isBound());
  }
  // FadeInRange fails above for TrimParam but is found here for RangeParam, and TrimStartSample
  // fails the other way round, so the class decides as well as the path.
  UI::KeyPathProperty<RangeParam> range(String("Range KeyPath"), root, [](const SampleRange&) {});
  root->setProperty<String>(String("Range KeyPath"), String("controller.TrimsAndFades.FadeInRange"));
  EXPECT_EQ(&values.fadeIn, range.getParam());
  root->setProperty<String>(String("Range KeyPath"), String("controller.TrimsAndFades.TrimStartSample"));
  EXPECT_EQ(nullptr, range.getParam());
  // Outside a frame nothing resolves.
  UI::Window alone(nullptr, nullptr, String("Alone"));
  UI::KeyPathProperty<TrimParam> loose(String("Trim KeyPath"), &alone, [](const long long&) {});
  alone.setProperty<String>(String("Trim KeyPath"), String("bare"));
  EXPECT_EQ(nullptr, loose.getParam());
  EXPECT_TRUE(heard.empty()) << "rebinding calls nothing";
}

TEST_F(KeyPathProperties, TheCallbackHearsTheBoundParameterOncePerChangeUntilThePathChanges) {
  canvas->getStyleSheet()->setProperty(String("Window"), String("Styled KeyPath"), String("KeyPath"),
                                       boost::any(String("controller.TrimsAndFades.TrimStartSample")));
  UI::Window* owner = new UI::Window(frame, root, String("Owner"));
  std::vector<long long> heard;
  UI::KeyPathProperty<TrimParam> property(String("Styled KeyPath"), owner,
                                          [&heard](const long long& v) { heard.push_back(v); });
  // The style sheet's path resolves at once but binds only when set.
  EXPECT_EQ(&values.trimStart, property.getParam());
  values.trimStart.set(1);
  EXPECT_TRUE(heard.empty());

  const String path("controller.TrimsAndFades.TrimStartSample");
  owner->setProperty<String>(String("Styled KeyPath"), path);
  owner->setProperty<String>(String("Styled KeyPath"), path);
  // The path was set twice, yet 2 is heard once: setting it again must not add a second
  // connection.
  values.trimStart.set(2);
  EXPECT_EQ(std::vector<long long>{2}, heard);

  owner->setProperty<String>(String("Styled KeyPath"), String("controller.TrimsAndFades.TrimEndSample"));
  values.trimStart.set(3);
  values.trimEnd.set(900);
  EXPECT_EQ((std::vector<long long>{2, 900}), heard);

  owner->setProperty<String>(String("Styled KeyPath"), String());
  EXPECT_EQ(nullptr, property.getParam());
  values.trimEnd.set(901);
  EXPECT_EQ((std::vector<long long>{2, 900}), heard);

  // A replaced target is found at once but heard only after the property is set again.
  owner->setProperty<String>(String("Styled KeyPath"), String("bare"));
  MemoryParam<long long> other(0);
  canvas->unregisterKeyValueObject(String("bare"));
  canvas->registerKeyValueObject(String("bare"), static_cast<TrimParam*>(&other));
  EXPECT_EQ(&other, property.getParam());
  // The lookup already gives other, but the connection is still to bare, so 40 goes unheard and 41
  // arrives.
  other.set(40);
  bare.set(41);
  EXPECT_EQ((std::vector<long long>{2, 900, 41}), heard);
  // Setting the same string again renews the connection: 42 comes from other, and 43 from bare is
  // no longer heard.
  owner->setProperty<String>(String("Styled KeyPath"), String("bare"));
  other.set(42);
  bare.set(43);
  EXPECT_EQ((std::vector<long long>{2, 900, 41, 42}), heard);
  delete owner;
}

TEST_F(KeyPathProperties, AnEnumPassesItsItemIndexAndNothingReachesAGoneOwner) {
  UI::Window* owner = new UI::Window(frame, root, String("Owner"));
  std::vector<unsigned int> heard;
  auto* property = new UI::KeyPathProperty<Controller::EnumParam>(
      String("Curve KeyPath"), owner, [&heard](const unsigned int& v) { heard.push_back(v); });
  owner->setProperty<String>(String("Curve KeyPath"), String("fade.Fade Out Type"));
  values.fadeOutType.set(3u);
  values.fadeOutType.set(3u);  // unchanged: the enum emits nothing
  EXPECT_EQ(std::vector<unsigned int>{3u}, heard);
  // The property goes before its owner here, and the vector outlives both, so a connection left
  // behind would show as an added 1.
  delete property;
  delete owner;
  values.fadeOutType.set(1u);
  EXPECT_EQ(std::vector<unsigned int>{3u}, heard);
}

}  // namespace
