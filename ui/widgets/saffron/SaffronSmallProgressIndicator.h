#pragma once

#include <memory>

#include "ui/core/Window.h"

namespace UI {

class SimpleTimer;
class Text;

// A thin progress bar with an optional caption above it. The filled part
// shows a fraction from 0 to 1 and may pulse: a run-loop timer moves its
// alpha down to a minimum and back up to 255.
class SaffronSmallProgressIndicator : public Window {
 public:
  static constexpr unsigned int kFrameColor = 0xFF484C50u;
  static constexpr unsigned int kFillColor = 0xFFBFDFFFu;

  // An empty caption makes no caption window; pulsing starts the timer.
  SaffronSmallProgressIndicator(Frame* frame, Window* parent, String name, String caption, bool pulsing);
  ~SaffronSmallProgressIndicator() override;

  // Clamped to 0..1 (not a number counts as 0); repaints when it changes.
  void setProgress(float fraction);
  float getProgress() const { return m_fProgress; }
  // One timer tick: the alpha steps by the increment, turning at 255 and at
  // the minimum, and never leaves that range.
  void pulse();
  unsigned int getPulseAlpha() const { return m_uPulseAlpha; }
  bool isPulseRising() const { return m_bPulseRising; }
  Text* getLabel() const { return m_pLabel; }
  SimpleTimer* getPulseTimer() const { return m_pPulseTimer.get(); }

  void draw(DrawContext& dc) override;

 private:
  Text* m_pLabel = nullptr;
  std::unique_ptr<SimpleTimer> m_pPulseTimer;
  float m_fProgress = 0.0f;
  unsigned int m_uPulseAlpha = 255;
  bool m_bPulseRising = true;
};

}  // namespace UI
