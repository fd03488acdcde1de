#pragma once

// The "Equalizer" and "Dynamic EQ" pages of the options dialog. Both show
// the two spectrum display switches that the equalizer panels share; the
// equalizer page adds soft saturation, the extra curves, the alt-solo Q and
// the FIR engine's resolution and buffer size, with a line giving the
// filter length that the resolution makes.
#include "ui/panels/dialogs/ModuleOptionTab.h"

namespace UI {

class Text;

namespace Dialog {
namespace OptionTab {

class EQTab : public Base {
 public:
  // Slots of the widget lists.
  enum : unsigned { kMusicalUnitsBox = 0, kEQSpectrumBox = 1, kSoftSaturationBox = 2, kExtraCurvesBox = 3 };
  enum : unsigned { kAltSoloQSlider = 0 };
  enum : unsigned { kResolutionCombo = 0, kBufferSizeCombo = 1 };

  // The spectrum element is the one that answers "Musical Units" and
  // "Enable EQ Spectrum". The post equalizer is kept, never bound.
  EQTab(Frame* frame, Window* dialog, DSP::ElementDispatcher* equalizer, DSP::ElementDispatcher* postEqualizer,
        DSP::ElementDispatcher* spectrum);
  ~EQTab() override;

  std::vector<ParamRef> getParams() override;
  void appendFocusChain(std::vector<Window*>& chain) override;

  // "Filter Size: <n> samples" for a resolution index.
  void updateFilterSizeText(unsigned int resolution);
  // The FIR length of a resolution index: 1023 for "48 Hz" doubling up to
  // 16383 for "3 Hz"; -1 above index 4.
  static int getFilterSize(unsigned int resolution);

  Text* getFilterSizeText() const { return filterSizeText; }
  DSP::ElementDispatcher* getEqualizerElement() const { return equalizer; }
  DSP::ElementDispatcher* getPostEqualizerElement() const { return postEqualizer; }
  DSP::ElementDispatcher* getSpectrumElement() const { return spectrum; }

 private:
  DSP::ElementDispatcher* equalizer;
  DSP::ElementDispatcher* postEqualizer;
  DSP::ElementDispatcher* spectrum;
  Text* filterSizeText = nullptr;
};

class DynamicEQTab : public Base {
 public:
  enum : unsigned { kMusicalUnitsBox = 0, kEQSpectrumBox = 1 };
  enum : unsigned { kAltSoloQSlider = 0 };

  DynamicEQTab(Frame* frame, Window* dialog, DSP::ElementDispatcher* dynamicEQ, DSP::ElementDispatcher* spectrum);
  ~DynamicEQTab() override;

  std::vector<ParamRef> getParams() override;
  void appendFocusChain(std::vector<Window*>& chain) override;

  DSP::ElementDispatcher* getDynamicEQElement() const { return dynamicEQ; }
  DSP::ElementDispatcher* getSpectrumElement() const { return spectrum; }

 private:
  DSP::ElementDispatcher* dynamicEQ;
  DSP::ElementDispatcher* spectrum;
};

}  // namespace OptionTab
}  // namespace Dialog
}  // namespace UI
