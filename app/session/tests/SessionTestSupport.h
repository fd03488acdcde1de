#pragma once

// The project fixture over the real engine front on the null device, with a
// canvas and a frame for the session view's windows and the controllers the
// main window would make.
#include <memory>
#include <string>

#include "app/project/tests/ProjectTestSupport.h"
#include "app/session/tests/SessionStage.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace session_test {

class SessionFixture : public project_test::Fixture, protected SessionStage {
 protected:
  // The root window; the project fixture's folder keeps its own name there.
  using SessionStage::root;

  void SetUp() override {
    project_test::Fixture::SetUp();
    if (HasFatalFailure()) return;
    buildStage({"Session Test", 800, 300, "com.Tessaly.SessionTest", true}, engine.get(), project.get());
  }

  void TearDown() override {
    tearDownStage();
    project_test::Fixture::TearDown();
  }

  // A track of `seconds` at 44.1 kHz in the sources folder.
  Util::FilePath longSource(const std::string& name, double seconds) {
    const std::string path = sources + "/" + name;
    project_test::writeWav(path, 2, 44100, static_cast<int>(seconds * 44100.0));
    return Util::FilePath(String(path.c_str()));
  }

  bool invoke(const char* command) { return canvas->getCommandManager()->invokeCommand(String(command), nullptr); }
};

}  // namespace session_test
