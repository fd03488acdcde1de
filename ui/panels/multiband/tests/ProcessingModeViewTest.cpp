/*
 * Builds a ProcessingModeView inside the widget fixture's frame and checks which children show,
 * which parameters they edit and in what order signals and dirty marks arrive. The fixture
 * supplies a mode parameter for the three radios and registers a channel parameter that a test can
 * bind by key path. Tests call make() first, then usually bindSelectedMode(), and drive the view
 * through mode.set(), setMode() or clicks. Signals and the dirty command append to one shared
 * list, so a test can compare their relative order as well as their number.
 */
#include <memory>
#include <string>
#include <vector>

#include <boost/any.hpp>

#include "app-frame/CommandManager.h"
#include "controller/ParamMemory.h"
#include "ui/panels/multiband/ProcessingModeView.h"
#include "ui/widgets/Bitmap.h"
#include "ui/widgets/product/TavroOnOffButton.h"
#include "ui/widgets/saffron/SaffronProperRadioButton.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::ProcessingModeView;

// Counts the gestures opened on the parameter. The override does not forward to the base, so a
// test reads the number of beginGrab calls and nothing else happens on a grab.
class CountingEnum : public Controller::EnumParamMemory {
 public:
  using EnumParamMemory::EnumParamMemory;
  void beginGrab() override { ++gestures; }
  int gestures = 0;
};

class ProcessingModeViewTest : public widget_test::WidgetFixture {
 protected:
  ProcessingModeViewTest() {
    // The handler both counts and records, so a test can check how many marks came and where they
    // fell among the view's signals.
    canvas->getCommandManager()->connectCommand(String("Session.Update Global Dirty Flag"),
                                                String("Update Global Dirty Flag"), nullptr, [this]() {
                                                  ++dirtyMarks;
                                                  events.push_back("dirty");
                                                  return true;
                                                });
    // The cast decides which type the any holds. A plain &channel would store a CountingEnum*,
    // which any_cast does not accept as an EnumParam*.
    canvas->registerKeyValueObject(String("channel"), boost::any(static_cast<Controller::EnumParam*>(&channel)));
    // A path that resolves, but to a bool parameter, for the test of bindings that must be
    // refused.
    canvas->registerKeyValueObject(String("wrongType"), boost::any(static_cast<Controller::BoolParam*>(&mainSolo)));
  }
  ~ProcessingModeViewTest() override {
    // The body of the destructor runs before the members are destroyed, so the view goes while the
    // parameters it is bound to still exist. A test that never called make() deletes null here,
    // which does nothing.
    delete view;
    canvas->unregisterKeyValueObject(String("channel"));
    canvas->unregisterKeyValueObject(String("wrongType"));
  }

  // As a layout binds it: the mode radios numbered 0 to 2 on one processing
  // mode parameter, the listeners recording into events.
  ProcessingModeView* make(bool bindModes = true) {
    view = new ProcessingModeView(frame, root, "Test Processing Mode View");
    if (bindModes) {
      for (unsigned int m = 0; m < 3; ++m) {
        view->getModes()[m].modeRadio->setParam(&mode);
        view->getModes()[m].modeRadio->setProperty<unsigned int>("ButtonNumber", m);
      }
    }
    view->mainControlSelected.connect([this]() { events.push_back("main"); });
    view->auxControlSelected.connect([this]() { events.push_back("aux"); });
    view->modeChanged.connect([this](unsigned int m) { events.push_back("mode " + std::to_string(m)); });
    view->linkControlsToggled.connect([this](bool on) { events.push_back(on ? "link on" : "link off"); });
    // Construction and binding can already have signalled or marked the session dirty. Clearing
    // both records last lets each test count from zero.
    events.clear();
    dirtyMarks = 0;
    return view;
  }

  void bindSelectedMode(const char* path) { view->setProperty<String>("Selected Mode Controller", String(path)); }

  // The mode radio and the icon are left out because they follow other rules: the radios always
  // show, and Stereo has an icon but shows no channel buttons.
  static std::vector<UI::Window*> channelButtons(const ProcessingModeView::ModeWidgets& w) {
    return {w.mainPower, w.auxPower, w.mainSolo, w.auxSolo, w.mainControl, w.auxControl, w.linkControls};
  }

  ProcessingModeView* view = nullptr;
  CountingEnum mode{0u, value_range<unsigned int>(0u, 2u)};
  // Starts at 1 (aux) so that a test can see Stereo force it to 0 and a split mode bring the 1
  // back.
  CountingEnum channel{1u, value_range<unsigned int>(0u, 1u)};
  Controller::BoolParamMemory mainSolo{false};
  Controller::BoolParamMemory auxSolo{false};
  int dirtyMarks = 0;
  std::vector<std::string> events;
};

TEST_F(ProcessingModeViewTest, EachModeHasItsNineNamedChildrenAndOnlyTheRadiosAndTheStereoIconShow) {
  int dirtyBefore = 0;
  // The command is connected here with its own counter because make() resets dirtyMarks on its way
  // out, which would hide the mark made during construction.
  canvas->getCommandManager()->connectCommand(String("Session.Update Global Dirty Flag"), String(""), nullptr,
                                              [&dirtyBefore]() {
                                                ++dirtyBefore;
                                                return true;
                                              });
  make(false);
  EXPECT_EQ(dirtyBefore, 1) << "construction ends with setMode(0)";
  const char* const names[] = {"Stereo", "Mid/Side", "Left/Right"};
  ASSERT_EQ(view->getModes().size(), 3u);
  for (unsigned int m = 0; m < 3; ++m) {
    SCOPED_TRACE(names[m]);
    const ProcessingModeView::ModeWidgets& w = view->getModes()[m];
    const String n(names[m]);
    // %1 is replaced by the mode's name, so the second mode's last entry is looked up as "Mid/Side
    // Icon".
    const std::pair<const char*, UI::Window*> children[] = {{"%1 Mode Selection", w.modeRadio},
                                                            {"%1 Main Control Button", w.mainControl},
                                                            {"%1 Aux Control Button", w.auxControl},
                                                            {"%1 Main Power Button", w.mainPower},
                                                            {"%1 Aux Power Button", w.auxPower},
                                                            {"%1 Main Solo Button", w.mainSolo},
                                                            {"%1 Aux Solo Button", w.auxSolo},
                                                            {"%1 Link Controls Button", w.linkControls},
                                                            {"%1 Icon", w.icon}};
    for (const auto& c : children) {
      // Checked before the lookup: a null member would otherwise compare equal to a findChild()
      // that found nothing.
      ASSERT_NE(c.second, nullptr) << c.first;
      EXPECT_EQ(view->findChild(String(c.first).Arg(n)), c.second) << c.first;
    }
    EXPECT_TRUE(w.modeRadio->isVisible());
    EXPECT_EQ(w.icon->isVisible(), m == 0);
    for (UI::Window* b : channelButtons(w)) EXPECT_FALSE(b->isVisible()) << b->getName().CStr();
    // The button numbers are the channel parameter's values: 0 selects main, 1 selects aux.
    EXPECT_EQ(w.mainControl->getButtonNumber(), 0u);
    EXPECT_EQ(w.auxControl->getButtonNumber(), 1u);
    EXPECT_TRUE(w.mainControl->isSelected());
    EXPECT_FALSE(w.auxControl->isSelected());
    EXPECT_TRUE(w.mainPower->isInverted() && w.auxPower->isInverted());
    EXPECT_FALSE(w.mainSolo->isInverted() || w.linkControls->isInverted());
    EXPECT_EQ(w.icon->getDynamicLayout(), UI::Window::LayoutFactoryMade);
  }
}

TEST_F(ProcessingModeViewTest, SetModeShowsExactlyThatModesChannelButtonsAndIcon) {
  make();
  // Starts with 1 because construction has already shown mode 0. The 7 matches no mode, so every
  // icon and channel button must be hidden while the radios stay.
  for (unsigned int shown : {1u, 2u, 0u, 7u}) {
    SCOPED_TRACE(shown);
    view->setMode(shown);
    for (unsigned int m = 0; m < 3; ++m) {
      const ProcessingModeView::ModeWidgets& w = view->getModes()[m];
      EXPECT_TRUE(w.modeRadio->isVisible());
      EXPECT_EQ(w.icon->isVisible(), m == shown);
      for (UI::Window* b : channelButtons(w)) EXPECT_EQ(b->isVisible(), m == shown && m != 0) << b->getName().CStr();
    }
  }
  // One mark for each of the four calls, the one with 7 included.
  EXPECT_EQ(dirtyMarks, 4);
}

TEST_F(ProcessingModeViewTest, ChoosingAModeEmitsTheModeThenTheChannelAndTheControllerKeepsTheChannel) {
  make();
  bindSelectedMode("channel");
  ASSERT_EQ(view->getSelectedModeParam(), &channel);
  ASSERT_NE(view->getControlController(), nullptr);
  EXPECT_EQ(view->getUnresolvedBindingCount(), 0u);
  // The mode parameter is still 0 when the binding is made, so the channel is moved from its
  // initial 1 to 0 at once.
  EXPECT_EQ(channel.get(), 0u) << "Stereo holds the edited channel at 0";
  for (unsigned int m = 1; m < 3; ++m) {
    EXPECT_EQ(view->getModes()[m].mainControl->getParam(), view->getControlController());
    EXPECT_EQ(view->getModes()[m].auxControl->getParam(), view->getControlController());
  }
  EXPECT_EQ(view->getModes()[0].auxControl->getParam()->get(), 0u) << "Stereo's radios stay unbound";

  // The channel seen when the controller was made comes back in a split mode.
  events.clear();
  channel.gestures = 0;
  // Only the mode parameter is written. The radio bound to it passes the change on to the view,
  // which writes the channel inside a single gesture.
  mode.set(1u);
  EXPECT_EQ(channel.get(), 1u);
  EXPECT_EQ(channel.gestures, 1);
  EXPECT_TRUE(view->getModes()[1].auxControl->isSelected());
  EXPECT_FALSE(view->isMainControlSelected());
  // On a mode change the dirty mark comes before the signals, whereas a click on a control button
  // signals first and marks afterwards.
  EXPECT_EQ(events, (std::vector<std::string>{"dirty", "mode 1", "aux"}));

  // Main, then Stereo and back: the split mode remembers the last choice.
  view->getModes()[1].mainControl->click();
  EXPECT_EQ(channel.get(), 0u);
  view->getModes()[1].auxControl->click();
  EXPECT_EQ(channel.get(), 1u);
  // Stereo writes 0 into the channel but must not overwrite the remembered choice, which is still
  // aux.
  mode.set(0u);
  EXPECT_EQ(channel.get(), 0u);
  EXPECT_TRUE(view->isMainControlSelected());
  mode.set(2u);
  // The aux choice was made in mode 1 and comes back in mode 2, so the split modes share one
  // remembered channel.
  EXPECT_EQ(channel.get(), 1u);
  EXPECT_EQ(view->getSelectedMode(), 2u);
  EXPECT_TRUE(view->getModes()[2].auxControl->isSelected());
}

TEST_F(ProcessingModeViewTest, ControlAndLinkClicksSignalAndMarkTheSessionDirty) {
  make();
  bindSelectedMode("channel");
  mode.set(1u);
  const ProcessingModeView::ModeWidgets& w = view->getModes()[1];
  // Drops what the switch to mode 1 emitted, so that the list holds the clicks alone.
  events.clear();
  // Aux is already selected here, since the switch to mode 1 restored channel 1. A click on the
  // selected radio still signals and marks.
  w.auxControl->click();
  w.mainControl->click();
  w.linkControls->click();
  w.linkControls->click();
  EXPECT_EQ(events,
            (std::vector<std::string>{"aux", "dirty", "main", "dirty", "link on", "dirty", "link off", "dirty"}));
}

TEST_F(ProcessingModeViewTest, TheTwoSolosOfAModeExcludeEachOther) {
  make();
  const ProcessingModeView::ModeWidgets& w = view->getModes()[2];
  // With separate parameters behind the two buttons, the checks below show that exclusion reaches
  // the parameters and not just the buttons' looks.
  w.mainSolo->setParam(&mainSolo);
  w.auxSolo->setParam(&auxSolo);
  view->setMode(2);
  w.auxSolo->click();
  EXPECT_TRUE(auxSolo.get());
  w.mainSolo->click();
  EXPECT_TRUE(mainSolo.get());
  EXPECT_FALSE(auxSolo.get());
  w.auxSolo->click();
  EXPECT_TRUE(auxSolo.get());
  EXPECT_FALSE(mainSolo.get());
}

TEST_F(ProcessingModeViewTest, ASelectedModeControllerThatDoesNotResolveLeavesTheRadiosUnbound) {
  make();
  bindSelectedMode("channel");
  ASSERT_NE(view->getControlController(), nullptr);
  // Three ways to fail: a pointer of another type, a name that is not registered, and a step below
  // an object that is itself a parameter.
  for (const char* path : {"wrongType", "noSuchThing", "channel.deeper"}) {
    SCOPED_TRACE(path);
    bindSelectedMode(path);
    // A failed binding also drops the earlier good one; the radios return to their default
    // controller instead of going on editing the channel.
    EXPECT_EQ(view->getControlController(), nullptr);
    EXPECT_EQ(view->getSelectedModeParam(), nullptr);
    EXPECT_NE(view->getModes()[1].mainControl->getParam(), &channel);
    EXPECT_TRUE(view->getModes()[1].mainControl->hasDefaultController());
  }
  // The count adds up over the view's life, one for each of the three failed paths.
  EXPECT_EQ(view->getUnresolvedBindingCount(), 3u);
  // An empty path changes nothing.
  bindSelectedMode("channel");
  // Bound again just before, because the loop left the view unbound and an ignored path would look
  // the same as a cleared one.
  bindSelectedMode("");
  EXPECT_EQ(view->getSelectedModeParam(), &channel);
}

TEST_F(ProcessingModeViewTest, ATargetDestroyedFirstIsForgotten) {
  // Held by pointer so that it can be destroyed while the view is still bound to it.
  auto target = std::make_unique<Controller::EnumParamMemory>(1u, value_range<unsigned int>(0u, 1u));
  canvas->registerKeyValueObject(String("shortLived"), boost::any(static_cast<Controller::EnumParam*>(target.get())));
  make();
  bindSelectedMode("shortLived");
  ASSERT_NE(view->getControlController(), nullptr);
  target.reset();
  canvas->unregisterKeyValueObject(String("shortLived"));
  EXPECT_EQ(view->getSelectedModeParam(), nullptr);
  // These steps go through the places that would write the channel: entering a split mode,
  // choosing aux and returning to Stereo. None may reach the destroyed target.
  mode.set(1u);
  view->getModes()[1].auxControl->click();
  mode.set(0u);
  EXPECT_TRUE(view->isMainControlSelected());
}

TEST_F(ProcessingModeViewTest, WithNoModeSelectedTheMainChannelAndMidSideAnswer) {
  make();
  bindSelectedMode("channel");
  mode.set(2u);
  view->getModes()[2].auxControl->click();
  EXPECT_FALSE(view->isMainControlSelected());
  // A value no radio stands for.
  Controller::EnumParamMemory odd(5u, value_range<unsigned int>(0u, 9u));
  for (const ProcessingModeView::ModeWidgets& w : view->getModes()) w.modeRadio->setParam(&odd);
  EXPECT_EQ(view->getSelectedMode(), 1u);
  EXPECT_TRUE(view->isMainControlSelected());
  // The parameter is a local and the view lives until the fixture's destructor, so the radios must
  // let go of it here.
  for (const ProcessingModeView::ModeWidgets& w : view->getModes()) w.modeRadio->setParam(nullptr);
}

}  // namespace

// The module's prefix names each child's step after the channel it edits:
// main is mid or left, aux side or right.
TEST_F(ProcessingModeViewTest, TheModulePrefixNamesEachChildAfterItsChannel) {
  make();
  view->setModuleUndoPrefix(String("DYN"));
  // A widget without the property yields an empty string, which shows up as a plain mismatch.
  const auto prefix = [](UI::Window* w) { return w->getProperty<String>("UndoPrefix").value_or(String("")).StdString(); };
  const struct {
    unsigned int mode;
    const char* main;
    const char* aux;
  } rows[] = {{ProcessingModeView::MidSide, "DYN Mid", "DYN Side"}, {ProcessingModeView::LeftRight, "DYN Left", "DYN Right"}};
  for (const auto& row : rows) {
    const ProcessingModeView::ModeWidgets& w = view->getModes()[row.mode];
    SCOPED_TRACE(row.main);
    EXPECT_EQ(prefix(w.modeRadio), "DYN Processing Mode");
    EXPECT_EQ(prefix(w.mainPower), std::string(row.main) + " Power");
    EXPECT_EQ(prefix(w.auxPower), std::string(row.aux) + " Power");
    EXPECT_EQ(prefix(w.mainSolo), std::string(row.main) + " Solo");
    EXPECT_EQ(prefix(w.auxSolo), std::string(row.aux) + " Solo");
    // The control, link and mode buttons concern both channels, so their step carries the module's
    // prefix without a channel name; a power button reads "DYN Mid Power".
    EXPECT_EQ(prefix(w.mainControl), "DYN Edited Channel");
    EXPECT_EQ(prefix(w.auxControl), "DYN Edited Channel");
    EXPECT_EQ(prefix(w.linkControls), "DYN Link Controls");
  }
  EXPECT_EQ(prefix(view->getModes()[ProcessingModeView::Stereo].modeRadio), "DYN Processing Mode");
}
