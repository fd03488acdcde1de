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
  // Runs a step once the tasks that the steps before it started have
  // finished, from the main loop (the window paints meanwhile); steps run in
  // the order given. Unset: each step runs at once.
  std::function<void(std::function<void()>)> afterTasks;
};

// Acts on the arguments (the program's path first); nothing without a
// project or a main window. The files start opening before it returns; what
// depends on them (the preset, playing, saving) follows through afterTasks.
void HandleCommandLine(const std::vector<String>& arguments, const CommandLineServices& services);

}  // namespace TavroApp
