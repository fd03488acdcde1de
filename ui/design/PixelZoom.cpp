/*
 * Magnifies the part of a target frame around the mouse and shows the colour and position of the
 * pixel there, with optional grid and rulers. A timer asks for repaints, and the work happens in
 * the paint: it takes a snapshot of the target, chooses the source area, draws it enlarged and
 * then lays the overlays and read-outs on top. The source and zoom rectangles left by the last
 * paint are what the mouse handlers use to turn a window point into a source pixel. Freezing stops
 * the view from following the mouse, lets a drag measure an area, and holds back a change of
 * target until it ends.
 */
#include "ui/design/PixelZoom.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "TsBase/Util/ConfigFile.h"
#include "TsBase/Util/Pasteboard.h"
#include "controller/ParamConfigFile.h"
#include "controller/ParamMemory.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/Menu.h"
#include "ui/core/Canvas.h"
#include "ui/core/Cursor.h"
#include "ui/core/Frame.h"
#include "ui/core/Orientation.h"
#include "ui/core/Screenshots.h"
#include "ui/core/SimpleTimer.h"
#include "ui/design/mode/Design.h"
#include "ui/graphics/AGGInlineRenderer.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/Font.h"
#include "ui/graphics/MemoryDrawContext.h"
#include "ui/widgets/CheckBox.h"
#include "ui/widgets/controls/MultiText.h"
#include "ui/widgets/simple/SimpleSliderGroup.h"

namespace UI {

namespace {

constexpr unsigned kBlack = 0xFF000000u;
constexpr unsigned kWhite = 0xFFFFFFFFu;
constexpr unsigned kBackground = 0xFFEEEEEEu;
// Rows below the zoom area for the read-outs and controls.
constexpr int kBottomRows = 115;

int roundHalfAway(float value) { return static_cast<int>(std::lround(value)); }

// Passes three integers whatever the pattern uses; snprintf ignores the surplus ones, so "%d x %d"
// works with the default for c. Text beyond 95 characters is cut off.
String format(const char* pattern, int a, int b, int c = 0) {
  char text[96];
  std::snprintf(text, sizeof text, pattern, a, b, c);
  return String(text);
}

unsigned red(unsigned c) { return (c >> 16) & 0xFF; }
unsigned green(unsigned c) { return (c >> 8) & 0xFF; }
unsigned blue(unsigned c) { return c & 0xFF; }

}  // namespace

PixelZoom::PixelZoom(Frame* frame, std::shared_ptr<Util::ConfigFile> configFile)
    : Window(frame, nullptr, "PixelZoom"), m_spConfigFile(std::move(configFile)) {
  // Mouse moves over the target are not reported here, so the view is repainted every 50 ms and
  // reads the mouse position anew each time.
  m_pRefreshTimer = std::make_unique<SimpleTimer>([this] { onTimer(); }, 50);
  Util::ConfigFile* store = m_spConfigFile.get();
  m_pZoomFactor = std::make_unique<Controller::FloatParamConfigFile>(store, "PixelZoomFactor", 8.0f,
                                                                       value_range<float>(4.0f, 32.0f));
  m_pZoomFactorSlider = new SimpleSliderGroup(frame, this, "Zoom Factor Slider", "Zoom factor",
                                              OrientationHorizontal, m_pZoomFactor.get());
  m_pZoomFactorSlider->setDecimalPlaces(0);
  m_pZoomFactorSlider->setUnitText("x");
  m_pZoomFactorSlider->setUnitLabelOffset(19, 0);
  m_pRulerSize = std::make_unique<Controller::FloatParamConfigFile>(store, "PixelZoomRulerSize", 10.0f,
                                                                      value_range<float>(4.0f, 32.0f));
  m_pRulerSizeSlider = new SimpleSliderGroup(frame, this, "Ruler Size Slider", "Ruler size", OrientationHorizontal,
                                             m_pRulerSize.get());
  m_pRulerSizeSlider->setDecimalPlaces(0);
  m_pRulerSizeSlider->setUnitText("px");
  m_pRulerSizeSlider->setUnitLabelOffset(19, 0);
  m_pShowRuler = std::make_unique<Controller::BoolParamConfigFile>(true, store, "PixelZoomShowRuler", false);
  m_pShowRulerCheckBox = new CheckBox(frame, this, "Show Ruler CheckBox", "Show rulers", m_pShowRuler.get());
  m_pShowGrid = std::make_unique<Controller::BoolParamConfigFile>(false, store, "PixelZoomShowGrid", false);
  m_pShowGridCheckBox = new CheckBox(frame, this, "Show Grid CheckBox", "Show grid", m_pShowGrid.get());
  m_pFreeze = std::make_unique<Controller::BoolParamMemory>(false);
  m_pFreezeCheckBox = new CheckBox(frame, this, "Freeze CheckBox", "Freeze (alt+F)", m_pFreeze.get());
  m_pFreezeCheckBox->setFixedSize(14, 14);
  if (MultiText* label = m_pFreezeCheckBox->getLabelWindow())
    label->setProperty<String>(
        "ToolTip", String("When frozen, click in the zoom view to see colors and coordinates.\nClick and drag to measure."));
  m_freezeConnection = m_pFreeze->valueChanged.connect([this](const bool& value) { onFreezeChanged(value); });
}

PixelZoom::~PixelZoom() {
  // The freeze handler and the timer callback both hold this object, so they are cut off first;
  // neither can then run while the members below are being torn down.
  m_freezeConnection.disconnect();
  m_pRefreshTimer.reset();
  m_spZoomedImage.reset();
  // The controls' bindings end before the parameters go.
  deleteOrDetachChildren();
  m_pZoomFactorSlider = m_pRulerSizeSlider = nullptr;
  m_pShowGridCheckBox = m_pShowRulerCheckBox = m_pFreezeCheckBox = nullptr;
  m_pZoomFactor.reset();
  m_pRulerSize.reset();
  m_pShowGrid.reset();
  m_pShowRuler.reset();
  m_pFreeze.reset();
  // Released after the parameters, which were built on a plain pointer to this store.
  m_spConfigFile.reset();
}

// Null drops the target and any waiting frame at once, even while frozen. A new frame given while
// frozen is only remembered, so the picture being measured does not change. If the frame does not
// draw into a memory context, the cast gives null and the paint stops after the background.
void PixelZoom::setTargetFrame(Frame* frame) {
  if (!frame) {
    m_pTargetFrame = nullptr;
    m_pTargetContext = nullptr;
    m_pPendingFrame = nullptr;
    return;
  }
  if (isFrozen()) {
    m_pPendingFrame = frame;
    return;
  }
  m_pTargetFrame = frame;
  m_pPendingFrame = nullptr;
  m_pTargetContext = dynamic_cast<MemoryDrawContext*>(frame->getDrawContext());
}

bool PixelZoom::isFrozen() const { return m_pFreeze && m_pFreeze->get(); }

float PixelZoom::getZoomFactor() const { return m_pZoomFactor->get(); }

// Source pixels are drawn as whole squares, so the factor is rounded: 7.6 gives cells of 8. The
// floor of 1 matters because the result is used as a divisor.
int PixelZoom::cell() const { return std::max(1, roundHalfAway(m_pZoomFactor->get())); }

void PixelZoom::toggleFreeze() { m_pFreeze->setInOneGesture(!m_pFreeze->get()); }

void PixelZoom::onFreezeChanged(bool value) {
  // The parameter itself must also read as off, because setTargetFrame asks it again and would
  // otherwise just put the frame back on hold.
  if (!value && m_pPendingFrame && !m_pFreeze->get()) setTargetFrame(m_pPendingFrame);
}

void PixelZoom::appendTabOrder(std::vector<Window*>& windows) const {
  windows.push_back(m_pZoomFactorSlider);
  windows.push_back(m_pRulerSizeSlider);
  windows.push_back(m_pFreezeCheckBox);
  windows.push_back(m_pShowGridCheckBox);
  windows.push_back(m_pShowRulerCheckBox);
}

void PixelZoom::onTimer() {
  if (!isVisible() || !getFrame()) return;
  Native::HostWindow* host = getFrame()->getHostWindow();
  if (host && !host->isVisible()) return;
  invalidate();
}

void PixelZoom::layoutChildren() {
  const int w = getWidth(), h = getHeight();
  // The sliders give way to the check boxes on the right: a width of 300 leaves them 155, and from
  // 335 on they stay at 190. Each control below is placed from the rectangle of the one above it,
  // so the order of these calls matters.
  const int sliderWidth = std::min(w - 145, 190);
  m_pZoomFactorSlider->setBounds(5, h - 52, sliderWidth, 14);
  m_pRulerSizeSlider->setBounds(5, m_pZoomFactorSlider->getRect().bottom + 20, sliderWidth, 14);
  m_pFreezeCheckBox->setBounds(w - 102, h - 55, 14, 14);
  const Rect& freeze = m_pFreezeCheckBox->getRect();
  m_pShowGridCheckBox->setBounds(freeze.left, freeze.bottom + 5, freeze.width(), freeze.height());
  const Rect& grid = m_pShowGridCheckBox->getRect();
  m_pShowRulerCheckBox->setBounds(grid.left, grid.bottom + 5, grid.width(), grid.height());
}

// ---- Paint ---------------------------------------------------------------------------------

void PixelZoom::draw(DrawContext& dc) {
  const int w = getWidth(), h = getHeight();
  dc.fillRect(Rect(0, w - 1, 0, h - 1), 1, kBackground, 255);
  if (!m_pTargetFrame || !m_pTargetContext || !m_pTargetContext->getDIBSection()) return;
  // One snapshot serves the whole paint, so the enlarged pixels and the colour read-out come from
  // the same picture even if the target is drawn again meanwhile.
  const std::shared_ptr<DIBits> snapshot = m_pTargetContext->snapshot();
  if (!snapshot || snapshot->isEmpty() || snapshot->getWidth() == 0 || snapshot->getHeight() == 0) return;
  if (!updateSourceArea(*snapshot)) {
    Font* font = getCanvas() ? getCanvas()->getFont() : nullptr;
    if (font) {
      const Rect all(0, w - 1, 0, h - 1);
      dc.drawTextAligned(font, all, Point(0, -7), "Make this window larger to", kBlack, 255, 1, 1);
      dc.drawTextAligned(font, all, Point(0, 7), "use the Pixel Zoom tool.", kBlack, 255, 1, 1);
    }
    return;
  }
  // The order matters beyond layering: this call sets the zoom rectangle that the grid, rulers and
  // measurement draw from, and drawMeasurement settles the picked and measured points that
  // drawReadouts then reads.
  drawZoomedPixels(dc, *snapshot);
  if (m_pShowGrid->get()) drawGrid(dc);
  if (m_pShowRuler->get()) drawRulers(dc);
  drawMeasurement(dc);
  drawReadouts(dc, *snapshot);
  Window::draw(dc);
}

// Chooses which source pixels are shown and returns false when not even one cell fits. With a
// window of 408 by 519 and cells of 8, (408 - 8) / 8 and (519 - 119) / 8 give 50 columns and 50
// rows, or fewer if the snapshot is smaller.
bool PixelZoom::updateSourceArea(const DIBits& snapshot) {
  const int c = cell();
  const int colsFit = (getWidth() - 8) / c, rowsFit = (getHeight() - 119) / c;
  const int sw = snapshot.getWidth(), sh = snapshot.getHeight();
  if (colsFit < 1 || rowsFit < 1) return false;
  const int cols = std::min(colsFit, sw), rows = std::min(rowsFit, sh);
  const bool frozen = isFrozen();
  // While frozen the stored point is kept instead of the mouse position, but it is still clamped,
  // because the snapshot may have become smaller since it was picked.
  Point p = frozen ? m_pickPoint : m_pTargetFrame->getMousePosition();
  p.x = std::max(0, std::min(sw - 1, p.x));
  p.y = std::max(0, std::min(sh - 1, p.y));
  m_pickPoint = p;
  if (!frozen) {
    m_centerPoint = p;
  } else {
    m_centerPoint.x = std::max(0, std::min(sw - 1, m_centerPoint.x));
    m_centerPoint.y = std::max(0, std::min(sh - 1, m_centerPoint.y));
  }
  int left = m_centerPoint.x - cols / 2, top = m_centerPoint.y - rows / 2;
  // This needs the cell size and source rectangle of the previous paint, so it must come before
  // both are overwritten. Say columns 75 to 124 were shown around 100 and the new cell size fits
  // 40. A selection around 90 keeps the left edge and shows 75 to 114; one around 110 keeps the
  // right edge and shows 85 to 124. The centre moves along, so later paints stay there.
  if (frozen && c > m_nCellSize) {
    // Zooming in keeps the side of the old area on which the selection lies.
    const int mx = std::min(m_pickPoint.x, m_measurePoint.x) + (std::abs(m_pickPoint.x - m_measurePoint.x) + 1) / 2;
    const int my = std::min(m_pickPoint.y, m_measurePoint.y) + (std::abs(m_pickPoint.y - m_measurePoint.y) + 1) / 2;
    if (mx != m_centerPoint.x || my != m_centerPoint.y) {
      if (mx < m_centerPoint.x)
        left = m_sourceRect.left;
      else if (mx > m_centerPoint.x)
        left = m_sourceRect.right - cols + 1;
      if (my < m_centerPoint.y)
        top = m_sourceRect.top;
      else if (my > m_centerPoint.y)
        top = m_sourceRect.bottom - rows + 1;
      m_centerPoint = Point(left + cols / 2, top + rows / 2);
    }
  }
  m_nCellSize = c;
  // Shifts the area back inside the snapshot without shrinking it; this works because cols and
  // rows never exceed its size. For a snapshot 800 wide with 50 columns, a centre at 790 gives
  // left 765, which is moved to 750.
  if (left < 0)
    left = 0;
  else if (left + cols - 1 >= sw)
    left = sw - cols;
  if (top < 0)
    top = 0;
  else if (top + rows - 1 >= sh)
    top = sh - rows;
  m_sourceRect = Rect(left, left + cols - 1, top, top + rows - 1);
  return true;
}

void PixelZoom::drawZoomedPixels(DrawContext& dc, const DIBits& snapshot) {
  // The zoom area is a whole number of cells, and the remainder of the window becomes an even
  // margin: 50 columns of 8 in a width of 408 start at 4 and end at 403.
  const int zw = m_sourceRect.width() * m_nCellSize, zh = m_sourceRect.height() * m_nCellSize;
  const int left = (getWidth() - zw) / 2, top = (getHeight() - kBottomRows - zh) / 2;
  m_zoomRect = Rect(left, left + zw - 1, top, top + zh - 1);
  if (!m_bCircleMode) {
    m_spZoomedImage = DIBits::create(Size(zw, zh));
    DIBits::stretchCopy(&snapshot, m_sourceRect, m_spZoomedImage.get(), m_spZoomedImage->getRect(), 0);
    dc.drawDIBits(m_spZoomedImage.get(), m_spZoomedImage->getRect(), Point(m_zoomRect.left, m_zoomRect.top), 255);
    return;
  }
  // Each source pixel becomes a disc slightly smaller than its cell: cells of 8 give a radius of
  // 3.5, which leaves a gap between neighbours. The alpha bits are forced on so that the
  // snapshot's own alpha has no effect.
  AGGInlineRenderer renderer("PixelZoom Circle Renderer", &dc);
  const float half = m_nCellSize * 0.5f;
  for (int i = 0; i < m_sourceRect.width(); ++i)
    for (int j = 0; j < m_sourceRect.height(); ++j)
      renderer.fillCircle(snapshot.getPixel(m_sourceRect.left + i, m_sourceRect.top + j) | 0xFF000000u,
                          m_zoomRect.left + i * m_nCellSize + half + 0.5f, m_zoomRect.top + j * m_nCellSize + half + 0.5f,
                          half - 0.5f);
}

void PixelZoom::drawGrid(DrawContext& dc) {
  const int zw = m_zoomRect.width(), zh = m_zoomRect.height();
  // The comparison includes the end, so the last cell gets its closing line too: 400 pixels with
  // cells of 8 give 51 lines, the last one a pixel beyond the zoom rectangle.
  for (int k = 0; k * m_nCellSize <= zw; ++k) {
    const int x = m_zoomRect.left + k * m_nCellSize;
    dc.drawLine(Point(x, m_zoomRect.top), Point(x, m_zoomRect.bottom + 1), kBlack, false, 255);
  }
  for (int k = 0; k * m_nCellSize <= zh; ++k) {
    const int y = m_zoomRect.top + k * m_nCellSize;
    dc.drawLine(Point(m_zoomRect.left, y), Point(m_zoomRect.right + 1, y), kBlack, false, 255);
  }
}

void PixelZoom::drawRulers(DrawContext& dc) {
  // The ruler size counts source pixels, so the spacing on screen is that many cells: 10 with
  // cells of 8 gives a line every 80 pixels. With the grid on, lines are two pixels thick to stand
  // out from it. If the width is not a multiple of the spacing, no line closes the right edge.
  const int step = std::max(1, roundHalfAway(m_pRulerSize->get()));
  const int g = m_pShowGrid->get() ? 1 : 0;
  const int d = m_nCellSize * step;
  const int zw = m_zoomRect.width(), zh = m_zoomRect.height();
  for (int k = 0; k * d <= zw; ++k) {
    const int x = m_zoomRect.left + k * d;
    dc.fillRect(Rect(x, x + g, m_zoomRect.top - 2, m_zoomRect.bottom + 2 + g), 1, kBlack, 255);
  }
  for (int k = 0; k * d <= zh; ++k) {
    const int y = m_zoomRect.top + k * d;
    dc.fillRect(Rect(m_zoomRect.left - 2, m_zoomRect.right + 2 + g, y, y + g), 1, kBlack, 255);
  }
}

void PixelZoom::drawMeasurement(DrawContext& dc) {
  // After a scroll or resize either point may lie outside the visible area; both then fall back to
  // the centre, so the outline stays inside the picture.
  if (!m_sourceRect.contains(m_pickPoint) || !m_sourceRect.contains(m_measurePoint))
    m_pickPoint = m_measurePoint = m_centerPoint;
  if (!isFrozen()) m_measurePoint = m_pickPoint;
  const int x0 = std::min(m_pickPoint.x, m_measurePoint.x), x1 = std::max(m_pickPoint.x, m_measurePoint.x);
  const int y0 = std::min(m_pickPoint.y, m_measurePoint.y), y1 = std::max(m_pickPoint.y, m_measurePoint.y);
  // Both end pixels count, so picking 80 and measuring to 84 gives 5. With the source starting at
  // 75, the zoom area at 4 and cells of 8, the outline runs from 4 + 5 * 8 = 44 to 83.
  const int sw = x1 - x0 + 1, sh = y1 - y0 + 1;
  Rect r;
  r.left = m_zoomRect.left + (x0 - m_sourceRect.left) * m_nCellSize;
  r.right = r.left + sw * m_nCellSize - 1;
  r.top = m_zoomRect.top + (y0 - m_sourceRect.top) * m_nCellSize;
  r.bottom = r.top + sh * m_nCellSize - 1;
  if (m_pShowGrid->get()) {
    ++r.right;
    ++r.bottom;
  }
  // A white outline with a black one around it stays visible on dark and light pixels alike.
  dc.fillRect(r, 0, kWhite, 255);
  dc.fillRect(Rect(r.left - 1, r.right + 1, r.top - 1, r.bottom + 1), 0, kBlack, 255);
  if (m_pickPoint == m_measurePoint) return;
  Font* font = getCanvas() ? getCanvas()->getFont() : nullptr;
  if (!font) return;
  const String label = format("%d x %d", sw, sh);
  const int tw = font->getTextWidth(label);
  const int cx = r.left + (r.right + 1 - r.left) / 2;
  Rect box;
  box.left = cx - (tw + 4) / 2;
  box.right = box.left + tw + 3;
  box.top = r.bottom + 2;
  box.bottom = r.bottom + 14;
  dc.fillRect(box, 1, kBlack, 136);
  dc.drawText(font, Point(box.left + 2, box.top), label, kWhite, 255);
}

void PixelZoom::drawReadouts(DrawContext& dc, const DIBits& snapshot) {
  const int h = getHeight();
  const int x0 = std::min(m_pickPoint.x, m_measurePoint.x), y0 = std::min(m_pickPoint.y, m_measurePoint.y);
  // For a measured area the colour and position are those of its top left pixel, whichever way it
  // was dragged. The colour is also kept for the swatch's context menu, which thus offers what was
  // last painted.
  const unsigned c = snapshot.getPixel(x0, y0);
  dc.fillRect(Rect(6, 19, h - 105, h - 92), 1, c | 0xFF000000u, 255);
  dc.fillRect(Rect(5, 20, h - 106, h - 91), 0, kBlack, 255);
  m_uSwatchColor = c;
  Font* font = getCanvas() ? getCanvas()->getFont() : nullptr;
  if (!font) return;
  const int r = static_cast<int>(red(c)), g = static_cast<int>(green(c)), b = static_cast<int>(blue(c));
  dc.drawText(font, Point(25, h - 105), format("0x%02X 0x%02X 0x%02X", r, g, b), kBlack, 255);
  dc.drawText(font, Point(130, h - 105), format("(%d %d %d)", r, g, b), kBlack, 255);
  dc.drawText(font, Point(5, h - 85), format("Pos in frame: (%d, %d)", x0, y0), kBlack, 255);
}

// ---- Mouse ---------------------------------------------------------------------------------

bool PixelZoom::onMouseLeftPress(const Point& pt, unsigned) {
  // Picking works only while frozen; otherwise the next paint would replace the point with the
  // mouse position. A click 40 pixels into the zoom area with cells of 8 picks the sixth column,
  // source left + 5.
  if (isFrozen() && m_zoomRect.contains(pt)) {
    const int c = cell();
    m_pickPoint = m_measurePoint = Point(m_sourceRect.left + (pt.x - m_zoomRect.left) / c,
                                         m_sourceRect.top + (pt.y - m_zoomRect.top) / c);
    // The capture marks the drag: onMouseMove measures only while this window holds it, and it
    // keeps the moves coming when the pointer leaves the window.
    if (getFrame()) getFrame()->setMouseCapture(this);
    invalidate();
  }
  return true;
}

bool PixelZoom::onMouseMove(const Point& pt, unsigned) {
  if (isFrozen() && getFrame() && getFrame()->getCaptureWindow() == this) {
    const int c = cell();
    // A drag beyond the zoom area sticks to its outermost pixel: with 50 columns of 8, a point 496
    // pixels in gives 62, which is held at 49.
    const int ox = std::max(0, std::min(m_sourceRect.width() - 1, (pt.x - m_zoomRect.left) / c));
    const int oy = std::max(0, std::min(m_sourceRect.height() - 1, (pt.y - m_zoomRect.top) / c));
    m_measurePoint = Point(m_sourceRect.left + ox, m_sourceRect.top + oy);
  } else {
    // Without a drag the measured area collapses to the picked pixel, so a measurement lasts until
    // the first move after the button is released.
    m_measurePoint = m_pickPoint;
  }
  return true;
}

bool PixelZoom::onMouseLeftRelease(const Point&, unsigned) {
  if (getFrame() && getFrame()->getCaptureWindow() == this) getFrame()->clearMouseCapture();
  return true;
}

bool PixelZoom::onMouseWheel(const Point& pt, int delta, unsigned) {
  if (!m_zoomRect.contains(pt)) return false;
  // A delta of 40 changes the factor by 1, so 120 takes it from 8 to 11.
  m_pZoomFactor->setInOneGesture(m_pZoomFactor->get() + static_cast<float>(delta) * 0.025f);
  return true;
}

bool PixelZoom::onMouseRightPress(const Point& pt, unsigned) {
  const int w = getWidth(), h = getHeight();
  // The area spans the colour texts beside the swatch as well, so a right click on the numbers
  // opens the same menu.
  if (Rect(5, 220, h - 106, h - 91).contains(pt)) {
    executeColorSwatchContextMenu();
    return true;
  }
  if (m_zoomRect.contains(pt)) {
    executeZoomAreaContextMenu();
    return true;
  }
  // A right click in the top right corner switches between square and round pixels. The zoom area
  // is tested first and wins where the two overlap; the click is still reported as unhandled.
  if (pt.x >= w - 5 && pt.y <= 5) m_bCircleMode = !m_bCircleMode;
  return false;
}

// Alpha is dropped from every form: 0xFF102030 gives "102030", "0x10, 0x20, 0x30", "16, 32, 48"
// and the two MakePixel calls.
std::vector<String> PixelZoom::colorTexts(unsigned color) {
  const int r = static_cast<int>(red(color)), g = static_cast<int>(green(color)), b = static_cast<int>(blue(color));
  return {format("%02X%02X%02X", r, g, b), format("0x%02X, 0x%02X, 0x%02X", r, g, b), format("%d, %d, %d", r, g, b),
          format("MakePixel(0x%02X, 0x%02X, 0x%02X)", r, g, b), format("MakePixel(%d, %d, %d)", r, g, b)};
}

void PixelZoom::executeColorSwatchContextMenu() {
  Frame* frame = getFrame();
  if (!frame) return;
  auto menu = std::make_shared<Native::PopupMenu>();
  menu->setInMenuBar(false);
  for (const String& text : colorTexts(m_uSwatchColor)) {
    Signal<>* chosen = menu->addItem(false, String("Copy '%1'").Arg(text));
    // The text is captured by value, because the loop variable is gone by the time an item is
    // chosen.
    if (chosen) chosen->connect([text] { Util::SetPasteboardData(nullptr, checked_value<unsigned>(), {}, text); });
  }
  menu->popUp(frame->getNativeView(), getMouseScreenPosition());
}

void PixelZoom::executeZoomAreaContextMenu() {
  Frame* frame = getFrame();
  if (!frame) return;
  auto menu = std::make_shared<Native::PopupMenu>();
  menu->setInMenuBar(false);
  // The rectangle is worked out now and copied into both handlers, so they act on the area as it
  // was when the menu opened and do not need this window. Each sets it as the capture rectangle
  // before taking the screenshot; without a design object that step is skipped and the screenshot
  // call still runs.
  const Rect area = m_zoomRect.offset(getAbsolutePosition());
  Signal<>* copy = menu->addItem(false, "Copy zoom area to clipboard");
  Signal<>* save = menu->addItem(false, "Save zoom area as a PNG");
  if (copy)
    copy->connect([frame, area] {
      if (Design* design = frame->getDesign()) design->setCaptureRect(area);
      copyScreenshotToPasteboard(frame);
    });
  if (save)
    save->connect([frame, area] {
      if (Design* design = frame->getDesign()) design->setCaptureRect(area);
      saveScreenshot(frame);
    });
  menu->popUp(frame->getNativeView(), getMouseScreenPosition());
}

}  // namespace UI
