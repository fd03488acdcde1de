#pragma once

// The vertical ruler of a magnitude axis: decibel labels at round steps from
// the top down ("-Inf." at the bottom of the "+ Inf." laws), major and minor
// ticks, the caption "dB" and an optional colour-map strip. Dragging
// scrolls the scale, the wheel zooms it, a double-click or an Option-click
// resets it, a right-button release is reported.
#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "ui/core/Window.h"
#include "ui/views/audio-canvas/AudioCanvas.h"
#include "ui/views/audio-canvas/MagScale.h"
#include "ui/views/audio-canvas/RulerBase.h"

namespace UI {

class Text;

class MagRuler : public RulerWindow {
 public:
  struct Label {
    String text;
    int row;
    std::shared_ptr<Text> label;
  };

  MagRuler(AudioCanvas* canvas, Frame* frame, Window* parent, const String& name, MagScale* scale, bool colourStrip,
           int width, bool ticksOnRight, bool opaque, bool translucent, bool preRendered,
           const checked_value<unsigned int>& font, checked_value<unsigned int> labelColor, bool framed);
  ~MagRuler() override;

  Signal<> layoutChanged;

  void updateLayout();
  void setUnitText(const String& text);
  virtual int getLabelSpacing() const { return 20; }
  void resetRange();
  void setTopFixed(bool on);
  void setCenterFixed(bool on);

  MagScale* getScale() const { return m_pScale; }
  Text* getCaption() const { return m_pCaption; }
  bool hasColourStrip() const { return m_bColourStrip; }
  bool areTicksOnRight() const { return m_bTicksOnRight; }
  bool isOpaque() const { return m_bOpaque; }
  bool isTranslucent() const { return m_bTranslucent; }
  bool isPreRendered() const { return m_bPreRendered; }
  bool isFramed() const { return m_bFramed; }
  const std::vector<Label>& getLabels() const { return m_labels; }
  const std::vector<float>& getMajorTicks() const { return m_majorTicks; }
  const std::vector<float>& getMinorTicks() const { return m_minorTicks; }
  // Rows of the ticks whose label shows, top down.
  const std::vector<int>& getLabelledTicks() const { return m_labelledTicks; }

  void draw(DrawContext& dc) override;
  void onShow() override;
  void layoutChildren() override;
  void onPaletteChanged() override;
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftRelease(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftDoubleClick(const Point& pt, unsigned modifiers) override;
  bool onMouseMove(const Point& pt, unsigned modifiers) override;
  bool onMouseWheel(const Point& pt, int delta, unsigned modifiers) override;

  void autoScroll(const Point& pt) override;

  int maxDecimals = 4;
  // A line along the edge that faces the plot; read by the styled ruler only.
  bool edgeLine = false;
  unsigned int labelColor = ruler_colors::kLabel;
  unsigned int shadowColor = ruler_colors::kShadow;

 private:
  bool readBool(const char* name, bool fallback) const;
  unsigned int readColor(const char* name, unsigned int fallback) const;
  int stripShift() const { return m_bColourStrip ? 8 : 0; }

  MagScale* m_pScale;
  bool m_bTicksOnRight, m_bOpaque, m_bTranslucent, m_bPreRendered;
  bool m_bConstructing = true;
  checked_value<unsigned int> m_font;
  Text* m_pCaption = nullptr;
  bool m_bColourStrip;
  std::vector<Label> m_labels;
  std::vector<float> m_majorTicks, m_minorTicks;
  std::vector<int> m_labelledTicks;
  int m_nLaidOutHeight = 0;
  bool m_bLaidOut = false;
  // What the last layout was made for.
  int m_nCacheWidth = -1, m_nCacheHeight = -1;
  value_range<float> m_cacheRange{1.0f, 0.0f};
  value_range<int> m_cachePixels{1, 0};
  int m_nCacheType = 0;
  bool m_bCacheValid = false;
  bool m_bLeftRuler = false;
  checked_value<int> m_lastDragRow;
  Point m_shadowOffset{1, 1};
  bool m_bFramed;
  bool m_bTopFixed = false, m_bCenterFixed = false;
};

}  // namespace UI
