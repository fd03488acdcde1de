#pragma once

// The spectrum panel of the metering overview and its content: the spectrum
// view over a frequency axis (ruler below) and a magnitude axis (ruler to
// the right) whose visible ranges are parameters of the UI-state element,
// the grid overlay under the spectrum that zooms both axes by dragging, a
// context menu on each ruler for the axis's scale type (a preference shared
// by every instance) and a full zoom out, and the mouse readout in the top
// right corner of the plot while the panel is maximised. UI thread only.

#include <cstdint>
#include <memory>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/UIGeometry.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/SpectrumMeter.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Grid/GridOverlay.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Panel.h"
#include "ui/core/Window.h"

class Plugin;
namespace Controller {
class BoolParam;
class EnumParam;
}  // namespace Controller
namespace DSP {
class ElementDispatcher;
}
namespace Util {
class ConfigFile;
}

namespace UI {

class AudioCanvas;
class FreqScale;
class MagScale;
class SaffronFreqRuler;
class SaffronMagRuler;
class Text;
namespace Native {
class PopupMenu;
}

inline namespace Varnel {

class TavroSpectrumUI;

// Level and frequency under the mouse, right-aligned in a box sized for
// "-xxx.x dB xxxxx Hz". It reads the mouse at every timer pass of the frame
// (and on each move over the spectrum view) and rebuilds its text only when
// the mouse moved inside the plot or crossed its edge. It takes no mouse
// input, so the plot beneath it gets the events.
class SpectrumReadout : public Window {
 public:
  SpectrumReadout(Frame* frame, Window* parent, String name, TavroSpectrumUI* spectrumView, FreqScale* freqScale,
                  MagScale* magScale);
  ~SpectrumReadout() override;

  void onTimer(unsigned timerId) override;
  void update();

  Text* getLabel() const { return m_pLabel; }
  const checked_value<float>& getFrequency() const { return m_frequency; }
  const checked_value<float>& getMagnitude() const { return m_magnitude; }
  // How often the text was rebuilt.
  unsigned getTextUpdateCount() const { return m_uTextUpdates; }

 private:
  void setLabelText(const String& text);

  TavroSpectrumUI* m_pView;
  FreqScale* m_pFreqScale;
  MagScale* m_pMagScale;
  Text* m_pLabel = nullptr;
  Point m_lastMouse{0, 0};
  bool m_bLastInside = false;
  checked_value<float> m_frequency;
  checked_value<float> m_magnitude;
  unsigned m_uTimer = 0;
  unsigned m_uTextUpdates = 0;
};

class SpectrumArea : public Window {
 public:
  typedef Ormelin::DSP::Meter::SpectrumMeter::TavroSpectrum SpectrumElement;
  typedef GridOverlay<SaffronFreqRuler, FreqScale> Overlay;

  static constexpr int kMagRulerWidth = 28;
  static constexpr int kFreqRulerHeight = 19;
  // Menu identifiers: "Zoom &Out Full" answers its position; the scale types
  // start at kFirstTypeItem.
  static constexpr unsigned kZoomOutItem = 2;
  static constexpr unsigned kFirstTypeItem = 3;

  // The plug-in's "Spectrum", "State" and "Spectrum State" elements, its
  // sample rate and its preferences.
  SpectrumArea(Frame* frame, Window* parent, String name, Plugin* plugin);
  // Any element and the preferences may be null: the scales then keep ranges
  // of their own (20 Hz to 20 kHz, -130 to 0 dB), the view shows nothing,
  // the readout stays hidden and the scale types start at their defaults.
  SpectrumArea(Frame* frame, Window* parent, String name, SpectrumElement* spectrum, ::DSP::ElementDispatcher* state,
               ::DSP::ElementDispatcher* spectrumState, float sampleRate, Util::ConfigFile* preferences);
  ~SpectrumArea() override;

  void layoutChildren() override;
  // Presses no child took: the spectrum's held peaks and its averaging start again.
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;

  // Right presses on the rulers: shown at the mouse, the choice applied.
  void showMagnitudeMenu();
  void showFrequencyMenu();
  // The menus, and what a chosen identifier does (none: nothing).
  std::shared_ptr<Native::PopupMenu> buildMagnitudeMenu() const;
  std::shared_ptr<Native::PopupMenu> buildFrequencyMenu() const;
  void applyMagnitudeChoice(const checked_value<unsigned int>& id);
  void applyFrequencyChoice(const checked_value<unsigned int>& id);

  // Shown while "Readout" is on and the spectrum panel is the maximised one.
  void updateReadoutVisibility();

  TavroSpectrumUI* getView() const { return m_pView; }
  FreqScale* getFreqScale() const { return m_freqScale.get(); }
  MagScale* getMagScale() const { return m_magScale.get(); }
  SaffronFreqRuler* getFreqRuler() const { return m_pFreqRuler; }
  SaffronMagRuler* getMagRuler() const { return m_pMagRuler; }
  Overlay* getOverlay() const { return m_pOverlay; }
  SpectrumReadout* getReadout() const { return m_pReadout; }

 private:
  void construct();

  Plugin* m_pPlugin = nullptr;
  SpectrumElement* m_pSpectrum;
  ::DSP::ElementDispatcher* m_pState;
  ::DSP::ElementDispatcher* m_pSpectrumState;
  float m_fSampleRate;
  Util::ConfigFile* m_pPreferences;
  std::unique_ptr<AudioCanvas> m_canvas;
  std::unique_ptr<MagScale> m_magScale;
  std::unique_ptr<FreqScale> m_freqScale;
  TavroSpectrumUI* m_pView = nullptr;
  SaffronMagRuler* m_pMagRuler = nullptr;
  SaffronFreqRuler* m_pFreqRuler = nullptr;
  Overlay* m_pOverlay = nullptr;
  SpectrumReadout* m_pReadout = nullptr;
  Controller::BoolParam* m_pReadoutSwitch = nullptr;
  Controller::BoolParam* m_pIsMaximized = nullptr;
  Controller::EnumParam* m_pMaximizedPanel = nullptr;
};

// The overview's "Spectrum Analyzer" panel, with the spectrum area as its content.
class SpectrumPanel : public Panel {
 public:
  // The element is kept for the overview's sake and not used.
  SpectrumPanel(Frame* frame, Window* parent, String name, Plugin* plugin, ::DSP::ElementDispatcher* element);
  ~SpectrumPanel() override;

  SpectrumArea* getArea() const { return m_pArea; }

 private:
  ::DSP::ElementDispatcher* m_pElement;
  SpectrumArea* m_pArea = nullptr;
};

}  // namespace Varnel
}  // namespace UI
