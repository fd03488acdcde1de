/*
 * Writes small layout documents to a temporary file, loads them into a test canvas and checks that
 * the two multiband views come out created, bound and in the right state. The fixture registers
 * the view types and publishes three in-memory parameters under short keys, which the layouts then
 * name in their KeyPath properties. A parameter change can so be followed into a view and on into
 * a second parameter. Types and keys must be registered before a load, and the windows must go
 * before the keys and parameters they are bound to.
 */
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <boost/any.hpp>

#include "controller/ParamMemory.h"
#include "ui/core/Canvas.h"
#include "ui/core/LayoutFile.h"
#include "ui/core/WindowFactory.h"
#include "ui/panels/multiband/BandEnableView.h"
#include "ui/panels/multiband/ProcessingModeView.h"
#include "ui/widgets/Bitmap.h"
#include "ui/widgets/product/TavroOnOffButton.h"
#include "ui/widgets/saffron/SaffronProperRadioButton.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

class MultibandLayoutTypes : public widget_test::WidgetFixture {
 protected:
  MultibandLayoutTypes() {
    // What the main window's set-up does for its canvas.
    UI::registerSimpleWindowTypes(*canvas->getWindowFactory());
    // boost::any gives its content back only under the exact type it was stored with, so the
    // pointer is cast to the interface type first. Stored as EnumParamMemory*, it would not match
    // a lookup for EnumParam*.
    canvas->registerKeyValueObject(String("mode"), boost::any(static_cast<Controller::EnumParam*>(&mode)));
    canvas->registerKeyValueObject(String("channel"), boost::any(static_cast<Controller::EnumParam*>(&channel)));
    canvas->registerKeyValueObject(String("enabled"), boost::any(static_cast<Controller::BoolParam*>(&enabled)));
  }
  // The windows go first, while the keys are still registered and the parameters, members of this
  // class, are still alive. Clearing root leaves no dangling pointer for the base class.
  ~MultibandLayoutTypes() override {
    delete root;
    root = nullptr;
    for (const char* key : {"mode", "channel", "enabled"}) canvas->unregisterKeyValueObject(String(key));
  }

  // Wraps the body in the document's root element, loads it into root and returns the loader's
  // verdict. The file is removed whether the load worked or not.
  bool load(const std::string& body) {
    // One file per process: ctest runs the cases side by side.
    const std::string path = ::testing::TempDir() + "multiband-types-" + std::to_string(::getpid()) + ".layout";
    // The stream is a temporary that ends with this statement, which flushes and closes the file
    // before the loader opens it.
    std::ofstream(path) << "<?xml version=\"1.0\" standalone=\"yes\" ?>\n<TsCanvasLayout-1>" << body
                        << "</TsCanvasLayout-1>\n";
    const bool ok = UI::LayoutFile::loadLayoutFileAndNotify(String(path.c_str()), frame, root);
    std::remove(path.c_str());
    return ok;
  }

  // The strings go into the XML unescaped, so they must hold no quotes, ampersands or angle
  // brackets.
  static std::string property(const char* name, const char* type, const char* value) {
    return std::string("<Property Name=\"") + name + "\" Type=\"" + type + "\" Value=\"" + value + "\"/>";
  }

  Controller::EnumParamMemory mode{1u, value_range<unsigned int>(0u, 2u)};
  Controller::EnumParamMemory channel{1u, value_range<unsigned int>(0u, 1u)};
  Controller::BoolParamMemory enabled{true};
};

TEST_F(MultibandLayoutTypes, ALayoutMakesAndBindsBothViewsByTypeName) {
  // The view's own selection is bound to "channel" and the radios to "mode", so a write by the
  // view can be told apart from the mode it follows.
  std::string modes = property("Selected Mode Controller", "KeyPath", "channel");
  const char* const radios[] = {"Stereo Mode Selection", "Mid/Side Mode Selection", "Left/Right Mode Selection"};
  for (int m = 0; m < 3; ++m) {
    modes += std::string("<Child Name=\"") + radios[m] + "\">" + property("Controller Key Path", "KeyPath", "mode") +
             property("ButtonNumber", "UInt", std::to_string(m).c_str()) + "</Child>";
  }
  // NewChild carries a type name and has the window made by the factory. Child only addresses a
  // window that exists already, here the radios the view brings along.
  ASSERT_TRUE(load("<NewChild Name=\"Processing Mode View\" Type=\"Processing Mode View\">" + modes +
                   "</NewChild><NewChild Name=\"Band Enable View\" Type=\"Band Enable View\">" +
                   property("Num Bands", "UInt", "3") + property("Band 2 Enable Controller", "KeyPath", "enabled") +
                   // Of another kind: left unbound, the load goes on.
                   property("Active Band Controller", "KeyPath", "channel") + "</NewChild>"));

  auto* modeView = dynamic_cast<UI::ProcessingModeView*>(root->findChild("Processing Mode View"));
  ASSERT_NE(modeView, nullptr);
  EXPECT_EQ(modeView->getSelectedMode(), 1u);
  EXPECT_EQ(modeView->getSelectedModeParam(), &channel);
  EXPECT_EQ(modeView->getUnresolvedBindingCount(), 0u);
  EXPECT_EQ(channel.get(), 1u) << "bound while Mid/Side is selected, the channel stays";
  EXPECT_TRUE(modeView->getModes()[1].auxControl->isSelected());
  // Only the parameter is touched here: the radios follow it, the view takes mode 0 and writes it
  // to channel, which goes from 1 to 0.
  mode.set(0u);
  EXPECT_EQ(channel.get(), 0u);
  EXPECT_TRUE(modeView->getModes()[0].icon->isVisible());

  auto* bands = dynamic_cast<UI::BandEnableView*>(root->findChild("Band Enable View"));
  ASSERT_NE(bands, nullptr);
  EXPECT_EQ(bands->getWidth(), 315);
  EXPECT_TRUE(bands->isBandEnabled(2));
  EXPECT_EQ(bands->getActiveBandParam(), nullptr);
  EXPECT_EQ(bands->getUnresolvedBindingCount(), 1u);
}

// The mode radios are made with button number 0. A layout stores a radio's
// key path and number together, then binds it (the key path is declared
// first) while it still carries 0, and numbers it after that without a
// parameter change. The view must still end in the module's mode and
// announce no other.
TEST_F(MultibandLayoutTypes, ALoadedLayoutLeavesTheViewInTheModulesMode) {
  const char* const radios[] = {"Stereo Mode Selection", "Mid/Side Mode Selection", "Left/Right Mode Selection"};
  for (unsigned int m = 0; m < 3; ++m) {
    SCOPED_TRACE(m);
    mode.set(m);
    // The view is made by hand and filled through a Child element, so that the listener is
    // connected before the layout is loaded and hears what the load announces.
    auto* view = new UI::ProcessingModeView(frame, root, "Test Processing Mode View");
    std::vector<unsigned int> chosen;
    view->modeChanged.connect([&chosen](unsigned int mc) { chosen.push_back(mc); });
    std::string children;
    // The number stands before the key path here and after it in the test above, so the result may
    // not hang on the order in the document.
    for (unsigned int r = 0; r < 3; ++r) {
      children += std::string("<Child Name=\"") + radios[r] + "\">" +
                  property("ButtonNumber", "UInt", std::to_string(r).c_str()) +
                  property("Controller Key Path", "KeyPath", "mode") + "</Child>";
    }
    ASSERT_TRUE(load("<Child Name=\"Test Processing Mode View\">" + children + "</Child>"));
    EXPECT_EQ(view->getSelectedMode(), m);
    for (unsigned int i = 0; i < 3; ++i) {
      EXPECT_EQ(view->getModes()[i].icon->isVisible(), i == m) << "icon " << i;
      // Mode 0 shows no power buttons at all; modes 1 and 2 show their own.
      EXPECT_EQ(view->getModes()[i].mainPower->isVisible(), i == m && m != 0) << "buttons " << i;
    }
    EXPECT_FALSE(chosen.empty());
    // The number of announcements is left open, only their value is fixed: for m = 2, {2, 2}
    // passes and {0, 2} fails.
    EXPECT_EQ(chosen, std::vector<unsigned int>(chosen.size(), m)) << "no other mode is announced";
    // Deleted in each round so that the next load finds only the new view under this name, and
    // before chosen, which the slot holds by reference, goes out of scope.
    delete view;
  }
}

TEST_F(MultibandLayoutTypes, TheCanvasFactoryMakesBothByName) {
  UI::WindowFactory* factory = canvas->getWindowFactory();
  ASSERT_TRUE(factory->isRegistered("Processing Mode View"));
  ASSERT_TRUE(factory->isRegistered("Band Enable View"));
  // The instance name differs from the type name, so getTypeName below cannot pass by returning
  // the window's own name.
  UI::Window* made = factory->create("Band Enable View", frame, root, "Strip");
  EXPECT_NE(dynamic_cast<UI::BandEnableView*>(made), nullptr);
  EXPECT_EQ(factory->getTypeName(made).get(), String("Band Enable View"));
}

}  // namespace
