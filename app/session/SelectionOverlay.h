#pragma once

#include <cstdint>
#include <list>
#include <memory>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/UIGeometry.h"
#include "ui/core/Window.h"
#include "ui/views/audio-canvas/AudioCanvas.h"

namespace UI {

class AmpScale;
class DIBits;
class FreqScale;
class TimeScale;
struct TransportState;

// A transparent window over the track's waveform: draws the playhead and the
// time selection and turns left-button gestures into seek and selection
// requests. It never changes the selection itself; its owner hands the
// accepted selection and playhead back through the setters.
class SelectionOverlay : public Window, public AudioCanvasWindow {
 public:
  // Inclusive window coordinates; an open side goes on beyond the window
  // and has no edge line.
  struct SelectionRect {
    int x0 = 0, x1 = -1, y0 = 0, y1 = -1;
    bool openTop = true, openBottom = true, openLeft = true, openRight = true;
    bool isEmpty() const { return x1 < x0 || y1 < y0; }
  };

  static const unsigned int kPlayheadColor = 0xFFFAF716u;

  SelectionOverlay(AudioCanvas* canvas, Frame* frame, Window* parent, const String& name, TimeScale* timeScale,
                   FreqScale* freqScale, AmpScale* ampScale, TransportState* transport);
  ~SelectionOverlay() override;

  void draw(DrawContext& dc) override;
  void layoutChildren() override;
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftRelease(const Point& pt, unsigned modifiers) override;
  bool onMouseMove(const Point& pt, unsigned modifiers) override;
  bool onMouseWheel(const Point& pt, int delta, unsigned modifiers) override;

  // Rebuilds the rectangles and the playhead column from the scale.
  void refresh();
  void setPlayheadPosition(unsigned long long sample);
  // A path the resources lack leaves the dotted line in place.
  void setPlayheadImage(const String& path);
  void setSelection(const value_range<unsigned long long>& selection, const value_range<float>& frequencies);
  void getSelection(value_range<unsigned long long>& selection, value_range<float>& frequencies) const;
  void setFillColor(unsigned int color, checked_value<uint8_t> alpha = checked_value<uint8_t>());
  void setEdgeColor(unsigned int color);
  void setEdgeAlpha(uint8_t alpha);

  Signal<unsigned long long>& getSeekRequestedSignal() { return seekRequested; }
  Signal<value_range<unsigned long long>, value_range<float>>& getSelectionChangedSignal() { return selectionChanged; }

  // Asks that the playhead move to a sample.
  Signal<unsigned long long> seekRequested;
  // Proposes a new selection ((1, 0) asks to clear it).
  Signal<value_range<unsigned long long>, value_range<float>> selectionChanged;

  const std::list<SelectionRect>& getRects() const { return m_rects; }
  checked_value<int> getPlayheadX() const { return m_playheadX; }
  bool hasPlayheadImage() const { return static_cast<bool>(m_spPlayheadImage); }

 private:
  int width() const { return getWidth(); }
  int height() const { return getHeight(); }
  bool viewEmpty() const;
  int pixelOf(unsigned long long sample) const;
  unsigned long long sampleAt(int x) const;
  void rebuildRects();
  void updatePlayheadX();
  void invalidateColumn(const checked_value<int>& x);
  void updateCursor(const Point& p);
  bool isOverSegmentationStrip(const Point& p) const;
  // Distances to the selection's start and end columns (the width for an
  // open side); false without a selection.
  bool edgeDistances(const Point& p, int& dStart, int& dEnd) const;
  bool isNearSelectionEdge(const Point& p) const;
  void clearGesture();

  TimeScale* m_pTimeScale;
  FreqScale* m_pFreqScale;
  AmpScale* m_pAmpScale;
  TransportState* m_pTransport;
  checked_value<unsigned long long> m_playheadSample;
  checked_value<int> m_playheadX;
  bool m_bPressed = false;
  bool m_bWithinClick = false;
  bool m_bEdgeDrag = false;
  bool m_bSelecting = false;
  checked_value<Point> m_pressPoint;
  checked_value<unsigned long long> m_anchor;
  value_range<unsigned long long> m_selection{1, 0};
  value_range<float> m_frequencies{1.0f, 0.0f};
  std::list<SelectionRect> m_rects;
  std::shared_ptr<DIBits> m_spPlayheadImage;
  unsigned int m_uFillColor = 0xFFFFFFFFu;
  unsigned int m_uEdgeColor = 0xFFFFFFFFu;
  uint8_t m_uFillAlpha = 180;
  uint8_t m_uEdgeAlpha = 255;
  int m_nBottomMargin = 0;
  bool m_bDottedLines = true;
  int m_nLaidOutWidth = -1, m_nLaidOutHeight = -1;
  bool m_bLaidOut = false;
};

}  // namespace UI
