#pragma once

// The stage the session views stand on: a canvas with one frame and a root
// window, and the controllers the main window makes for them over an engine
// front and a project. Used by the tests' fixture and the benchmarks.
#include <memory>

#include "TsBase/Util/ConfigFile.h"
#include "app/controllers/SessionClipsController.h"
#include "app/controllers/TransportController.h"
#include "controller/ParamConfigFile.h"
#include "ui/cocoa/NativeView.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/Window.h"

namespace session_test {

struct SessionStage {
  struct Options {
    const char* canvasName;
    int width;
    int height;
    // The preferences domain holding "PlayheadFollowsPlayback", and its default.
    const char* domain;
    bool follows;
  };

  void buildStage(const Options& options, AudioEngine::AudioEngine* engine, TavroApp::TavroProject* project) {
    canvas.reset(new UI::Canvas(options.canvasName, 1, 1, "", "UI/Layout"));
    canvas->setKeyWindowTracking(false);
    frame = new UI::Frame(canvas.get(), UI::Point(0, 0), UI::Rect(0, options.width - 1, 0, options.height - 1));
    frame->attachNativeView(&view, nullptr);
    root = new UI::Window(frame, nullptr, "Root");
    root->setBounds(0, 0, options.width, options.height);
    preferences.reset(new Util::ConfigFile(String(options.domain)));
    follow.reset(
        new Controller::BoolParamConfigFile(false, preferences.get(), String("PlayheadFollowsPlayback"), options.follows));
    clips.reset(new UIControllers::SessionClipsController(engine, project));
    transport.reset(new UIControllers::TransportController(engine, clips.get(), follow.get()));
  }

  // The views under the root go first, then the controllers they use.
  void tearDownStage() {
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
  }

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
