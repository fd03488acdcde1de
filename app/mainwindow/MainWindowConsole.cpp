// The main window as the developer console's delegate: the version text,
// the bug-report fields, the hidden console entry and the "savedspstate"
// dump.
#include "TsBase/Util/SystemInfo.h"
#include "app-frame/CommandManager.h"
#include "app/dialogs/UserMessage.h"
#include "app/engine/AudioEngine.h"
#include "app/engine/TavroDSP.h"
#include "app/mainwindow/ApplicationVersion.h"
#include "app/mainwindow/DSPStateDump.h"
#include "app/mainwindow/MainWindow.h"
#include "app/project/TavroProject.h"
#include "dsp/chain/AutoDSPSet.h"
#include "ui/cocoa/InlineEditor.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/widgets/Text.h"

namespace UI {

namespace {

const char* const kProductDisplayName = "Tavro Advanced";
constexpr unsigned kReferenceNumber = 10000;

// Mouse event flags of the console gesture.
constexpr unsigned kShiftFlag = 0x10;
// The modifiers argument carries Shift and this flag, which is Ctrl in the gesture. Alt has no
// flag here and is asked of the platform when the click is handled.
constexpr unsigned kCommandFlag = 0x20;
// The corner square that takes the gesture.
constexpr int kConsoleCorner = 200;

}  // namespace

Frame* MainWindow::getFrame() { return Window::getFrame(); }

// The preferences passed to the constructor; the window does not own them.
Util::ConfigFile* MainWindow::getConfigFile() { return m_pPreferences; }

// Compares the whole line, so the command takes no arguments. The result is dropped because
// saveDSPState itself shows the message when a file fails.
void MainWindow::handleConsoleCommand(const String& line) {
  if (line == String("savedspstate")) saveDSPState();
}

void MainWindow::showPaletteEditor() {
  Frame* frame = Window::getFrame();
  // Does nothing while the window has no frame or the frame has no canvas.
  if (Canvas* canvas = frame ? frame->getCanvas() : nullptr) canvas->openPaletteEditor(this);
}

// The delegate interface requires this; the folder is ignored.
void MainWindow::setResourceDirectory(const checked_value<Util::FolderPath>&) {}

String MainWindow::getVersionString() {
  String text = String("%1 %2b%3\n").Arg(String(kProductDisplayName)).Arg(String(kVersionText)).Arg(kBuildNumber);
  // The line is written even without a version text, as an empty one, so the OS version stays on
  // the third line.
  text += String("%1\n").Arg(m_pVersionText ? m_pVersionText->getText() : String());
  text += String("%1\n").Arg(Util::GetOSVersionString());
  return text;
}

// Hands out a plain pointer that keeps no hold on the set, so callers should ask again after a
// rebuild instead of storing it.
DSP::DSPSetBase* MainWindow::getDSPSet() { return m_pDSP ? m_pDSP->getDSPSet().get() : nullptr; }

DSP::ParamSetImpl* MainWindow::getParamSet() { return m_pEngine ? &m_pEngine->getAutomatableParamSet() : nullptr; }

void MainWindow::onParamsChanged() {}

void MainWindow::handlePresetCommand(int, bool) {}

// Assigns by key: an entry already under one of these three names is overwritten, and the others
// are left alone.
void MainWindow::addBugReportFields(std::map<String, String>& fields) {
  fields[String("refcon")] = String::Number(kReferenceNumber);
  fields[String("version")] = String(kVersionText);
  fields[String("build")] = String::Number(kBuildNumber);
}

bool MainWindow::onMouseLeftDoubleClick(const Point& pt, unsigned modifiers) {
  const bool keys = (modifiers & kShiftFlag) && (modifiers & kCommandFlag) && Native::isAltKeyDown();
  // The far edges are exclusive: x = 199 is inside the corner, x = 200 is not.
  const bool corner = pt.x >= 0 && pt.x < kConsoleCorner && pt.y >= 0 && pt.y < kConsoleCorner;
  if (keys && corner) {
    openConsoleEntry();
    return true;
  }
  // Without this the second click of a fast pair would be lost to controls that act on a press.
  return onMouseLeftPress(pt, modifiers);
}

void MainWindow::openConsoleEntry() {
  Native::InlineEditRequest request;
  request.frame = Window::getFrame();
  // Centred on x = 100 and 150 wide, the field spans about 25 to 175, within the corner that takes
  // the gesture.
  request.centre = Point(100, 10);
  request.width = checked_value<int>(150);
  request.alignment = 0;
  // A false answer means there is no text to run, so no command is executed.
  if (!Native::editTextInline(request)) return;
  if (m_pConsoleManager) m_pConsoleManager->executeCommand(request.text);
}

bool MainWindow::saveDSPState() {
  // With no project, DSP or set there is nothing to dump: the answer is false and no message
  // appears, unlike the failed file below.
  if (!m_pProject || !m_pDSP || !m_pDSP->getDSPSet()) return false;
  const DSPStateDumpResult result = dumpProjectDSPStates(*m_pProject, *m_pDSP->getDSPSet(), kBuildNumber);
  if (result.succeeded()) return true;
  showError(String("Error"), String("%1: %2").Arg(result.failedPath).Arg(result.error));
  return false;
}

void MainWindow::showError(const String& title, const String& text) {
  UserMessage message(0, 1, 0);
  message.title = title;
  message.text = text;
  Frame* frame = Window::getFrame();
  Canvas* canvas = frame ? frame->getCanvas() : nullptr;
  // The alert travels as a command through the canvas's command manager. If the frame, canvas or
  // manager is missing, the message is dropped silently.
  if (Command::CommandManager* commands = canvas ? canvas->getCommandManager() : nullptr)
    commands->dispatchInvocation(UserMessageCommand(nullptr, message));
}

void MainWindow::onDeviceOpenFailed(const String& reason) {
  showError(String("Audio Device"), String("The audio device could not be opened: %1").Arg(reason));
}

void MainWindow::onTransportRefused(const String& reason) { showError(String("Export"), reason); }

}  // namespace UI
