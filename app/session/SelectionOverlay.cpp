#include "app/session/SelectionOverlay.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "TsBase/Util/ConfigFile.h"
#include "TsBase/Util/PropertyTypes.h"
#include "app-frame/application/Application.h"
#include "app/session/TransportState.h"
#include "ui/core/Cursor.h"
#include "ui/core/Frame.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/views/audio-canvas/AmpScale.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/audio-canvas/TimeScale.h"

namespace UI {

namespace {
const char* const kBottomMargin = "Selection Rect Bottom Margin";
const char* const kDottedLines = "Dotted Lines";
const int kEdgeReach = 4;
const int kClickReach = 2;
const value_range<unsigned long long> kNoSelection(1, 0);
const value_range<float> kNoFrequencies(1.0f, 0.0f);

bool segmentationPreference() {
  Util::ConfigFile* config = Application::instance ? Application::instance->getConfigFile() : nullptr;
  return config ? config->GetBool("SegmentationOverlay", true) : true;
}
}  // namespace

SelectionOverlay::SelectionOverlay(AudioCanvas* canvas, Frame* frame, Window* parent, const String& name,
                                   TimeScale* timeScale, FreqScale* freqScale, AmpScale* ampScale,
                                   TransportState* transport)
    : Window(frame, parent, name),
      AudioCanvasWindow(canvas),
      m_pTimeScale(timeScale),
      m_pFreqScale(freqScale),
      m_pAmpScale(ampScale),
      m_pTransport(transport) {
  addStyledProperty<int>(kBottomMargin, Util::PropertyTypeName::Int(), 0);
  m_nBottomMargin = getProperty<int>(kBottomMargin).value_or(0);
  getPropertyChangedSignal(kBottomMargin).connect(this, [this] {
    m_nBottomMargin = getProperty<int>(kBottomMargin).value_or(0);
    invalidate();
  });
  addStyledProperty<bool>(kDottedLines, Util::PropertyTypeName::Bool(), true);
  m_bDottedLines = getProperty<bool>(kDottedLines).value_or(true);
  getPropertyChangedSignal(kDottedLines).connect(this, [this] {
    m_bDottedLines = getProperty<bool>(kDottedLines).value_or(true);
    invalidate();
  });
  setTracksMouseEnterLeave(true);
  if (m_pTimeScale) m_pTimeScale->viewChanged.connect(this, [this] { refresh(); });
  if (m_pFreqScale) m_pFreqScale->changed.connect(this, [this] { refresh(); });
}

SelectionOverlay::~SelectionOverlay() = default;

bool SelectionOverlay::viewEmpty() const { return !m_pTimeScale || m_pTimeScale->isEmpty(); }

int SelectionOverlay::pixelOf(unsigned long long sample) const {
  return static_cast<int>(m_pTimeScale->getPixelForSample(static_cast<uint64_t>(sample), false).get());
}

unsigned long long SelectionOverlay::sampleAt(int x) const {
  return static_cast<unsigned long long>(std::max<int64_t>(0, m_pTimeScale->getSampleAtPixel(x, false, true)));
}

void SelectionOverlay::rebuildRects() {
  m_rects.clear();
  if (m_selection.min > m_selection.max) return;
  SelectionRect r;  // invisible: (0, -1, 0, -1), every side open
  if (!viewEmpty()) {
    const TimeScale::SampleRange& v = m_pTimeScale->view;
    const unsigned long long start = m_selection.min, end = m_selection.max;
    if (std::max<unsigned long long>(start, v.min) <= std::min<unsigned long long>(end, v.max)) {
      r.openLeft = start < v.min;
      r.x0 = r.openLeft ? 0 : pixelOf(start);
      r.openRight = end > v.max;
      r.x1 = r.openRight ? width() - 1 : pixelOf(end);
      r.y0 = 0;
      r.y1 = height() - 1 - m_nBottomMargin;
    }
  }
  m_rects.push_back(r);
}

void SelectionOverlay::updatePlayheadX() {
  m_playheadX.reset();
  if (!m_playheadSample.valid() || viewEmpty()) return;
  const checked_value<int64_t> x = m_pTimeScale->getPixelForSample(static_cast<uint64_t>(m_playheadSample.get()), true);
  if (x.valid()) m_playheadX = static_cast<int>(x.get());
}

void SelectionOverlay::invalidateColumn(const checked_value<int>& x) {
  if (!x.valid()) return;
  const int w = m_spPlayheadImage ? m_spPlayheadImage->getWidth() : 1;
  invalidate(Rect(x.get(), x.get() + w - 1, 0, height() - 1));
}

void SelectionOverlay::refresh() {
  rebuildRects();
  updatePlayheadX();
  invalidate();
  Frame* frame = getFrame();
  if (!frame || frame->getCaptureWindow()) return;
  const Point p = frameToLocal(frame->getMousePosition());
  if (p.x >= 0 && p.x <= width() - 1 && p.y >= 0 && p.y <= height() - 1) updateCursor(p);
}

void SelectionOverlay::setPlayheadPosition(unsigned long long sample) {
  if (m_playheadSample.valid() && m_playheadSample.get() == sample) return;
  const checked_value<int> oldX = m_playheadX;
  m_playheadSample = sample;
  updatePlayheadX();
  invalidateColumn(oldX);
  invalidateColumn(m_playheadX);
}

void SelectionOverlay::setPlayheadImage(const String& path) {
  m_spPlayheadImage = loadEmbeddedImage(path);
  invalidate();
}

void SelectionOverlay::setSelection(const value_range<unsigned long long>& selection,
                                    const value_range<float>& frequencies) {
  m_selection = selection;
  m_frequencies = frequencies;
  rebuildRects();
  invalidate();
}

void SelectionOverlay::getSelection(value_range<unsigned long long>& selection,
                                    value_range<float>& frequencies) const {
  selection = m_selection;
  frequencies = m_frequencies;
}

void SelectionOverlay::setFillColor(unsigned int color, checked_value<uint8_t> alpha) {
  m_uFillColor = color;
  if (alpha.valid()) m_uFillAlpha = alpha.get();
  invalidate();
}

void SelectionOverlay::setEdgeColor(unsigned int color) {
  m_uEdgeColor = color;
  invalidate();
}

void SelectionOverlay::setEdgeAlpha(uint8_t alpha) {
  m_uEdgeAlpha = alpha;
  invalidate();
}

bool SelectionOverlay::isOverSegmentationStrip(const Point& p) const {
  Window* parent = getParent();
  Window* strip = parent ? parent->findChild("Segmentation View") : nullptr;
  if (!strip || !strip->isVisible() || !segmentationPreference()) return false;
  const int bottom = height() - m_nBottomMargin;
  return bottom - strip->getHeight() <= p.y && p.y <= bottom - 1;
}

bool SelectionOverlay::edgeDistances(const Point& p, int& dStart, int& dEnd) const {
  if (m_selection.min > m_selection.max || m_rects.empty()) return false;
  const SelectionRect& r = m_rects.front();
  dStart = r.openLeft ? width() : std::abs(p.x - pixelOf(m_selection.min));
  dEnd = r.openRight ? width() : std::abs(p.x - pixelOf(m_selection.max));
  return true;
}

bool SelectionOverlay::isNearSelectionEdge(const Point& p) const {
  int dStart = 0, dEnd = 0;
  return edgeDistances(p, dStart, dEnd) && (dStart <= kEdgeReach || dEnd <= kEdgeReach);
}

void SelectionOverlay::updateCursor(const Point& p) {
  unsigned kind = Cursor::IBeam;
  if (viewEmpty())
    kind = Cursor::Default;
  else if (isOverSegmentationStrip(p) || p.y >= height() - m_nBottomMargin)
    kind = Cursor::PointingHand;
  else if (m_bSelecting)
    kind = m_bEdgeDrag ? Cursor::ResizeLeftRight : Cursor::IBeam;
  else if (isNearSelectionEdge(p))
    kind = Cursor::ResizeLeftRight;
  setCursor(kind == Cursor::Default ? Cursor() : Cursor(kind));
}

void SelectionOverlay::clearGesture() {
  m_bPressed = false;
  m_bSelecting = false;
  m_bEdgeDrag = false;
  m_bWithinClick = false;
  m_pressPoint.reset();
  m_anchor.reset();
}

bool SelectionOverlay::onMouseLeftPress(const Point& p, unsigned modifiers) {
  if (isOverSegmentationStrip(p) || p.y >= height() - m_nBottomMargin) return false;
  if (modifiers & EventFlagCommand) {
    if (!viewEmpty()) seekRequested(sampleAt(p.x));
    return true;
  }
  if (viewEmpty()) return true;
  m_bSelecting = true;
  m_bPressed = true;
  m_bEdgeDrag = false;
  m_bWithinClick = false;
  if (getFrame()) getFrame()->setMouseCapture(this);
  int dStart = 0, dEnd = 0;
  if (edgeDistances(p, dStart, dEnd) && (dStart <= kEdgeReach || dEnd <= kEdgeReach)) {
    if (dStart < dEnd && dStart <= kEdgeReach) {
      m_pressPoint = Point(pixelOf(m_selection.max), p.y);
      m_anchor = m_selection.max;
    } else {
      m_pressPoint = Point(pixelOf(m_selection.min), p.y);
      m_anchor = m_selection.min;
    }
    m_bEdgeDrag = true;
    return true;
  }
  m_pressPoint = p;
  const unsigned long long s = sampleAt(p.x);
  seekRequested(s);
  m_anchor = s;
  selectionChanged(kNoSelection, kNoFrequencies);
  return true;
}

bool SelectionOverlay::onMouseMove(const Point& p, unsigned) {
  updateCursor(p);
  if (!getFrame() || getFrame()->getCaptureWindow() != this) return false;
  if (!m_pressPoint.valid() || !m_anchor.valid()) return true;
  if (std::abs(p.x - m_pressPoint.get().x) < kClickReach) {
    m_bWithinClick = true;
    return true;
  }
  m_bWithinClick = false;
  const unsigned long long s = sampleAt(p.x), anchor = m_anchor.get();
  m_selection = s > anchor ? value_range<unsigned long long>(anchor, s) : value_range<unsigned long long>(s, anchor);
  if (!m_pTransport || !m_pTransport->playing) seekRequested(m_selection.min);
  if (m_playheadSample.valid() && m_playheadSample.get() > m_selection.max) seekRequested(m_selection.min);
  selectionChanged(m_selection, m_frequencies);
  return true;
}

bool SelectionOverlay::onMouseLeftRelease(const Point&, unsigned) {
  if (!getFrame() || getFrame()->getCaptureWindow() != this) return false;
  getFrame()->clearMouseCapture();
  if (!m_bPressed) return true;
  const bool withinClick = m_bWithinClick, edgeDrag = m_bEdgeDrag;
  const checked_value<unsigned long long> anchor = m_anchor;
  clearGesture();
  if (!withinClick || edgeDrag) {
    const bool hasSelection = m_selection.min <= m_selection.max;
    const bool anchoredAtEnd = edgeDrag && anchor.valid() && anchor.get() == m_selection.max;
    const bool playheadBefore = m_playheadSample.valid() && m_playheadSample.get() < m_selection.min;
    if (hasSelection && (anchoredAtEnd || playheadBefore)) seekRequested(m_selection.min);
    return true;
  }
  selectionChanged(kNoSelection, kNoFrequencies);
  return true;
}

bool SelectionOverlay::onMouseWheel(const Point& p, int delta, unsigned modifiers) {
  if (!(modifiers & EventFlagCommand)) return false;
  const double steps = delta / 120.0;
  if (delta == 0 || !m_pAmpScale) return true;
  const value_range<float> range = m_pAmpScale->getRange();
  if (range.max < range.min) return true;
  checked_value<unsigned> lane;
  for (int i = 0; i < m_pAmpScale->laneCount; ++i) {
    const value_range<int> rows = m_pAmpScale->getLaneBounds(static_cast<unsigned>(i));
    if (rows.min <= p.y && p.y <= rows.max) {
      lane = static_cast<unsigned>(i);
      break;
    }
  }
  const unsigned l = lane.value_or(0u);
  const value_range<int> rows = m_pAmpScale->getLaneBounds(l);
  const double top = rows.min, bottom = std::max(rows.max, rows.min);
  double c = 0.0;
  if (lane.valid())
    c = m_pAmpScale->getPixelForValue(l, false, 0.0).value_or(0);
  else
    c = rows.max < rows.min ? 0 : (rows.max - rows.min + 1) / 2;
  const double f = std::pow(1.1f, static_cast<float>(steps));
  const double newTop = c - (c - top) / f, newBottom = c + (bottom - c) / f;
  const value_range<float> limits = m_pAmpScale->getLimits();
  auto clampToLimits = [&limits](double v) {
    return static_cast<float>(std::min<double>(std::max<double>(v, limits.min), limits.max));
  };
  const float low = clampToLimits(m_pAmpScale->getValueAtPixel(l, false, newBottom));
  const float high = clampToLimits(m_pAmpScale->getValueAtPixel(l, false, newTop));
  if (steps > 0 && high - low < 0.25f) return true;
  m_pAmpScale->setRange(value_range<float>(low, high), false);
  return true;
}

void SelectionOverlay::layoutChildren() {
  const int w = width(), h = height();
  if (m_bLaidOut && m_nLaidOutWidth == w && m_nLaidOutHeight == h) return;
  if (w < 2 || h < 2) return;
  m_nLaidOutWidth = w;
  m_nLaidOutHeight = h;
  m_bLaidOut = true;
  rebuildRects();
  updatePlayheadX();
  invalidate();
}

void SelectionOverlay::draw(DrawContext& dc) {
  const int h = height();
  const unsigned char alpha = getEffectiveAlpha();
  if (!viewEmpty() && m_playheadX.valid()) {
    const int x = m_playheadX.get();
    if (m_spPlayheadImage) {
      const int iw = m_spPlayheadImage->getWidth(), ih = m_spPlayheadImage->getHeight();
      dc.drawDIBits(m_spPlayheadImage.get(), Rect(0, iw - 1, std::max(ih - h, 0), ih - 1), Point(x, 0), alpha);
    } else {
      for (int y = 0; y < h; ++y)
        if (!m_bDottedLines || y % 3 == 0) dc.setPixel(Point(x, y), kPlayheadColor, alpha);
    }
  }
  const int step = m_bDottedLines ? 2 : 1;
  for (const SelectionRect& r : m_rects) {
    if (r.isEmpty()) continue;
    dc.fillRect(Rect(r.x0, r.x1, r.y0, r.y1), 1, m_uFillColor, m_uFillAlpha);
    if (!r.openTop)
      for (int x = r.x0; x <= r.x1; x += step) dc.setPixel(Point(x, r.y0), m_uEdgeColor, m_uEdgeAlpha);
    if (!r.openBottom)
      for (int x = r.x0; x <= r.x1; x += step) dc.setPixel(Point(x, r.y1), m_uEdgeColor, m_uEdgeAlpha);
    const bool playheadOn = m_playheadX.valid();
    if (!r.openLeft && !(playheadOn && m_playheadX.get() == r.x0))
      for (int y = r.y0; y <= r.y1; y += step) dc.setPixel(Point(r.x0, y), m_uEdgeColor, m_uEdgeAlpha);
    if (!r.openRight && !(playheadOn && m_playheadX.get() == r.x1))
      for (int y = r.y0; y <= r.y1; y += step) dc.setPixel(Point(r.x1, y), m_uEdgeColor, m_uEdgeAlpha);
  }
}

}  // namespace UI
