#pragma once

// The vertical ruler beside a waveform: one set of amplitude labels per
// channel lane, in decibels, sample values, 16-bit values or per cent (the
// preference "AmpRuler.Mode"), with ticks and a unit caption. Dragging
// scrolls the range, the wheel zooms it, a double-click or an Option-click
// resets it, a right-button release is reported.
#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "ui/core/Window.h"
#include "ui/views/audio-canvas/AmpScale.h"
#include "ui/views/audio-canvas/AudioCanvas.h"
#include "ui/views/audio-canvas/RulerBase.h"

namespace UI {

class Text;

class AmpRuler : public RulerWindow {
 public:
  struct Label {
    String text;
    int row;
    std::shared_ptr<Text> label;
  };

  AmpRuler(AudioCanvas* canvas, Frame* frame, Window* parent, const String& name, AmpScale* scale,
           const checked_value<unsigned int>& font);
  ~AmpRuler() override;


  // 0 dB, 1 sample values, 2 16-bit values, 3 per cent; kept in the
  // preferences when an application runs.
  void setMode(int mode);
  int getMode() const { return m_nMode; }
  void updateLayout();
  checked_value<int> getLaneAt(int row) const;
  void resetRange();

  AmpScale* getScale() const { return m_pScale; }
  Text* getCaption() const { return m_pCaption; }
  const std::vector<Label>& getLabels() const { return m_labels; }
  const std::vector<int>& getMajorTicks() const { return m_majorTicks; }
  const std::vector<int>& getMinorTicks() const { return m_minorTicks; }

  void draw(DrawContext& dc) override;
  void layoutChildren() override;
  void onPaletteChanged() override;
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftRelease(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftDoubleClick(const Point& pt, unsigned modifiers) override;
  bool onMouseMove(const Point& pt, unsigned modifiers) override;
  bool onMouseWheel(const Point& pt, int delta, unsigned modifiers) override;

  void autoScroll(const Point& pt) override;

  // The text of a label of value v (display units) with d decimals and a
  // label step, in a mode.
  static String formatLabel(int mode, float v, int decimals, float step);

 private:
  int laneCount() const { return std::max(m_pScale->laneCount, 0); }
  void dragBand(int& lo, int& hi) const;
  void linearLabels(unsigned lane, float factor, float lowDisplay, float span);
  void decibelLabels(unsigned lane, float factor);
  void makeLabel(unsigned lane, float v, int decimals, int index, int minorCount, float step, float factor,
                 long long count);

  int m_nMode = 0;
  AmpScale* m_pScale;
  Text* m_pCaption = nullptr;
  checked_value<unsigned int> m_font;
  std::vector<Label> m_labels;
  std::vector<int> m_majorTicks, m_minorTicks;
  int m_nLaidOutHeight = 0;
  bool m_bLaidOut = false;
  unsigned int m_uLabelColor = ruler_colors::kLabel;
  unsigned int m_uShadowColor = ruler_colors::kShadow;
  bool m_bLeftRuler = false;
  Point m_shadowOffset{1, 1};
  checked_value<int> m_dragLane;
  checked_value<int> m_lastDragRow;
};

}  // namespace UI
