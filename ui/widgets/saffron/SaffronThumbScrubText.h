#pragma once

#include <array>
#include <memory>

#include "TsBase/Util/CheckedValue.h"
#include "ui/widgets/saffron/SaffronScrubText.h"

namespace UI {

class DIBits;

// A styled scrub text drawn as a thumb wheel: a wheel image that turns one
// or more of six frames with every value step, optional arrows beside it,
// the readout and its own caption and units texts. A vertical drag on the
// wheel rolls it; elsewhere the widget scrubs as usual. A double click off
// the readout resets the value. Mirrored, the wheel sits at the right edge
// and its press area and the readout's edit area follow it there.
class SaffronThumbScrubText : public SaffronScrubText {
 public:
  struct Traits {
    String labelText;
    String unitsText;
    bool underline = false;
    bool textOnly = false;
    bool singleLine = false;
    bool showArrows = false;
  };

  SaffronThumbScrubText(Frame* frame, Window* parent, String name, Controller::FloatParam* param, Traits traits);
  SaffronThumbScrubText(Frame* frame, Window* parent, String name, const String& keyPath, Traits traits);
  ~SaffronThumbScrubText() override;

  void setFont(checked_value<unsigned int> font);
  void setSingleLine(bool singleLine);
  void setMirrored(bool mirrored) { m_bMirrored = mirrored; }
  bool isMirrored() const { return m_bMirrored; }
  void setLabelOnLeft(bool onLeft);
  bool isLabelOnLeft() const { return m_bLabelOnLeft; }
  void setLabelOffsets(int x, int y);
  void setLabelYOffset(int y);
  void setReadoutOffsets(int x, int y);
  void setReadoutYOffset(int y);
  void setUnitLabelOffsets(int x, int y);
  void onLabelPressed();

  Text* getThumbLabel() const { return m_pThumbLabel; }
  Text* getThumbUnits() const { return m_pThumbUnits; }
  unsigned int getFrameIndex() const { return m_uFrameIndex; }
  const Rect& getReadoutRect() const { return m_readoutRect; }
  unsigned int getReadoutColor() const { return m_uReadoutColor; }
  // The wheel's press area, widget coordinates (inclusive).
  Rect getWheelPressRect() const;
  bool isDragOnWheel() const { return m_bDragOnWheel; }

  // The thumb keeps its width; only the children are placed again.
  void sizeToContent() override;

  void draw(DrawContext& dc) override;
  Rect getFocusRect() override;
  String getDisplayName() override;
  void onShow() override;
  void onHide() override;
  void onEnabledChanged(bool enabled) override;
  void layoutChildren() override;
  void onPaletteChanged() override;
  void onFocusGained() override;
  void onMetricChanged(unsigned index, int value) override;
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftRelease(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftDoubleClick(const Point& pt, unsigned modifiers) override;
  void editInline() override;
  float combineDragDelta(float dx, float dy) override;
  bool changeValueBy(float delta) override;
  void resetToDefault() override;
  virtual void drawWheel(DrawContext& dc);

 private:
  void init(const Traits& traits);
  void makeCaption(const String& text);
  Text* makeThumbText(Window* parent, const String& name, const String& text, Text** slot);
  void drawReadout(DrawContext& dc);
  Font* thumbFont() const;
  int firstFrameWidth() const;
  int firstFrameHeight() const;
  int readoutTop() const;
  // Where the readout beside the wheel (and the arrows drawn last) starts.
  int readoutLeft() const;

  Text* m_pThumbLabel = nullptr;
  Text* m_pThumbUnits = nullptr;
  bool m_bMirrored = false;
  bool m_bDragOnWheel = false;
  bool m_bSingleLine = false;
  bool m_bTextOnly = false;
  bool m_bShowArrows = false;
  bool m_bLabelOnLeft = false;
  unsigned int m_uReadoutColor = 0;
  checked_value<unsigned int> m_font;
  int m_nReadoutXOffset = 0, m_nReadoutYOffset = 0;
  int m_nUnitLabelXOffset = 0, m_nUnitLabelYOffset = 0;
  Rect m_readoutRect{0, -1, 0, -1};
  std::array<std::shared_ptr<DIBits>, 6> m_frames;
  unsigned int m_uFrameIndex = 0;
  Point m_wheelOrigin{1, 1};
  // The arrows as the cache holds them and this widget's white copy.
  std::shared_ptr<DIBits> m_arrowsSource, m_arrows;
};

}  // namespace UI
