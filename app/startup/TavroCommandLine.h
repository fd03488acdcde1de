#pragma once

// The application's command line: the files to open, a preset to apply, and
// what to play, save or dump once they are open.
#include <functional>
#include <vector>

#include "TsBase/Util/String.h"

namespace Analytics {
class AnalyticsManager;
}
namespace AudioEngine {
class AudioEngine;
}
namespace TavroApp {
class TavroDSP;
class TavroProject;
}  // namespace TavroApp
namespace UI {
class MainWindow;
}

namespace TavroApp {

// What the command line acts on: the launched application's services.
struct CommandLineServices {
  String productName;
  TavroProject* project = nullptr;
  UI::MainWindow* mainWindow = nullptr;
  AudioEngine::AudioEngine* engine = nullptr;
  Analytics::AnalyticsManager* analytics = nullptr;
  TavroDSP* dsp = nullptr;
  // Returns once the tasks that the opened files started have finished.
  std::function<void()> waitForTasks;
};

// Acts on the arguments (the program's path first); nothing without a
// project or a main window.
void HandleCommandLine(const std::vector<String>& arguments, const CommandLineServices& services);

}  // namespace TavroApp
