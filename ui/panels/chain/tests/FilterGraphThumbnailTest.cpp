/*
 * Checks the thumbnail tile that stands for one module in the signal chain: its child buttons and
 * gain meter, the picture chosen for each state, and how it follows parameters and properties. The
 * fixture owns the solo, bypass and preset parameters, which are handed to a tile by pointer, and
 * publishes further objects under the key "Chain", so that a key path such as "Chain.Muted" leads
 * a tile to them. State is changed either by clicks sent through the frame or by setting a
 * parameter directly, as another part of the program would. Results are read from the tile's
 * flags, from signals, from dirty rectangles after paintFrame(), or from the bitmaps a recorder
 * saw.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app-frame/CommandManager.h"
#include "controller/KeyValueCoding.h"
#include "TsBase/Util/StyleSheet.h"
#include "controller/ParamMemory.h"
#include "dsp/meters/SimpleLevelMeter.h"
#include "tests/support/FakeMeterDelegates.h"
#include "ui/core/Canvas.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/panels/chain/FilterGraphThumbnail.h"
#include "ui/panels/chain/tests/ChainTestSupport.h"
#include "ui/views/analysis/LevelDifferenceView.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/product/TavroOnOffButton.h"
#include "ui/widgets/product/TavroPushButton.h"

namespace {

using UI::FilterGraphThumbnail;
using Stream = TestSupport::FakeMeterDelegate<MeterResults::SimpleStereoLevelResult>;

const std::string kFolder = "UI/png/Signal Chain/";

// Tests compare the returned pointers, not pixels, so they rely on the loader giving the same
// bitmap object each time a path is asked for.
std::shared_ptr<UI::DIBits> picture(const std::string& file) {
  return UI::loadEmbeddedImage(String((kFolder + file).c_str()));
}

class FilterGraphThumbnailTest : public chain_test::ChainFixture {
 protected:
  // The map is registered once and still empty; tests add entries to it later, before they set a
  // key path that names them. The solo command is registered here so that a click finds a handler,
  // which records the data it was invoked with.
  FilterGraphThumbnailTest() {
    canvas->registerKeyValueObject("Chain", static_cast<Controller::KeyValueCoding*>(&published));
    soloCommand = &canvas->getCommandManager()->registerCommand(FilterGraphThumbnail::kSoloClickedCommand,
                                                                Command::CommandManager::CommandDescription());
    soloCommand->connect([this](const Command::CommandInvocation& inv, bool& handled) {
      soloInvocations.push_back(inv.data);
      handled = true;
    });
  }
  // Both registrations refer to members of this fixture, and the command's handler captured this.
  // They are withdrawn in the destructor's body, while those members and the canvas still exist.
  ~FilterGraphThumbnailTest() override {
    canvas->getCommandManager()->unregisterCommand(FilterGraphThumbnail::kSoloClickedCommand);
    canvas->unregisterKeyValueObject("Chain");
  }

  // Tiles made in one test cover the same area and share the three parameters, so a change to
  // bypass reaches each of them. Without a preset parameter the tile gets a null pointer, which is
  // a valid input that hides its preset button.
  FilterGraphThumbnail* make(const String& element, bool hosted = false, bool withPreset = true,
                             unsigned int index = 2) {
    auto* t = new FilterGraphThumbnail(frame, root, element, element, &bypass, &solo, withPreset ? &preset : nullptr,
                                       index, hosted);
    t->setBounds(0, 0, 148, 97);
    return t;
  }

  // Clicks a child through the frame's dispatch.
  void click(UI::Window* w, unsigned type = UI::MouseLeftDown) {
    // The point is taken in frame coordinates, 3 pixels inside the window's top left corner, so
    // the press runs through hit testing and fails if something covers the button.
    const UI::Rect r = w->getFrameRect();
    mouse(type, r.left + 3, r.top + 3);
    mouse(UI::MouseLeftUp, r.left + 3, r.top + 3);
  }

  // Plain in-memory parameters: a tile reads and writes them, and a test can set them from outside
  // to play the part of a module page or an undo.
  Controller::BoolParamMemory bypass{false};
  Controller::BoolParamMemory solo{false};
  Controller::BoolParamMemory preset{false};
  Controller::KeyValueCodingMap published;
  Command::CommandManager::HandlerSignal* soloCommand = nullptr;
  // The raw data pointer of each invocation, kept uncast so that it can be compared with a tile's
  // address.
  std::vector<void*> soloInvocations;
};

TEST_F(FilterGraphThumbnailTest, ChildrenArePlacedNamedAndStyledAsBuilt) {
  FilterGraphThumbnail* t = make("Equalizer");
  EXPECT_EQ(t->getDynamicLayout(), UI::Window::LayoutFactoryMade);
  EXPECT_EQ(t->getToolTipText(), String("Equalizer"));
  EXPECT_EQ(t->powerButton, nullptr);
  EXPECT_EQ(t->index, 2u);
  struct Child {
    const char* name;
    UI::Window* window;
    UI::Point at;
    const char* tip;
  };
  // Positions are relative to the tile, since getRect() is in the parent's coordinates.
  const Child children[] = {
      {"Remove Button", t->removeButton, {6, 6}, "Removes this module from the signal chain"},
      {"Solo Button", t->soloButton, {5, 51}, "Bypasses all processing in all other modules"},
      {"Bypass Button", t->bypassButton, {5, 71}, "Bypasses all processing in this module"},
      {"Preset Button", t->presetButton, {4, 30}, "Opens this module's preset manager"},
  };
  for (const Child& c : children) {
    ASSERT_NE(c.window, nullptr) << c.name;
    EXPECT_EQ(t->findChild(c.name), c.window);
    EXPECT_EQ(UI::Point(c.window->getRect().left, c.window->getRect().top), c.at) << c.name;
    EXPECT_EQ(c.window->getToolTipText(), String(c.tip));
    EXPECT_TRUE(c.window->isVisible()) << c.name;
  }
  EXPECT_EQ(t->removeButton->getNormalImage(), picture("x_button_inactive.png"));
  EXPECT_EQ(t->removeButton->getPressedImage(), picture("x_button_active.png"));
  EXPECT_EQ(t->soloButton->getOnImage(), picture("solo_button_active.png"));
  EXPECT_EQ(t->soloButton->getOffImage(), picture("solo_button_inactive.png"));
  EXPECT_EQ(t->bypassButton->getOnImage(), picture("power_button_active.png"));
  EXPECT_EQ(t->bypassButton->getOffImage(), picture("power_button_inactive.png"));
  EXPECT_EQ(t->presetButton->getOnImage(), picture("modulepreset_btn_on.png"));
  EXPECT_EQ(t->presetButton->getOffImage(), picture("modulepreset_btn_off.png"));
  EXPECT_FALSE(t->soloButton->drawsColorOverlay() || t->bypassButton->drawsColorOverlay() ||
               t->presetButton->drawsColorOverlay());
  EXPECT_TRUE(t->soloButton->doubleClickEnabled && t->bypassButton->doubleClickEnabled &&
              t->presetButton->doubleClickEnabled);
  // The light is the reverse of the parameter: bypass is false here, so the button is lit and
  // shows its on picture.
  EXPECT_TRUE(t->bypassButton->isLit()) << "lit while the module plays";

  UI::Meter::LevelDifferenceView* m = t->levelMeter;
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(t->findChild("Level Difference Meter"), m);
  // In the 148 x 97 tile the meter is 142 - 131 + 1 = 12 wide and 91 - 5 + 1 = 87 high. It keeps 5
  // pixels clear at the top, at the right (147 - 142) and at the bottom (96 - 91).
  EXPECT_EQ(m->getRect(), UI::Rect(131, 142, 5, 91));
  EXPECT_EQ(m->getProperty<String>("Tick Palette ID").get(), String("LightMeterColor"));
  EXPECT_EQ(m->getProperty<String>("Track Palette ID").get(), String("SignalChainGainMeterTrackUnselectedColor"));
  EXPECT_EQ(m->getProperty<unsigned int>("Track Alpha Disabled").get(), 100u);
  EXPECT_EQ(m->getProperty<unsigned int>("Track Border Pixels").get(), 0u);
  EXPECT_EQ(m->getProperty<value_range<float>>("Meter Range").get(), value_range<float>(-20.0f, 20.0f));
  EXPECT_EQ(m->getProperty<UI::SliderScaleType>("Meter Scale").get(), UI::ScaleLog);
  EXPECT_FLOAT_EQ(m->timeSmoothing, 0.0125f);
  EXPECT_FLOAT_EQ(m->smoothingRate, 60.0f);
  // No stream property has been set yet, so the meter must do without delegates.
  EXPECT_EQ(m->inputDelegate, nullptr);
  EXPECT_EQ(m->outputDelegate, nullptr);
}

TEST_F(FilterGraphThumbnailTest, LabelAndPresetButtonShowByKindAndParameter) {
  struct Case {
    bool hosted, withPreset, label, presetShown;
  };
  // The label depends on hosted alone. The preset button needs two things: a module that is not
  // hosted and a preset parameter.
  for (const Case& c : {Case{false, true, false, true}, Case{false, false, false, false}, Case{true, true, true, false},
                        Case{true, false, true, false}}) {
    FilterGraphThumbnail* t = make("Some Plug-in", c.hosted, c.withPreset);
    EXPECT_EQ(t->label->isVisible(), c.label) << c.hosted << c.withPreset;
    EXPECT_EQ(t->presetButton->isVisible(), c.presetShown) << c.hosted << c.withPreset;
    delete t;
  }
}

// Which picture each state draws, by element name and kind.
TEST_F(FilterGraphThumbnailTest, ThePictureFollowsElementSelectionBypassAndSoloMute) {
  Controller::BoolParamMemory muted(false);
  // The cast settles the type under which the entry is stored. A boost::any, which valueForKey()
  // returns, yields its value only as exactly that type, so a pointer stored as BoolParamMemory*
  // would not be found as a BoolParam*.
  published[String("Muted")] = static_cast<Controller::BoolParam*>(&muted);
  struct Case {
    const char* element;
    bool hosted;
    const char* stem;  // null: the blank plates
  };
  // The last two rows show the order of choice: a hosted element whose name has a picture of its
  // own gets that picture, and other hosted names fall back to the third-party one.
  const Case cases[] = {{"Dynamics", false, "dynamics_button"},
                        {"Equalizer", false, "equalizer_button"},
                        {"Post Equalizer", false, "post_equalizer_button"},
                        {"Stereo Imager", false, "imager_button"},
                        {"Vintage Tape", false, "vintage_tape_button"},
                        {"Dither", false, nullptr},
                        {"dynamics", false, nullptr},  // names compare case-sensitively
                        {"Add Module", false, nullptr},
                        {"Any Plug-in", true, "mod_third_party"},
                        {"Dynamics", true, "dynamics_button"}};
  for (const Case& c : cases) {
    FilterGraphThumbnail* t = make(c.element, c.hosted);
    t->setProperty<String>("Solo Mute Controller", "Chain.Muted");
    struct State {
      bool selected, bypassed, soloMuted;
      const char* ending;
      const char* blank;
    };
    // Bypass and solo mute lead to the same picture, so either one is enough. The blank plates
    // have no bypassed form and follow the selection alone.
    const State states[] = {{false, false, false, "_enabled.png", "inactive_blank_module.png"},
                            {true, false, false, "_enabled_selected.png", "active_blank_module.png"},
                            {true, true, false, "_bypassed_selected.png", "active_blank_module.png"},
                            {false, true, false, "_bypassed.png", "inactive_blank_module.png"},
                            {false, false, true, "_bypassed.png", "inactive_blank_module.png"},
                            {true, false, true, "_bypassed_selected.png", "active_blank_module.png"}};
    for (const State& s : states) {
      bypass.set(s.bypassed);
      muted.set(s.soloMuted);
      t->setSelected(s.selected);
      // A named element joins stem and ending, for example "dynamics_button" and "_bypassed.png";
      // a null stem takes the blank plate of the state instead.
      const std::string file = c.stem ? std::string(c.stem) + s.ending : std::string(s.blank);
      const std::shared_ptr<UI::DIBits> expected = picture(file);
      ASSERT_TRUE(expected) << file;
      chain_test::BitmapRecorder dc;
      t->draw(dc);
      ASSERT_FALSE(dc.drawn.empty());
      // The tile's own picture must be the first blit, under the children, which are drawn after
      // it.
      EXPECT_EQ(dc.drawn[0], expected.get()) << c.element << " " << file;
      EXPECT_EQ(dc.blits[0].at, UI::Point(0, 0));
      EXPECT_EQ(dc.blits[0].source, expected->getRect());
    }
    // These parameters outlive the tile, and a tile reads bypass when it is built, so they are put
    // back for the next element.
    bypass.set(false);
    muted.set(false);
    delete t;
  }
}

TEST_F(FilterGraphThumbnailTest, AMissingPictureDrawsNothingNotEvenTheChildren) {
  FilterGraphThumbnail* t = make("Equalizer");
  // The failed load leaves a null picture rather than the previous one. Drawing then stops before
  // the children, so the tile vanishes as a whole.
  t->setProperty<String>("Thumbnail Inactive Image", "UI/png/Signal Chain/no_such_picture.png");
  EXPECT_EQ(t->inactiveImage, nullptr) << "the failed load replaces the picture";
  chain_test::BitmapRecorder dc;
  t->draw(dc);
  EXPECT_TRUE(dc.drawn.empty() && dc.fills.empty() && dc.roundRects.empty());
  // Selecting switches to the active picture, which the failed load did not touch, so the same
  // tile draws again.
  t->setSelected(true);
  chain_test::BitmapRecorder selected;
  t->draw(selected);
  EXPECT_GT(selected.drawn.size(), 1u) << "the active picture and the children";
}

TEST_F(FilterGraphThumbnailTest, ASoloClickNamesTheStepAndInvokesTheCommandWithTheThumbnail) {
  FilterGraphThumbnail* t = make("Equalizer");
  // The prefix is put before the button's own text, which gives "Equalizer Solo: On".
  t->setProperty<String>("UndoPrefix", "Equalizer");
  std::vector<String> steps;
  t->getUndoStepSignal().connect([&](const String& s) { steps.push_back(s); });
  click(t->soloButton);
  EXPECT_TRUE(solo.get());
  click(t->soloButton);
  EXPECT_FALSE(solo.get());
  EXPECT_EQ(steps, (std::vector<String>{"Equalizer Solo: On", "Equalizer Solo: Off"}));
  // Guards the access to the first entry, and shows that switching solo off by a click invokes the
  // command as well as switching it on.
  ASSERT_EQ(soloInvocations.size(), 2u);
  // The command's data is the address of the thumbnail itself, not of the button, so that a
  // handler can tell which tile was soloed.
  EXPECT_EQ(soloInvocations[0], static_cast<void*>(t));

  // The lane switches solo off without a click: no step, no command.
  solo.set(true);
  // Drops the records of the two clicks, so that the empty lists below speak for the setter calls
  // alone.
  steps.clear();
  soloInvocations.clear();
  t->setSoloButtonOn(false);
  EXPECT_FALSE(solo.get());
  // The preset setter keeps the same rule: it writes the parameter but reports no undo step.
  t->setPresetButtonOn(true);
  EXPECT_TRUE(preset.get());
  EXPECT_TRUE(steps.empty());
  EXPECT_TRUE(soloInvocations.empty());
}

TEST_F(FilterGraphThumbnailTest, BypassClicksAndOutsideBypassChangesRepaintTheTile) {
  FilterGraphThumbnail* t = make("Dynamics");
  t->setProperty<String>("UndoPrefix", "DYN");
  std::vector<String> steps;
  t->getUndoStepSignal().connect([&](const String& s) { steps.push_back(s); });
  // Making and placing the tile left it dirty; without this paint the repaint check after the
  // click would hold whatever the click did.
  paintFrame();
  click(t->bypassButton);
  EXPECT_TRUE(bypass.get());
  EXPECT_TRUE(t->bypassed);
  EXPECT_FALSE(t->bypassButton->isLit());
  // The probe is the tile's centre, (147 / 2, 96 / 2) = (73, 48). The bypass button starts at y
  // 71, so its own area does not reach that point and the tile itself must have been invalidated.
  EXPECT_TRUE(repaintPending(t));
  EXPECT_EQ(steps, (std::vector<String>{"DYN Bypass: On"}));

  paintFrame();
  bypass.set(false);
  EXPECT_FALSE(t->bypassed) << "the flag follows the parameter";
  EXPECT_TRUE(repaintPending(t)) << "a change made elsewhere (page, undo) shows on the tile";
  paintFrame();
  // Sends the notification without a change of value. The tile must compare the value with its
  // flag, or each notification would cost a repaint.
  bypass.notifyValueChanged();
  EXPECT_FALSE(repaintPending(t)) << "an unchanged value does not repaint";

  // A thumbnail built on a bypassed module starts bypassed.
  bypass.set(true);
  // The parameter does not change after this tile is built, so the flag has to come from reading
  // its value in the constructor.
  FilterGraphThumbnail* second = make("Exciter");
  EXPECT_TRUE(second->bypassed);
}

TEST_F(FilterGraphThumbnailTest, RemoveCarriesTheIndexAndDoubleClicksCountAsPresses) {
  // Uses index 4 instead of the helper's default of 2, so that the signal is seen to carry the
  // tile's own index.
  FilterGraphThumbnail* t = make("Maximizer", false, true, 4);
  std::vector<unsigned int> removed;
  t->removeRequested.connect([&](unsigned int i) { removed.push_back(i); });
  click(t->removeButton);
  EXPECT_EQ(removed, (std::vector<unsigned int>{4u}));

  struct Case {
    UI::TavroOnOffButton* button;
    Controller::BoolParamMemory* param;
  };
  for (const Case& c : {Case{t->soloButton, &solo}, Case{t->bypassButton, &bypass}, Case{t->presetButton, &preset}}) {
    // The button's earlier state is read from its parameter, so the check holds whichever state
    // the previous steps left it in.
    const bool before = c.param->get();
    const UI::Rect r = c.button->getFrameRect();
    // Sends the double click with no ordinary press before it. The second press of a quick pair
    // arrives as this event, and a button that ignored it would miss every other fast click.
    EXPECT_TRUE(mouse(UI::MouseLeftDoubleClick, r.left + 3, r.top + 3)) << c.button->getName().StdString();
    mouse(UI::MouseLeftUp, r.left + 3, r.top + 3);
    EXPECT_NE(c.param->get(), before) << c.button->getName().StdString();
  }
}

TEST_F(FilterGraphThumbnailTest, SoloMuteFollowsEveryResolvedParameterAndIgnoresOtherTypes) {
  Controller::BoolParamMemory first(false), second(false);
  Controller::FloatParamMemory level(String("Level"), 0.0f, value_range<float>(0.0f, 1.0f));
  published[String("First")] = static_cast<Controller::BoolParam*>(&first);
  published[String("Second")] = static_cast<Controller::BoolParam*>(&second);
  published[String("Level")] = static_cast<Controller::FloatParam*>(&level);
  FilterGraphThumbnail* t = make("Equalizer");
  // A parameter of the wrong type and a key that does not exist come first: neither may connect
  // anything, nor keep the valid path after them from working.
  t->setProperty<String>("Solo Mute Controller", "Chain.Level");
  t->setProperty<String>("Solo Mute Controller", "Chain.Nothing");
  t->setProperty<String>("Solo Mute Controller", "Chain.First");
  paintFrame();
  first.set(true);
  EXPECT_TRUE(t->soloMuted);
  EXPECT_TRUE(repaintPending(t));
  EXPECT_TRUE(t->bypassButton->isLit()) << "solo-muted, the module itself still plays";
  // Setting the path again adds a connection and does not replace the one to first, so from here
  // on two parameters write the same flag.
  t->setProperty<String>("Solo Mute Controller", "Chain.Second");
  second.set(true);
  // Now second is false while first is still true. The flag ends up false, so it holds the last
  // value reported and is not the two parameters combined.
  second.set(false);
  EXPECT_FALSE(t->soloMuted) << "the latest report counts";
  // Since first is already true, it goes to false before it is set again, which makes the second
  // call a real change that gets reported.
  first.set(false);
  first.set(true);
  EXPECT_TRUE(t->soloMuted) << "the earlier parameter stays connected";
}

// A frame that answers one key of its own, as a plug-in's frame answers its
// controllers, before the canvas.
class KeyedFrame : public UI::Frame {
 public:
  // A 400 x 300 frame on the fixture's canvas. It borrows the parameter, which must outlive it.
  KeyedFrame(UI::Canvas* canvas, Controller::BoolParam* param)
      : UI::Frame(canvas, UI::Point(0, 0), UI::Rect(0, 399, 0, 299)), param_(param) {}
  // Its own key is answered first and other keys go to the base class, so the usual lookup keeps
  // working.
  boost::any valueForKey(const String& key) override {
    if (key == String("Frame Solo")) return boost::any(param_);
    return UI::Frame::valueForKey(key);
  }

 private:
  Controller::BoolParam* param_;
};

TEST_F(FilterGraphThumbnailTest, SoloMuteResolvesThroughTheThumbnailsFrame) {
  // Declared before the frame, so that it is destroyed after it and the borrowed pointer stays
  // valid throughout.
  Controller::BoolParamMemory muted(false);
  KeyedFrame own(canvas.get(), &muted);
  auto* ownRoot = new UI::Window(&own, nullptr, "Root");
  ownRoot->setBounds(0, 0, 400, 300);
  // Null for the solo, bypass and preset parameters is allowed: solo mute works without them.
  auto* t = new FilterGraphThumbnail(&own, ownRoot, "Equalizer", "Equalizer", nullptr, nullptr, nullptr, 0, false);
  t->setProperty<String>("Solo Mute Controller", "Frame Solo");
  muted.set(true);
  EXPECT_TRUE(t->soloMuted) << "a key only the frame knows";
  muted.set(false);
  EXPECT_FALSE(t->soloMuted);
  // The tile is a child of this window and is not deleted by itself. The tree has to go before
  // own, which leaves scope at the end of the test.
  delete ownRoot;
}

// The properties start at their defaults (the style sheet's, most derived
// class first), and those values act on nothing: only later changes do.
TEST_F(FilterGraphThumbnailTest, PropertyDefaultsComeFromTheSheetAndActOnlyWhenChanged) {
  struct Default {
    const char* property;
    const char* value;
  };
  const Default pictures[] = {
      {"Thumbnail Active Image", "UI/png/Signal Chain/active_blank_module.png"},
      {"Thumbnail Inactive Image", "UI/png/Signal Chain/inactive_blank_module.png"},
      {"Thumbnail Bypassed Active Image", "UI/png/Signal Chain/equalizer_icon_enabled.png"},
      {"Thumbnail Bypassed Image", "UI/png/Signal Chain/equalizer_icon_enabled.png"}};
  // "Dither" has no picture of its own, so the tile starts with the blank plates and the images
  // can be told apart from the property defaults.
  FilterGraphThumbnail* plain = make("Dither");
  for (const Default& d : pictures)
    EXPECT_EQ(plain->getProperty<String>(d.property).get(), String(d.value)) << d.property;
  EXPECT_TRUE(plain->getProperty<bool>("Show Child Elements").get());
  for (const char* keyPath : {"Solo Mute Controller", "Input Level Meter Stream", "Output Level Meter Stream"})
    EXPECT_EQ(plain->getProperty<String>(keyPath).get(), String()) << keyPath;
  // The property names the equalizer icon, yet the loaded picture is the blank plate: the two
  // agree only once the property has been set.
  EXPECT_EQ(plain->bypassedImage, picture("inactive_blank_module.png")) << "not the property's default";

  Util::StyleSheet& sheet = *canvas->getStyleSheet();
  // The base class and the derived class are given opposite values, so the result shows which
  // entry was used.
  sheet.setProperty("FilterGraphBox", "Show Child Elements", "Bool", boost::any(true));
  sheet.setProperty("FilterGraphThumbnail", "Show Child Elements", "Bool", boost::any(false));
  sheet.setProperty("FilterGraphThumbnail", "Thumbnail Bypassed Image", "Image",
                    boost::any(String("UI/png/Signal Chain/x_button_active.png")));
  FilterGraphThumbnail* styled = make("Dither");
  EXPECT_FALSE(styled->getProperty<bool>("Show Child Elements").get()) << "the most derived class wins";
  // The property reads false and the children are visible all the same, because showing and hiding
  // happen when the property is set, not when it receives its first value.
  EXPECT_TRUE(styled->removeButton->isVisible() && styled->levelMeter->isVisible())
      << "a value present at construction acts on nothing";
  EXPECT_EQ(styled->bypassedImage, picture("inactive_blank_module.png"));
  // This is the same text that the sheet carries. What loads the picture is setting the property
  // after construction, not a text that differs.
  styled->setProperty<String>("Thumbnail Bypassed Image", "UI/png/Signal Chain/x_button_active.png");
  EXPECT_EQ(styled->bypassedImage, picture("x_button_active.png")) << "a later change loads";
}

TEST_F(FilterGraphThumbnailTest, MeterStreamsTakeOnlyLevelDelegates) {
  Stream input("Equalizer Input Level"), output("Equalizer Output Level");
  Controller::FloatParamMemory level(String("Level"), 0.0f, value_range<float>(0.0f, 1.0f));
  using Delegate = UI::Meter::LevelDifferenceView::LevelDelegate;
  // Stored as the meter's delegate type for the same reason as the parameters: the lookup matches
  // the stored type exactly, not a derived one.
  published[String("In")] = static_cast<Delegate*>(input.get());
  published[String("Out")] = static_cast<Delegate*>(output.get());
  published[String("Level")] = static_cast<Controller::FloatParam*>(&level);
  FilterGraphThumbnail* t = make("Equalizer");
  // The first path finds a float parameter and the second finds nothing. Both must leave the meter
  // without a delegate instead of passing on a pointer of another type.
  t->setProperty<String>("Input Level Meter Stream", "Chain.Level");
  t->setProperty<String>("Output Level Meter Stream", "Chain.Missing");
  EXPECT_EQ(t->levelMeter->inputDelegate, nullptr);
  EXPECT_EQ(t->levelMeter->outputDelegate, nullptr);
  t->setProperty<String>("Input Level Meter Stream", "Chain.In");
  t->setProperty<String>("Output Level Meter Stream", "Chain.Out");
  EXPECT_EQ(t->levelMeter->inputDelegate, input.get());
  EXPECT_EQ(t->levelMeter->outputDelegate, output.get());
  // The streams are locals of this test, so the tile goes first and its meter never holds a
  // delegate that has been destroyed.
  delete t;
}

TEST_F(FilterGraphThumbnailTest, ShowChildElementsTogglesTheFiveChildrenNotTheLabel) {
  FilterGraphThumbnail* addTile =
      new FilterGraphThumbnail(frame, root, "Add Module", "Add Module", nullptr, nullptr, nullptr, 6, false);
  addTile->setProperty<bool>("Show Child Elements", false);
  // Walks the tile's real children instead of a fixed list, so a child added later must be hidden
  // as well, or this fails. The label alone may stay visible.
  for (UI::Window* w : addTile->getChildren())
    EXPECT_FALSE(w->isVisible() && w != addTile->label) << w->getName().StdString();
  EXPECT_EQ(addTile->activeImage, picture("active_blank_module.png"));
  EXPECT_EQ(addTile->inactiveImage, picture("inactive_blank_module.png"));
  // This tile has no bypass parameter; a null one counts as not bypassed.
  EXPECT_FALSE(addTile->bypassed);

  FilterGraphThumbnail* hosted = make("Hosted", true);
  ASSERT_FALSE(hosted->presetButton->isVisible());
  hosted->setProperty<bool>("Show Child Elements", false);
  // Showing the children does not bring back their earlier state: the preset button, hidden on a
  // hosted tile until now, becomes visible with the rest.
  hosted->setProperty<bool>("Show Child Elements", true);
  for (UI::Window* w : {static_cast<UI::Window*>(hosted->removeButton), static_cast<UI::Window*>(hosted->soloButton),
                        static_cast<UI::Window*>(hosted->bypassButton), static_cast<UI::Window*>(hosted->levelMeter),
                        static_cast<UI::Window*>(hosted->presetButton)})
    EXPECT_TRUE(w->isVisible()) << w->getName().StdString();
  EXPECT_TRUE(hosted->label->isVisible());
}

TEST_F(FilterGraphThumbnailTest, SelectionDrivesTheMeterLookAndTheLabelColour) {
  FilterGraphThumbnail* t = make("Hosted", true);
  const unsigned text = t->getPaletteColor("FiltergraphThumbnailTextColor").get();
  const unsigned disabled = t->getPaletteColor("DisabledButtonColor").get();
  // If the palette gave both the same colour, the label checks below would pass without proving
  // anything.
  ASSERT_NE(text, disabled);
  struct Case {
    bool selected, bypassed;
    const char* track;
    unsigned color;
  };
  // The two inputs act apart: selection picks the meter's track and enables the meter, while
  // bypass picks the label's colour. The last row sets both to show that neither overrides the
  // other.
  for (const Case& c : {Case{true, false, "SignalChainGainMeterTrackSelectedColor", text},
                        Case{false, true, "SignalChainGainMeterTrackUnselectedColor", disabled},
                        Case{true, true, "SignalChainGainMeterTrackSelectedColor", disabled}}) {
    bypass.set(c.bypassed);
    t->setSelected(c.selected);
    EXPECT_EQ(t->selected, c.selected);
    EXPECT_EQ(t->levelMeter->areMetersEnabled(), c.selected);
    EXPECT_EQ(t->levelMeter->getProperty<String>("Track Palette ID").get(), String(c.track));
    EXPECT_EQ(t->label->getProperty<unsigned int>("Color").get(), c.color) << c.selected << c.bypassed;
  }
}

// A hosted plug-in's name dims while its module is bypassed, whether the
// tile's button, the module page or an undo changed the bypass, and from the
// start for a module built bypassed.
TEST_F(FilterGraphThumbnailTest, AHostedPluginsNameDimsWithEveryBypassChange) {
  FilterGraphThumbnail* t = make("Hosted", true);
  const unsigned text = t->getPaletteColor("FiltergraphThumbnailTextColor").get();
  const unsigned disabled = t->getPaletteColor("DisabledButtonColor").get();
  // Takes the tile as an argument, because it is also used for the second tile built at the end.
  auto color = [&](FilterGraphThumbnail* w) { return w->label->getProperty<unsigned int>("Color").get(); };
  EXPECT_EQ(color(t), text);
  click(t->bypassButton);
  ASSERT_TRUE(bypass.get());
  EXPECT_EQ(color(t), disabled) << "after a click on the tile";
  bypass.set(false);
  EXPECT_EQ(color(t), text) << "after a change made elsewhere";
  bypass.set(true);
  EXPECT_EQ(color(t), disabled);
  // The parameter is still true from the step before, and this tile gets no change notice, so the
  // constructor must choose the dimmed colour itself.
  FilterGraphThumbnail* built = make("Other Hosted", true);
  EXPECT_EQ(color(built), disabled) << "built on a bypassed module";
}

TEST_F(FilterGraphThumbnailTest, AHostedPluginsLongNameIsShortenedAndCentredAboveTheBottom) {
  useTestFonts();
  // Font 5 is the one the label uses. It has to exist before the tile is made, because the name is
  // already measured and cut at construction.
  canvas->createFont(5, widget_test::testFont("DejaVuSans.ttf", 11.0f));
  const String name("A Remarkably Long Hosted Plug-in Name Indeed");
  FilterGraphThumbnail* t = make(name, true);
  EXPECT_EQ(t->label->getFont().get(), 5u);
  const String shown = t->getLabelText();
  EXPECT_NE(shown, name);
  EXPECT_TRUE(shown.EndsWith(String("\xE2\x80\xA6"))) << shown.StdString();
  // On the 148 pixel wide tile from make() the text, ellipsis included, may take up at most 104
  // pixels.
  EXPECT_LE(t->label->measureTextWidth(shown), 104);
  EXPECT_EQ(t->getToolTipText(), name) << "the tooltip keeps the whole name";
  EXPECT_EQ(t->label->getProperty<unsigned int>("Color").get(),
            t->getPaletteColor("FiltergraphThumbnailTextColor").get());

  // Two pixels wider than before, so that the label is laid out again. The text read earlier is
  // still expected, as the sizes below are measured from it.
  t->setBounds(0, 0, 150, 97);
  const int width = UI::Text::measureText(frame, shown, t->label->getFont()).width;
  EXPECT_EQ(t->label->getSize(), UI::Size(width, 19));
  // The name is centred 2 pixels right of the tile's middle, 150 / 2 + 2 = 77. A name 100 wide
  // would start at 27.
  EXPECT_EQ(t->label->getRect().left, 77 - width / 2);
  // The tile's bottom row is 96, so the label ends at row 77 and, being 19 high, starts at row 59.
  EXPECT_EQ(t->label->getRect().bottom, 96 - 19) << "18 rows between the label and the bottom row";

  // A module tile leaves its (hidden) label alone.
  FilterGraphThumbnail* module = make("Equalizer");
  const UI::Rect before = module->label->getRect();
  // Both the position and the width change, yet the label keeps its rectangle: only a hosted tile
  // lays its name out.
  module->setBounds(0, 100, 150, 97);
  EXPECT_EQ(module->label->getRect(), before);
}

// On the lane's narrow tiles the name stays right of the buttons and inside
// the tile, cut with an ellipsis to the room there; a wide tile shows more
// of it again.
TEST_F(FilterGraphThumbnailTest, AHostedPluginsNameStaysClearOfTheButtonsOnANarrowTile) {
  useTestFonts();
  canvas->createFont(5, widget_test::testFont("DejaVuSans.ttf", 11.0f));
  const String name("Soft Compressor");
  FilterGraphThumbnail* t = make(name, true);
  struct Case {
    int width;
    bool cut;
  };
  // The wide tile comes last on purpose. The name has been cut twice by then, so it can be whole
  // again only if the tile keeps the full text and shortens from that.
  for (const Case& c : {Case{80, true}, Case{60, true}, Case{150, false}}) {
    SCOPED_TRACE(c.width);
    t->setBounds(0, 0, c.width, 95);
    const String shown = t->getLabelText();
    const UI::Rect r = t->label->getRect();
    // Together the two limits give the room for the name: columns 23 to 77, or 55 pixels, at width
    // 80, and columns 23 to 57, or 35 pixels, at width 60.
    EXPECT_GE(r.left, 23) << "over the buttons";
    EXPECT_LE(r.right, c.width - 3) << "past the tile's edge";
    // The label is as wide as the text it shows, so cutting the name must also shrink the label.
    EXPECT_EQ(t->label->getWidth(), UI::Text::measureText(frame, shown, t->label->getFont()).width);
    EXPECT_EQ(shown.EndsWith(String("\xE2\x80\xA6")), c.cut) << shown.StdString();
    if (!c.cut) {
      EXPECT_EQ(shown, name);
    }
  }
  EXPECT_EQ(t->getToolTipText(), name);
}

TEST_F(FilterGraphThumbnailTest, ParameterChangesAfterTheThumbnailIsGoneReachNothing) {
  Controller::BoolParamMemory muted(false);
  published[String("Muted")] = static_cast<Controller::BoolParam*>(&muted);
  FilterGraphThumbnail* t = make("Equalizer");
  t->setProperty<String>("Solo Mute Controller", "Chain.Muted");
  // Both parameters outlive the tile, so its destruction has to break the connections. A handler
  // left behind would run on freed memory in the two calls below.
  delete t;
  bypass.set(true);
  muted.set(true);
  SUCCEED() << "no use of the destroyed thumbnail (the sanitizer watches)";
}

// At the lane's tile size, 80 x 95: the picture fills the tile and the gain
// meter stands against its right edge.
TEST_F(FilterGraphThumbnailTest, SelectedDynamicsTileGolden) {
  FilterGraphThumbnail* t = make("Dynamics");
  // Resized before rendering, since make() gives 148 x 97. The name label is hidden on a module
  // that is not hosted, so the picture does not depend on a font for it.
  t->setBounds(0, 0, 80, 95);
  t->setSelected(true);
  EXPECT_TRUE(matchesGolden(render(t), "filter_graph_thumbnail_dynamics_selected"));
}

}  // namespace
