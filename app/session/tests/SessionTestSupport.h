#pragma once

// The project fixture over the real engine front on the null device, with a
// canvas and a frame for the session view's windows and the controllers the
// main window would make.
#include <memory>
#include <string>

#include "TsBase/Util/ConfigFile.h"
#include "app/controllers/SessionClipsController.h"
#include "app/controllers/TransportController.h"
#include "app/project/tests/ProjectTestSupport.h"
#include "controller/ParamConfigFile.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace session_test {

class SessionFixture : public project_test::Fixture {
 protected:
  void SetUp() override {
    project_test::Fixture::SetUp();
    if (HasFatalFailure()) return;
    canvas.reset(new UI::Canvas("Session Test", 1, 1, "", "UI/Layout"));
    canvas->setKeyWindowTracking(false);
    frame = new UI::Frame(canvas.get(), UI::Point(0, 0), UI::Rect(0, 799, 0, 299));
    frame->attachNativeView(&view, nullptr);
    root = new UI::Window(frame, nullptr, "Root");
    root->setBounds(0, 0, 800, 300);
    preferences.reset(new Util::ConfigFile(String("com.Tessaly.SessionTest")));
    follow.reset(new Controller::BoolParamConfigFile(false, preferences.get(), String("PlayheadFollowsPlayback"), true));
    clips.reset(new UIControllers::SessionClipsController(engine.get(), project.get()));
    transport.reset(new UIControllers::TransportController(engine.get(), clips.get(), follow.get()));
  }

  void TearDown() override {
    delete root;
    root = nullptr;
    transport.reset();
    clips.reset();
    follow.reset();
    if (frame) {
      frame->attachNativeView(nullptr, nullptr);
      delete frame;
      frame = nullptr;
    }
    canvas.reset();
    project_test::Fixture::TearDown();
  }

  // A track of `seconds` at 44.1 kHz in the sources folder.
  Util::FilePath longSource(const std::string& name, double seconds) {
    const std::string path = sources + "/" + name;
    project_test::writeWav(path, 2, 44100, static_cast<int>(seconds * 44100.0));
    return Util::FilePath(String(path.c_str()));
  }

  bool invoke(const char* command) { return canvas->getCommandManager()->invokeCommand(String(command), nullptr); }

  std::unique_ptr<UI::Canvas> canvas;
  UI::Frame* frame = nullptr;
  UI::Window* root = nullptr;
  UI::Native::NativeView view{nullptr};
  std::unique_ptr<Util::ConfigFile> preferences;
  std::unique_ptr<Controller::BoolParamConfigFile> follow;
  std::unique_ptr<UIControllers::SessionClipsController> clips;
  std::unique_ptr<UIControllers::TransportController> transport;
};

}  // namespace session_test
