#pragma once

// The audio canvas's rulers that the styled rulers derive from, and the
// least form of the magnitude ruler: tick positions that the owner sets,
// value labels with shadow windows, a unit label, label colours that the
// palette refresh applies, and the ruler's options. It draws nothing itself
// and computes no ticks from its scale.
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "ui/core/Window.h"
#include "ui/views/audio-canvas/DelayRuler.h"
#include "ui/views/audio-canvas/FreqRuler.h"
#include "ui/views/audio-canvas/PhaseRuler.h"
#include "ui/widgets/saffron/AudioScales.h"

namespace UI {

class Text;

class AudioRuler : public Window {
 public:
  struct ValueLabel {
    Text* text;
    Text* shadow;
  };

  AudioRuler(AudioCanvas* canvas, Frame* frame, Window* parent, String name,
             const checked_value<unsigned int>& labelFont);
  ~AudioRuler() override;

  // A label at a pixel offset along the ruler, with its shadow window.
  void addValueLabel(const String& text, int position);
  const std::vector<ValueLabel>& getValueLabels() const { return m_labels; }
  Text* getUnitLabel() const { return m_pUnitLabel; }

  const std::vector<int>& getMajorTicks() const { return m_majorTicks; }
  const std::vector<int>& getMinorTicks() const { return m_minorTicks; }
  void setTicks(std::vector<int> major, std::vector<int> minor);

  unsigned int getLabelColor() const { return m_uLabelColor; }
  unsigned int getLabelShadowColor() const { return m_uLabelShadowColor; }
  bool areShadowsVisible() const { return m_bShadowsVisible; }
  // Stored only: the next palette refresh or rebuild shows or hides them.
  void setShadowsVisible(bool visible) { m_bShadowsVisible = visible; }

  // Recomputes ticks and labels from the scale; here it only gives the
  // labels the current colours again.
  virtual void rebuild();
  void updateLayout() { rebuild(); }
  int getRebuildCount() const { return m_nRebuilds; }

  // Gives every value label and shadow the label colours.
  void onPaletteChanged() override;

  AudioCanvas* getAudioCanvas() const { return m_pAudioCanvas; }

 protected:
  unsigned int m_uLabelColor = 0xFFFFFFFFu;
  unsigned int m_uLabelShadowColor = 0xFF000000u;
  bool m_bShadowsVisible = true;

 private:
  void applyLabelColors();

  AudioCanvas* m_pAudioCanvas;
  checked_value<unsigned int> m_labelFont;
  Text* m_pUnitLabel = nullptr;
  std::vector<ValueLabel> m_labels;
  std::vector<int> m_majorTicks, m_minorTicks;
  int m_nRebuilds = 0;
};

// Ticks are float rows; the ruler is thickness pixels wide, its ticks on the
// left or, with rightSide, on the right.
class MagRuler : public AudioRuler {
 public:
  MagRuler(AudioCanvas* canvas, Frame* frame, Window* parent, String name, MagScale* scale, bool colourStrip,
           int thickness, bool rightSide, bool drawBackground, bool translucent, bool preRenderedLabels,
           const checked_value<unsigned int>& labelFont);
  MagScale* getScale() const { return m_pScale; }
  bool hasColourStrip() const { return m_bColourStrip; }
  bool isRightSide() const { return m_bRightSide; }
  bool drawsBackground() const { return m_bDrawBackground; }
  bool isTranslucent() const { return m_bTranslucent; }
  bool hasPreRenderedLabels() const { return m_bPreRenderedLabels; }
  // The x of the ruler's right edge.
  int getRightEdge() const { return getWidth() - 1; }
  const std::vector<float>& getMajorRows() const { return m_majorRows; }
  const std::vector<float>& getMinorRows() const { return m_minorRows; }
  void setRows(std::vector<float> major, std::vector<float> minor);
  Signal<> contextMenuRequested;

 private:
  MagScale* m_pScale;
  bool m_bColourStrip, m_bRightSide, m_bDrawBackground, m_bTranslucent, m_bPreRenderedLabels;
  std::vector<float> m_majorRows, m_minorRows;
};

}  // namespace UI
