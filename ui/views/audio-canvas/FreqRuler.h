#pragma once

// The ruler of a frequency axis: ticks, frequency labels and the caption
// "Hz" along a horizontal axis or beside vertical lanes. Dragging pans the
// scale, the wheel zooms it about the pointer, a double-click or an
// Option-click resets it, a right-button release is reported.
#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "ui/core/Orientation.h"
#include "ui/core/Window.h"
#include "ui/views/audio-canvas/AudioCanvas.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/audio-canvas/RulerBase.h"

namespace UI {

class Text;

class FreqRuler : public RulerWindow {
 public:
  struct Label {
    String text;
    int position;
    std::shared_ptr<Text> label;
  };

  FreqRuler(AudioCanvas* canvas, Frame* frame, Window* parent, const String& name, Orientation orientation,
            FreqScale* scale, int thickness, bool border, const checked_value<unsigned int>& font);
  ~FreqRuler() override;

  Signal<> layoutChanged;

  void updateLayout();
  void setKiloLabels(bool on);
  void setLabelsBelowTicks(bool on);
  void setFont(const checked_value<unsigned int>& font);
  void resetRange();
  // The visible range becomes the frequencies at two pixels (lane 0,
  // clamped), unforced.
  void zoomToPixels(int low, int high);
  checked_value<unsigned int> getLaneAt(int position) const;
  // The text of a label of hz with the given decimals.
  String formatFrequency(float hz, int decimals) const;

  FreqScale* getScale() const { return m_pScale; }
  Orientation getOrientation() const { return m_eOrientation; }
  bool isVertical() const { return m_eOrientation == OrientationVertical; }
  bool hasBorder() const { return m_bBorder; }
  Text* getCaption() const { return m_pCaption; }
  const std::vector<Label>& getLabels() const { return m_labels; }
  const std::vector<int>& getMajorTicks() const { return m_majorTicks; }
  const std::vector<int>& getMinorTicks() const { return m_minorTicks; }
  // Positions of the ticks whose label shows, in label order.
  const std::vector<int>& getLabelledTicks() const { return m_labelledTicks; }
  const checked_value<int>& getLaidOutLength() const { return m_laidOutLength; }
  bool isDragging() const { return m_dragLane.valid(); }

  void draw(DrawContext& dc) override;
  void layoutChildren() override;
  void onPaletteChanged() override;
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftRelease(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftDoubleClick(const Point& pt, unsigned modifiers) override;
  bool onMouseMove(const Point& pt, unsigned modifiers) override;
  bool onMouseWheel(const Point& pt, int delta, unsigned modifiers) override;
  virtual void onLabelsRebuilt() {}

  void autoScroll(const Point& pt) override;

  // Read by the styled ruler only.
  bool edgeLine = false;
  // Applied at the next layout or palette change.
  bool shadows = true;
  unsigned int labelColor = ruler_colors::kLabel;
  unsigned int shadowColor = ruler_colors::kShadow;

  static const unsigned int kSeparators = ruler_colors::kSeparators;
  static const unsigned int kDark = ruler_colors::kBackground;
  static const unsigned int kOutline = ruler_colors::kOutline;
  static const unsigned int kTicks = ruler_colors::kTicks;

 private:
  int axisLength() const { return isVertical() ? getHeight() : getWidth(); }
  int axisCoordinate(const Point& pt) const { return isVertical() ? pt.y : pt.x; }
  unsigned laneTotal() const;
  void buildMelBarkLabels();
  void buildLogLabels();
  void buildLinearLabels();
  void buildCandidateLabels(bool melBark);
  std::shared_ptr<Text> makeLabel(const String& name, const String& text);
  void placeCaption();

  Orientation m_eOrientation;
  FreqScale* m_pScale;
  Text* m_pCaption = nullptr;
  std::vector<Label> m_labels;
  std::vector<int> m_majorTicks, m_minorTicks, m_labelledTicks;
  checked_value<int> m_laidOutLength;
  bool m_bBorder;
  bool m_bLeftRuler = false;
  bool m_bKilo = false;
  bool m_bLabelsBelowTicks = false;
  checked_value<unsigned int> m_font;
  checked_value<unsigned int> m_dragLane;
  checked_value<int> m_lastDragPosition;
  Point m_shadowOffset{1, 1};
};

}  // namespace UI
