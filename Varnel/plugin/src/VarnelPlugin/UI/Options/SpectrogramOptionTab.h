#pragma once

// The "Spectrogram" page of the metering options: zoom, height and history
// of the 3D view, the 2D/3D choice, FFT size and overlap, the 3D view's
// mouse mode, the 2D view's scroll speed, the colour scheme and the 3D
// detail. Rows of the view not chosen are disabled, and the colour scheme
// while the spectrogram shows tapped sources.
#include <vector>

#include "ui/panels/dialogs/OptionTabBase.h"

class Plugin;

namespace DSP {
class ElementDispatcher;
}

namespace UI {

class SaffronButtonGroup;

namespace Dialog {
namespace OptionTab {

class Spectrogram : public Base {
 public:
  enum SliderSlot : unsigned int { kZoomSlider = 0, kHeightSlider = 1, kHistorySlider = 2 };
  enum ComboSlot : unsigned int {
    kColorCombo = 0,
    kFFTSizeCombo = 1,
    kOverlapCombo = 2,
    kMouseCombo = 3,
    kScrollSpeedCombo = 4,
    kDetailCombo = 5
  };
  static constexpr unsigned int kHelpTopic = 6;

  Spectrogram(Frame* frame, Window* parent);
  ~Spectrogram() override;

  // The three sliders, the "2D" then the "3D" button, then the boxes FFT
  // size, overlap, mouse, scroll speed, colour, detail.
  void appendFocusChain(std::vector<Window*>& chain) override;
  // Ten parameters; not "Spectrogram Showing Sondrels".
  ParamList getParams() override;

  // 3D: zoom, height, history, mouse and detail on, scroll speed off; 2D
  // the other way round.
  void updateDimensionControls();
  // The colour scheme is off while tapped sources show.
  void updateColorSchemeControl();

  SaffronButtonGroup* getDimensionGroup() const;

 private:
  Plugin* plugin_;
  DSP::ElementDispatcher* global_;
  DSP::ElementDispatcher* spectrogram_;
  DSP::ElementDispatcher* state_;
};

}  // namespace OptionTab
}  // namespace Dialog
}  // namespace UI
