/*
 * Sets up the surroundings that the option tests run in: private preferences, a plug-in instance,
 * a canvas and a frame to build windows on. Fixtures derive from Rig, create their windows on
 * frame and must delete them before the rig's destructor or remake() takes the frame away.
 * makeCanvas() and dropCanvas() are a pair, and the instance must outlive whatever lies between
 * them. The look-up helpers find windows and parameters by name and record a test failure when
 * there is none.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PluginCore/tests/PluginTestSupport.h"
#include "TsBase/Util/ConfigFile.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/DSPSet.h"
#include "Varnel/plugin/src/VarnelPlugin/Entry/tests/MeteringTestSupport.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/VarnelPalette.h"
#include "controller/Param.h"
#include "dsp/element/ElementDispatcher.h"
#include "ui/core/Canvas.h"
#include "ui/core/LayoutFile.h"
#include "ui/panels/plugin-frame/DSPFrame.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace OptionsRig {

// A metering instance and a plug-in frame of its own on a headless canvas
// in the metering look, as the options tool window has.
class Rig : public ::testing::Test {
 protected:
  Rig() {
    // Comes first, so that the instance is created with the private preferences already in place.
    PluginTest::UsePrivatePreferences();
    instance.reset(new MeteringTest::Instance());
    makeCanvas();
    // Each test starts with no stored page; one left by an earlier test would change which tab
    // opens.
    prefs().RemoveKey(String("LastOptionTab"));
  }
  ~Rig() override {
    // The sink from collectLayoutReports() captures this rig, so it is replaced before the rig
    // goes away.
    UI::LayoutFile::setDiagnosticSink(UI::LayoutFile::DiagnosticSink());
    dropCanvas();
    instance.reset();
  }
  // A new instance of the host-format kind, on a new canvas; the caller
  // deletes its windows first.
  void remake(uint32_t hostFormat) {
    // The frame was built with the old instance's plugin pointer, so it goes before that instance
    // does.
    dropCanvas();
    instance.reset(new MeteringTest::Instance(1, 48000.0f, hostFormat));
    makeCanvas();
  }
  void makeCanvas() {
    canvas.reset(new UI::Canvas("Options", 1, 1, "", "UI/Layout"));
    canvas->setKeyWindowTracking(false);
    canvas->setPalette(new UI::VarnelPalette());
    widget_test::createTestFonts(*canvas);
    // Needs the instance, whose plugin is passed in here.
    frame = new UI::DSPFrame(canvas.get(), UI::Point(0, 0), plugin(), String("Option DSPFrame"),
                             UI::Rect(0, 579, 0, 319), nullptr);
    frame->attachNativeView(&view, nullptr);
  }
  void dropCanvas() {
    // Undoes makeCanvas() in reverse: view, frame, canvas. It needs a live frame, so it must not
    // run twice without makeCanvas() in between.
    frame->attachNativeView(nullptr, nullptr);
    delete frame;
    frame = nullptr;
    canvas.reset();
  }

  // The window of that name at or below w, as T.
  template <typename T = UI::Window>
  static T* findBelow(UI::Window* w, const char* name) {
    UI::Window* found = findIn(w, String(name));
    EXPECT_NE(found, nullptr) << name;
    // Null when the name is missing, and also when the window exists but is not a T.
    return dynamic_cast<T*>(found);
  }
  static UI::Window* findIn(UI::Window* w, const String& name) {
    // Depth first, starting with w itself. If a name occurs twice, the first in child order wins.
    if (w->getName() == name) return w;
    for (UI::Window* c : w->getChildren())
      if (UI::Window* found = findIn(c, name)) return found;
    return nullptr;
  }

  // Asked from the instance each time, because remake() replaces it. Parameters fetched before a
  // remake() must not be used after it.
  Plugin* plugin() { return &instance->plugin(); }
  Util::ConfigFile& prefs() { return plugin()->GetPreferences(); }
  DSP::ElementDispatcher& element(const char* name) {
    DSP::ElementDispatcher* e = plugin()->GetDSPSet().GetElement(String(name));
    EXPECT_NE(e, nullptr) << name;
    return *e;
  }
  Controller::EnumParam& enumParam(const char* element_, const char* name) {
    Controller::EnumParam* p = element(element_).GetEnumController(String(name));
    EXPECT_NE(p, nullptr) << name;
    return *p;
  }
  Controller::BoolParam& boolParam(const char* element_, const char* name) {
    Controller::BoolParam* p = element(element_).GetBoolController(String(name));
    EXPECT_NE(p, nullptr) << name;
    return *p;
  }
  // Layout reports from here on.
  void collectLayoutReports() {
    UI::LayoutFile::setDiagnosticSink([this](const String& t) { layoutReports.push_back(t.StdString()); });
  }

  std::unique_ptr<MeteringTest::Instance> instance;
  std::unique_ptr<UI::Canvas> canvas;
  UI::Native::NativeView view{nullptr};
  UI::DSPFrame* frame = nullptr;
  std::vector<std::string> layoutReports;
};

}  // namespace OptionsRig
