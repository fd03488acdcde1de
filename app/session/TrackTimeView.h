#pragma once

// The transport row's readout of the selected track's number, the play
// position and the total length (minutes:seconds.milliseconds) over a
// background image. It refreshes on the controller's signals and sets text
// and repaints only a readout whose value changed.
#include "TsBase/Util/String.h"
#include "app/controllers/TimeSplit.h"
#include "ui/core/Window.h"

namespace UIControllers {
class TransportController;
}

namespace UI {

class Bitmap;
class Text;

class TrackTimeView : public Window {
 public:
  typedef UI::TrackTimeSplit TimeSplit;

  TrackTimeView(Frame* frame, Window* parent, String name, UIControllers::TransportController* controller);
  ~TrackTimeView() override;

  // Takes the background bitmap's rectangle.
  void OnLayoutLoaded() override;

  void updateCurrentTime();
  void updateTotalTime();
  void updateTrackNumber();

  // "m:ss.mmm" with minutes = hours * 60 + minutes, two digits at least.
  static String formatTime(const TimeSplit& split);

  Text* getCurrentReadout() const { return currentReadout; }
  Text* getTotalReadout() const { return totalReadout; }
  Text* getNumberReadout() const { return numberReadout; }
  Bitmap* getBackground() const { return background; }

 private:
  void onBackgroundChanged();
  // Sets readout (and text) to split's time when split differs from shown.
  static void showTime(const TimeSplit& split, TimeSplit& shown, String& text, Text* readout);

  Bitmap* background = nullptr;
  Text* currentReadout = nullptr;
  Text* totalReadout = nullptr;
  Text* numberReadout = nullptr;
  String currentText;
  String totalText;
  UIControllers::TransportController* controller;
  TimeSplit totalSplit{};
  TimeSplit currentSplit{};
};

}  // namespace UI
