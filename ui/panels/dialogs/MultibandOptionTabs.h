#pragma once

// The "Exciter", "Dynamics" and "Imager" pages of the options dialog: the
// crossover of each multiband module (type, Q, buffer size), the dynamics'
// lookahead, the imager's antiphase prevention and the vectorscope's
// detection method. Q and buffer size only act on the digital crossover, so
// their controls are enabled only while "Crossover Type" is "Digital",
// whatever changes the type.
#include "ui/panels/dialogs/ModuleOptionTab.h"

namespace UI {
namespace Dialog {
namespace OptionTab {

// "Crossover Type" index of the digital crossover.
constexpr unsigned int kDigitalCrossover = 1;

class ExciterTab : public Base {
 public:
  enum : unsigned { kCrossoverQSlider = 0 };
  enum : unsigned { kCrossoverTypeCombo = 0, kCrossoverBufferSizeCombo = 1 };

  ExciterTab(Frame* frame, Window* dialog, DSP::ElementDispatcher* exciter);
  ~ExciterTab() override;

  std::vector<ParamRef> getParams() override;
  void appendFocusChain(std::vector<Window*>& chain) override;
  // Enables Q and buffer size for the digital crossover only.
  void onCrossoverTypeChanged(unsigned int type);

  DSP::ElementDispatcher* getExciterElement() const { return exciter; }

 private:
  DSP::ElementDispatcher* exciter;
};

class DynamicsTab : public Base {
 public:
  enum : unsigned { kLookAheadSlider = 0, kCrossoverQSlider = 1 };
  enum : unsigned { kCrossoverTypeCombo = 0, kCrossoverBufferSizeCombo = 1 };

  DynamicsTab(Frame* frame, Window* dialog, DSP::ElementDispatcher* dynamics);
  ~DynamicsTab() override;

  std::vector<ParamRef> getParams() override;
  void appendFocusChain(std::vector<Window*>& chain) override;
  void onCrossoverTypeChanged(unsigned int type);

  DSP::ElementDispatcher* getDynamicsElement() const { return dynamics; }

 private:
  DSP::ElementDispatcher* dynamics;
};

class ImagerTab : public Base {
 public:
  enum : unsigned { kCrossoverQSlider = 0 };
  enum : unsigned { kPreventAntiphaseBox = 0 };
  enum : unsigned { kDetectionMethodCombo = 0, kCrossoverTypeCombo = 1, kCrossoverBufferSizeCombo = 2 };

  ImagerTab(Frame* frame, Window* dialog, DSP::ElementDispatcher* imager, DSP::ElementDispatcher* audioStreamer);
  ~ImagerTab() override;

  std::vector<ParamRef> getParams() override;
  void appendFocusChain(std::vector<Window*>& chain) override;
  void onCrossoverTypeChanged(unsigned int type);

  DSP::ElementDispatcher* getImagerElement() const { return imager; }
  DSP::ElementDispatcher* getAudioStreamerElement() const { return audioStreamer; }

 private:
  DSP::ElementDispatcher* imager;
  DSP::ElementDispatcher* audioStreamer;
};

}  // namespace OptionTab
}  // namespace Dialog
}  // namespace UI
