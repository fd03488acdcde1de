#pragma once

// The window that carries the scrolling spectrogram in the metering
// overview: in the 2D display one vertical frequency ruler per row of the
// 2D layout to its right and a time ruler below, a frequency-scale menu on
// the rulers, a 16 ms display tick, and suspension (the widget and its
// OpenGL view are destroyed and made again on demand).
//
// OpenGL failures: "OpenGLFailed" in the plug-in's preferences is 1 from the
// making of a spectrogram until its first good frame (its context made
// current and a display tick run), then 0; a spectrogram suspended or
// destroyed before that frame sets it back to 0. A value of 1 found at
// construction (a crash in OpenGL last time), or a context that cannot be
// made or made current, puts the area in its warning state: a notice and a
// "Re-enable spectrogram" button in place of the spectrogram.

#include <functional>
#include <memory>
#include <vector>

#include "TsBase/Util/Signal.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Spectrogram/ScrollingSpectrogram.h"
#include "ui/core/Window.h"
#include "ui/widgets/saffron/SaffronFreqRuler.h"

namespace Util {
class ConfigFile;
}

namespace UI {

class AudioCanvas;
class Menu;
class MultiText;
class SaffronProperPushButton;
class SimpleTimer;
class TimeRuler;
class TimeScale;

inline namespace Varnel {

// A frequency ruler beside one row of the 2D spectrogram: the wheel does not
// zoom it; dragging and double clicks keep the ruler's own handling.
class SpectrogramFreqRuler : public SaffronFreqRuler {
 public:
  SpectrogramFreqRuler(AudioCanvas* canvas, Frame* frame, Window* parent, String name, FreqScale* scale);
  bool onMouseWheel(const Point& pt, int delta, unsigned modifiers) override;
};

class SpectrogramArea : public Window {
 public:
  static constexpr int kRulerWidth = 41;
  static constexpr int kTimeRulerHeight = 19;
  static constexpr unsigned kTickMs = 16;
  static constexpr unsigned char kRulerAlpha = 128;

  // Makes the widget for an area (tests give one with their own renderer).
  typedef std::function<std::unique_ptr<ScrollingSpectrogram>(SpectrogramArea* area)> Factory;

  SpectrogramArea(Frame* frame, Window* parent, String name, ::DSP::Varnel::Varnel* global,
                  ScrollingSpectrogram::Meter* meter, ::DSP::HudState::HudState* state,
                  Factory factory = Factory());
  ~SpectrogramArea() override;

  void draw(DrawContext& dc) override;
  void layoutChildren() override;

  // Makes the spectrogram if there is none (also the re-enable button's
  // action, which leaves the warning state).
  void createSpectrogram();
  // True destroys the spectrogram, false makes it again; an equal state does
  // nothing. In the warning state only the flag is stored.
  void setSuspended(bool suspended);
  bool isSuspended() const { return m_bSuspended; }
  // The periodic update: the timer's and the panel's idle hook's.
  void onTick();
  void rebuildRulers();
  void layout2D();
  void showFrequencyScaleMenu();

  // Empty while suspended or failed.
  ScrollingSpectrogram* getSpectrogram() const { return m_spSpectrogram.get(); }
  bool hasFailed() const { return m_bFailed; }
  AudioCanvas* getAudioCanvas() const { return m_spCanvas.get(); }
  const std::vector<std::shared_ptr<SpectrogramFreqRuler>>& getFreqRulers() const { return m_freqRulers; }
  TimeScale* getTimeScale() const { return m_spTimeScale.get(); }
  TimeRuler* getTimeRuler() const { return m_spTimeRuler.get(); }
  SimpleTimer* getTimer() const { return m_spTimer.get(); }
  Menu* getMenu() const { return m_spMenu.get(); }
  Menu* getScaleMenu() const { return m_spScaleMenu.get(); }
  MultiText* getWarningText() const { return m_spWarning.get(); }
  SaffronProperPushButton* getReEnableButton() const { return m_spReEnable.get(); }
  // How often the ruler repaint of the tick ran.
  unsigned getRulerRepaints() const { return m_uRulerRepaints; }

  Signal<> spectrogramCreated;
  Signal<bool> suspendedChanged;
  // Just before the spectrogram is destroyed (a suspend or a failed
  // context): whatever holds a pointer to it lets go.
  Signal<> spectrogramDestroying;

 private:
  std::unique_ptr<ScrollingSpectrogram> makeSpectrogram();
  bool is2D() const;
  unsigned viewMode() const;
  Util::ConfigFile* preferences() const;
  void storeFailed(int value);
  void checkContext();
  void fail();
  void showWarning(bool shown);
  void connectSpectrogram();
  void setScaleType(unsigned type);
  void dropRulers();
  void destroySpectrogram();

  ::DSP::Varnel::Varnel* m_pGlobal;
  std::shared_ptr<AudioCanvas> m_spCanvas;
  ScrollingSpectrogram::Meter* m_pMeter;
  ::DSP::HudState::HudState* m_pState;
  Factory m_factory;
  std::unique_ptr<ScrollingSpectrogram> m_spSpectrogram;
  bool m_bSuspended = false;
  bool m_bRulersRepainted = false;
  bool m_bFailed = false;
  // Set while a new spectrogram has not shown its first good frame.
  bool m_bAwaitingContext = false;
  bool m_bContextChecked = false;
  bool m_bViewConnections = false;
  unsigned m_uRulerRepaints = 0;
  std::vector<std::shared_ptr<SpectrogramFreqRuler>> m_freqRulers;
  std::shared_ptr<TimeScale> m_spTimeScale;
  std::shared_ptr<TimeRuler> m_spTimeRuler;
  std::unique_ptr<SimpleTimer> m_spTimer;
  std::unique_ptr<Menu> m_spMenu;
  std::unique_ptr<Menu> m_spScaleMenu;
  std::shared_ptr<MultiText> m_spWarning;
  std::shared_ptr<SaffronProperPushButton> m_spReEnable;
  std::vector<ScopedConnection> m_spectrogramConnections;
  std::vector<ScopedConnection> m_connections;
};

}  // namespace Varnel
}  // namespace UI
