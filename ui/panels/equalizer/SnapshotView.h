#pragma once

// The matching panel of the equalizer panel: the source ("Your Audio",
// snapshot 0) and the target ("Reference", snapshot 1, or one of the two
// guides) in two snapshot spectra, record, stop and clear buttons for each
// side, three buttons that choose the target, and the matching amount and
// smoothing sliders. The matching controller does the work; the view calls
// it on each button and follows its signals.
#include <memory>

#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "ui/core/Window.h"
#include "ui/views/analysis/SnapshotSpectrum.h"

namespace Controller {
class MatchingEQController;
}

namespace DSP {
namespace Meter {
namespace SpectrumMeter {
class Spectrum;
}
}  // namespace Meter
}  // namespace DSP

namespace UI {

class Bitmap;
class FreqScale;
class MagScale;
class TavroPushButton;
class TavroSliderGroup;

class TavroSnapshotView : public Window {
 public:
  // The controller is not owned: the view forgets it when it announces its
  // end. Without a controller the view shows its windows and does nothing.
  TavroSnapshotView(Frame* frame, Window* parent, String name, Controller::MatchingEQController* controller,
                    DSP::Meter::SpectrumMeter::Spectrum* spectrumMeter);
  ~TavroSnapshotView() override;

  // Connects the nine buttons to their handlers; the constructor calls it.
  void connectButtonsToController();
  // Brings the target buttons, the reference capture buttons and the two
  // hints in line with the guide state.
  void updateTargetButtons(bool guideOn, unsigned guideIndex);
  void onSnapshotUpdated(unsigned index);
  void onSnapshotCleared(unsigned index);
  void onGuideChanged(unsigned index, bool on);

  Controller::MatchingEQController* getController() const { return controller; }
  SnapshotSpectrum* getTargetSpectrum() const { return targetSpectrum; }
  SnapshotSpectrum* getSourceSpectrum() const { return sourceSpectrum; }
  FreqScale* getFreqScale() const { return freqScale.get(); }
  MagScale* getMagScale() const { return magScale.get(); }

 private:
  // Marks the session as changed.
  void invokeDirtyFlag();
  void forgetController();
  // A target button's press: acts only while the button is down, as the
  // press that fired it left it; finding it up it only puts it down.
  bool targetButtonIsDown(TavroPushButton* button);

  Controller::MatchingEQController* controller = nullptr;
  TavroPushButton* yourAudioRecord = nullptr;
  TavroPushButton* referenceRecord = nullptr;
  TavroPushButton* yourAudioStop = nullptr;
  TavroPushButton* referenceStop = nullptr;
  TavroPushButton* yourAudioClear = nullptr;
  TavroPushButton* referenceClear = nullptr;
  TavroSliderGroup* smoothingSlider = nullptr;
  TavroSliderGroup* amountSlider = nullptr;
  TavroPushButton* pinkNoise = nullptr;
  TavroPushButton* sixDbGuide = nullptr;
  TavroPushButton* reference = nullptr;
  SnapshotSpectrum* targetSpectrum = nullptr;
  SnapshotSpectrum* sourceSpectrum = nullptr;
  Bitmap* referenceCaptureText = nullptr;
  Bitmap* targetCaptureText = nullptr;
  std::unique_ptr<FreqScale> freqScale;
  std::unique_ptr<MagScale> magScale;
  // The spectra's capture flags when there is no controller.
  SnapshotSpectrum::CaptureFlags idleCaptureFlags;
  // "Snapshot Guide 0/1 Enabled" to the controller's guide setters; they
  // end with the view or with the controller, whichever goes first.
  ScopedConnection guideConnections[2];
};

}  // namespace UI
