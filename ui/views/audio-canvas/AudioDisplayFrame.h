#pragma once

#include <vector>

#include "ui/core/Window.h"
#include "ui/views/audio-canvas/AudioCanvas.h"

namespace UI {

class AmpScale;
class AudioDisplay;
class FreqScale;
class MagScale;
class TimeScale;

// Lays audio displays out with their rulers inside a 6-pixel border: up to
// three vertical rulers (amplitude, frequency, magnitude) at the right, the
// time ruler under the displays; keeps the scales' pixel lengths equal to
// the displays' area, shrunk so that the amplitude lanes divide it evenly.
class AudioDisplayFrame : public Window, public AudioCanvasWindow {
 public:
  // The rulers may be null; given ones become children.
  AudioDisplayFrame(AudioCanvas* canvas, Frame* frame, Window* parent, String name, TimeScale* timeScale,
                    AmpScale* ampScale, FreqScale* freqScale, MagScale* magScale, Window* timeRuler,
                    Window* ampRuler, Window* freqRuler, Window* magRuler);
  ~AudioDisplayFrame() override;

  void draw(DrawContext& dc) override;
  void layoutChildren() override;

  virtual int getHeightAdjustment() const { return m_nHeightAdjustment; }
  // Inside the border, in frame coordinates.
  virtual Rect getContentRect() const;

  void addDisplay(AudioDisplay* display);
  void addSideWindow(Window* window, bool side);
  void setRulersVisible(bool amp, bool freq, bool mag, bool time);
  Rect getDisplayRect() const;
  int getBorderWidth() const { return 6; }
  void setDetail(bool detail);
  void setOddLanes(bool odd) { m_bOddLanes = odd; }

 private:
  TimeScale* m_pTimeScale;
  AmpScale* m_pAmpScale;
  FreqScale* m_pFreqScale;
  MagScale* m_pMagScale;
  Window* m_pTimeRuler;
  Window* m_pAmpRuler;
  Window* m_pFreqRuler;
  Window* m_pMagRuler;
  bool m_bAmpVisible = true, m_bFreqVisible = true, m_bMagVisible = true, m_bTimeVisible = true;
  std::vector<Window*> m_sideWindows;
  std::vector<Window*> m_bottomWindows;
  std::vector<AudioDisplay*> m_displays;
  bool m_bDetail = false;
  int32_t m_nGap = 0;
  int32_t m_nHeightAdjustment = 0;
  bool m_bOddLanes = false;
};

}  // namespace UI
