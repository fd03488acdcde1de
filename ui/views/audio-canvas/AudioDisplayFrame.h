#pragma once

#include <vector>

#include "ui/core/Window.h"
#include "ui/views/audio-canvas/AudioCanvas.h"
#include "ui/views/audio-canvas/TimeRuler.h"

namespace UI {

class AmpRuler;
class AmpScale;
class AudioDisplay;
class FreqRuler;
class FreqScale;
class MagRuler;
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
                    AmpScale* ampScale, FreqScale* freqScale, MagScale* magScale, TimeRuler* timeRuler,
                    AmpRuler* ampRuler, FreqRuler* freqRuler, MagRuler* magRuler);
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

  // Forwarded to the time and amplitude rulers; without the ruler a setter
  // does nothing and a getter answers the ruler's default.
  TimeRuler::TimeUnit getTimeUnit() const;
  void setTimeUnit(TimeRuler::TimeUnit unit);
  void setFrameRate(float rate, bool dropFrame);
  void setTimeOffset(uint64_t offset);
  int getAmpRulerMode() const;
  void setAmpRulerMode(int mode);

 private:
  TimeScale* m_pTimeScale;
  AmpScale* m_pAmpScale;
  FreqScale* m_pFreqScale;
  MagScale* m_pMagScale;
  TimeRuler* m_pTimeRuler;
  AmpRuler* m_pAmpRuler;
  FreqRuler* m_pFreqRuler;
  MagRuler* m_pMagRuler;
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
