/*
 * Wires each button to a named command and each command to the controller, then mirrors the
 * resulting state back onto the buttons. A click goes through invoke() to the command manager,
 * which runs the handler registered in the constructor. State returns by two paths: handlers that
 * call updateButtonStates() themselves, and controller signals that do so when a change comes from
 * elsewhere. Play, loop and follow are read afresh from the engine and controller, while the pause
 * state is kept here in `paused`, so code that changes that flag must refresh the buttons
 * afterwards.
 */
#include "app/session/TransportView.h"

#include "app-frame/CommandManager.h"
#include "app/controllers/TransportController.h"
#include "app/engine/AudioEngine.h"
#include "app/session/TrackTimeView.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/widgets/Bitmap.h"
#include "ui/widgets/product/TavroOnOffButton.h"
#include "ui/widgets/product/TavroPushButton.h"

namespace UI {

namespace {

// Looks up the command manager at the moment of the click. Without a canvas or a command manager
// the click does nothing.
void invoke(Window* from, const char* command) {
  Canvas* canvas = from->getCanvas();
  Command::CommandManager* commands = canvas ? canvas->getCommandManager() : nullptr;
  if (commands) commands->invokeCommand(String(command), nullptr);
}

}  // namespace

TransportView::TransportView(Frame* frame, Window* parent, UIControllers::TransportController* controller)
    : Window(frame, parent, String("Transport View")), controller(controller) {
  setDynamicLayout(LayoutFactoryMade);

  Canvas* canvas = getCanvas();
  // Without a canvas or command manager no command is registered here, yet the buttons are still
  // built.
  if (Command::CommandManager* commands = canvas ? canvas->getCommandManager() : nullptr) {
    commands->connectCommand(String("Transport.PlayPause"), String("Play/Pause"), this,
                             [this]() { return onPlayPause(); });
    commands->connectCommand(String("Transport.Stop"), String("Stop"), this, [this]() { return onStop(); });
    commands->connectCommand(String("Transport.TogglePlayheadFollow"), String("TogglePlayheadFollow"), this,
                             [this]() {
                               // `this->controller` is needed in these lambdas: the bare name
                               // would mean the constructor's parameter, which is not captured.
                               this->controller->setPlayheadFollowing(!this->controller->isPlayheadFollowing());
                               updateButtonStates();
                               return true;
                             });
    commands->connectCommand(String("Transport.Pause"), String("Pause"), this, [this]() {
      // The flag is not set here; the handler connected to controller->paused below sets it, and
      // the refresh that follows shows it.
      this->controller->pause();
      updateButtonStates();
      return true;
    });
    commands->connectCommand(String("Transport.ToggleTrackLoop"), String("ToggleTrackLoop"), this, [this]() {
      AudioEngine::AudioEngine* engine = this->controller->getEngine();
      // A missing engine counts as not looping, so the command then asks for the loop to be on.
      // The button is refreshed by the loopChanged handler, not here.
      this->controller->setTrackLoop(!(engine && engine->isLooping()));
      return true;
    });
    commands->connectCommand(String("Transport.SkipBack"), String("SkipBack"), this, [this]() {
      this->controller->skipBack();
      return true;
    });
    commands->connectCommand(String("Transport.SkipForward"), String("SkipForward"), this, [this]() {
      this->controller->skipForward();
      return true;
    });
  }

  background = new Bitmap(frame, this, String("Transport Buttons Background"), LayoutCodeMade);
  background->setDynamicLayout(LayoutFactoryMade);

  const auto onOff = [&](const char* name, const char* command) {
    auto* button = new TavroOnOffButton(frame, this, String(name), static_cast<Controller::BoolParam*>(nullptr),
                                        ONOFF_BUTTON::BUTTON_OPTION_NONE, true);
    button->setDrawColorOverlay(false);
    // `command` is copied into the lambda because the click comes long after this helper has
    // returned; the pointer stays valid since the callers pass string literals.
    button->clicked.connect(this, [this, command]() { invoke(this, command); });
    return button;
  };
  playButton = onOff("Play Button", "Transport.PlayPause");
  playButton->setProperty<String>(String("ToolTip"), String("Play/Pause"));
  pauseButton = onOff("Pause Button", "Transport.Pause");
  loopButton = onOff("Loop Button", "Transport.ToggleTrackLoop");
  followButton = onOff("Follow Playhead Button", "Transport.TogglePlayheadFollow");

  // Follow can also change without its command, so the button listens to the controller as well.
  if (controller) controller->playheadFollowChanged.connect(this, [this](const bool&) { updateButtonStates(); });

  const auto push = [&](const char* name, const char* command) {
    auto* button = new TavroPushButton(frame, this, String(name), String(), ButtonOptionNone);
    button->clicked.connect(this, [this, command]() { invoke(this, command); });
    return button;
  };
  stopButton = push("Stop Button", "Transport.Stop");
  stopButton->setProperty<String>(String("ToolTip"), String("Stops audio"));
  skipBackButton = push("Skip Back Button", "Transport.SkipBack");
  skipForwardButton = push("Skip Forward Button", "Transport.SkipForward");

  if (controller) {
    controller->loopChanged.connect(this, [this]() { updateButtonStates(); });
    // Records the flag without a refresh; the pause button shows it at the next
    // updateButtonStates().
    controller->paused.connect(this, [this]() { paused = true; });
    controller->transportChanged.connect(this, [this]() { updateButtonStates(); });
  }

  timeView = new TrackTimeView(frame, this, String("Transport Track Time View"), controller);
}

TransportView::~TransportView() = default;

// Appends to what the chain already holds, so the caller decides where this row stands in the tab
// order.
void TransportView::appendFocusChain(std::vector<Window*>& chain) {
  for (Window* w : std::initializer_list<Window*>{skipBackButton, stopButton, playButton, pauseButton,
                                                  skipForwardButton, followButton, loopButton})
    chain.push_back(w);
}

// A null controller or engine shows play and loop as off. Nothing here changes transport state, so
// it may be called at any time after the buttons exist.
void TransportView::updateButtonStates() {
  AudioEngine::AudioEngine* engine = controller ? controller->getEngine() : nullptr;
  playButton->setOn(engine && engine->isPlaying());
  loopButton->setOn(engine && engine->isLooping());
  followButton->setOn(controller && controller->isPlayheadFollowing());
  pauseButton->setOn(paused);
}

bool TransportView::onPlayPause() {
  AudioEngine::AudioEngine* engine = controller->getEngine();
  // Read before playPause(), since the toggle may move the position away from the end. The engine
  // is asked after it, because the outcome of the toggle is what counts. Stopping mid-track with
  // follow on gives paused = true; the same with follow off gives false.
  const bool reachedEnd = controller->hasReachedEnd();
  controller->playPause();
  // With follow on, a toggle that leaves the engine stopped shows as paused:
  // running playback paused in place, or a start that could not happen (no
  // audio open). After the end it started again from the range's start.
  paused = controller->isPlayheadFollowing() && !(engine && engine->isPlaying()) && !reachedEnd;
  updateButtonStates();
  return true;
}

bool TransportView::onStop() {
  if (Frame* frame = getFrame()) frame->setFocus(nullptr);
  controller->stop();
  // Cleared after stop(), so that a paused signal sent during that call cannot leave the pause
  // button lit.
  paused = false;
  updateButtonStates();
  return true;
}

void TransportView::OnLayoutLoaded() {
  // The parent check keeps a window of the same name deeper in the tree from being lowered.
  if (Window* bg = findChild(String("Transport Buttons Background")); bg && bg->getParent() == this) bg->lower();
  timeView->setBounds(281, 1, timeView->getWidth(), timeView->getHeight());
}

}  // namespace UI
