#pragma once

// The ruler along a time axis: labels in seconds (s, m:ss, h:mm:ss),
// samples or timecode, large ticks under the labels and small ticks between
// them, a unit label; dragging pans the view (with auto-scroll beyond the
// ruler), the wheel zooms it, a double click shows the whole length.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/Timecode.h"
#include "ui/core/Window.h"
#include "ui/views/audio-canvas/AudioCanvas.h"
#include "ui/views/audio-canvas/RulerBase.h"
#include "ui/views/audio-canvas/TimeScale.h"

namespace UI {

class Text;

class TimeRuler : public RulerWindow {
 public:
  enum TimeUnit : int { Seconds = 0, Samples = 1, Frames = 2 };

  struct Label {
    String text;
    int pixel;
    std::shared_ptr<Text> window;
  };

  TimeRuler(AudioCanvas* canvas, Frame* frame, Window* parent, const String& name, TimeScale* scale, TimeUnit unit,
            const checked_value<unsigned int>& font);
  ~TimeRuler() override;

  Signal<> dragStarted;
  Signal<> dragEnded;
  Signal<> layoutChanged;

  virtual void updateLayout();
  virtual void onLabelsRebuilt() {}
  virtual void spareHook() {}

  void setTimeUnit(TimeUnit unit);
  void setFrameRate(float rate, bool dropFrame);
  void setTimeOffset(uint64_t offset);
  void setBackgroundColor(unsigned int color);
  void setBorderColor(unsigned int color);
  void setTickColor(unsigned int color);
  void setTickHeights(unsigned int small, unsigned int large);
  void setBracketBorder(bool on);
  // Leaves the border out (the background is still filled); off by default.
  void setBorderSuppressed(bool on);
  bool isBorderSuppressed() const { return m_bBorderSuppressed; }
  void setOpaque(bool on);
  void setMinLabelSpacing(unsigned int pixels);
  void setShadowsVisible(bool on);
  void setLabelsRightOfTick(bool on);
  void setLabelColor(unsigned int color);
  void setLabelFont(const checked_value<unsigned int>& font);
  void setUnitLabelVisible(bool visible);
  // The unit label at the right edge; labels then keep a digit's width
  // clear of it.
  void setUnitLabelRight(bool right);
  // The view becomes the sample positions at two pixels, unforced.
  void zoomToPixels(int low, int high);

  static String formatTimecode(const Util::Timecode& tc, int decimals, bool dropFrame);

  TimeScale* getScale() const { return m_pScale; }
  TimeUnit getTimeUnit() const { return m_eUnit; }
  float getFrameRate() const { return m_fFrameRate; }
  Text* getUnitLabel() const { return m_pUnitLabel; }
  const std::vector<Label>& getLabels() const { return m_labels; }
  const std::vector<int>& getLargeTicks() const { return m_largeTicks; }
  const std::vector<int>& getSmallTicks() const { return m_smallTicks; }
  // Pixels of the ticks whose label shows, in label order.
  const std::vector<int>& getLabelledTicks() const { return m_labelledTicks; }
  size_t getPooledLabelCount() const { return m_labelPool.size(); }
  bool isDragging() const { return m_bDragging; }

  void draw(DrawContext& dc) override;
  void layoutChildren() override;
  void onPaletteChanged() override;
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftRelease(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftDoubleClick(const Point& pt, unsigned modifiers) override;
  bool onMouseMove(const Point& pt, unsigned modifiers) override;
  bool onMouseWheel(const Point& pt, int delta, unsigned modifiers) override;

  void autoScroll(const Point& pt) override;

 private:
  void createProperties();
  bool placeLabel(int pixel, const String& text, bool largeTick);
  void recycleLabels();
  void layoutTimecode();
  void layoutSecondSteps(const Util::Timecode& tcStart, const Util::Timecode& tcEnd, double sampleRate,
                         double pixelsPerSecond);
  void layoutFrameSteps(const Util::Timecode& tcStart, const Util::Timecode& tcEnd, double sampleRate,
                        double samplesPerFrame, double pixelsPerFrame);
  void layoutSubframeSteps(double sampleRate, double samplesPerFrame, double pixelsPerFrame);
  void setCursorForView();
  void alignUnitLabel();
  // The rounded pixel of a scale-relative sample position, and the same with
  // the scale's verdict on whether it lies on the axis.
  int pixelFor(double sample) const;
  checked_value<long long> checkedPixelFor(double sample) const;
  bool viewEmpty() const { return m_pScale->view.max < m_pScale->view.min; }
  uint64_t viewCount() const { return viewEmpty() ? 0 : m_pScale->view.max - m_pScale->view.min + 1; }

  TimeScale* m_pScale;
  TimeUnit m_eUnit;
  float m_fFrameRate = 30;
  bool m_bDropFrame = false;
  uint64_t m_uTimeOffset = 0;
  checked_value<unsigned int> m_labelFont;
  checked_value<unsigned int> m_labelFontOverride;
  Text* m_pUnitLabel = nullptr;
  std::vector<Label> m_labels;
  std::map<std::string, Label> m_labelPool;
  std::vector<int> m_largeTicks, m_smallTicks, m_labelledTicks;
  int m_nLabelTop = 4;
  int m_nLabelGap = 3;
  unsigned int m_uMinLabelSpacing = 50;
  bool m_bBracketBorder = false;
  bool m_bBorderSuppressed = false;
  bool m_bOpaque = true;
  bool m_bShadowsVisible = true;
  bool m_bLabelsRightOfTick = false;
  checked_value<unsigned int> m_minLabelX;
  bool m_bUnitLabelRight = false;
  checked_value<int> m_unitLabelX;
  unsigned int m_uLabelColor = 0x78BFFF80u;
  unsigned int m_uShadowColor = 0xFF000000u;
  unsigned int m_uBackgroundColor = 0xFF000000u;
  unsigned int m_uBorderColor = 0x78BFFF80u;
  unsigned int m_uTickColor = 0xFF868686u;
  Point m_shadowOffset{1, 1};
  unsigned int m_uSmallTickHeight = 2;
  unsigned int m_uLargeTickHeight = 4;
  bool m_bInteractive = true;
  uint64_t m_uDragAnchor = 0;
  bool m_bDragging = false;
  bool m_bPointerOutside = false;
  int m_nLaidOutWidth = 0;
  bool m_bLaidOut = false;
};

}  // namespace UI
