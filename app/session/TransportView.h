#pragma once

// The session view's row of transport buttons with the track time readout.
// The buttons act only through the seven transport commands that the view
// registers on the canvas's command manager, so keys and clicks share one
// handler each; the transport logic lies in the controller.
#include <vector>

#include "ui/core/Window.h"

namespace UIControllers {
class TransportController;
}

namespace UI {

class Bitmap;
class TavroOnOffButton;
class TavroPushButton;
class TrackTimeView;

class TransportView : public Window {
 public:
  TransportView(Frame* frame, Window* parent, UIControllers::TransportController* controller);
  ~TransportView() override;

  // Lowers the background below the buttons and puts the time view at (281, 1).
  void OnLayoutLoaded() override;

  // Tab order: skip back, stop, play, pause, skip forward, follow, loop.
  void appendFocusChain(std::vector<Window*>& chain);
  // The on states of play, loop, follow and pause from the engine, the
  // controller and `paused`.
  void updateButtonStates();

  bool isPaused() const { return paused; }
  TrackTimeView* getTimeView() const { return timeView; }

 private:
  bool onPlayPause();
  bool onStop();

  Bitmap* background = nullptr;
  TavroOnOffButton* playButton = nullptr;
  TavroOnOffButton* pauseButton = nullptr;
  TavroOnOffButton* loopButton = nullptr;
  TavroOnOffButton* followButton = nullptr;
  TavroPushButton* stopButton = nullptr;
  TavroPushButton* skipBackButton = nullptr;
  TavroPushButton* skipForwardButton = nullptr;
  TrackTimeView* timeView = nullptr;
  UIControllers::TransportController* controller;
  // Playback was paused in place; shown by the pause button.
  bool paused = false;
};

}  // namespace UI
