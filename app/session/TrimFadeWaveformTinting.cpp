/*
 * Turns four boundary columns into four areas and paints them: flat fills outside the trims,
 * gradients along the fades. setBoundaries computes the areas and hands each to store, which
 * invalidates what changed; draw later paints from the stored areas. Until the first setBoundaries
 * call all four are empty and nothing is painted.
 */
#include "app/session/TrimFadeWaveformTinting.h"

#include <algorithm>

#include "TsBase/Util/PropertyTypes.h"
#include "ui/graphics/AGGInlineRenderer.h"
#include "ui/graphics/AGGRenderHelper.h"

namespace UI {

namespace {
const char* const kOverlayColor = "Cropped Audio Overlay Color";

// The ends may come in either order. Both are inclusive, so equal ends still give one column.
TrimFadeWaveformTinting::Area Columns(int a, int b, int y0, int y1) {
  TrimFadeWaveformTinting::Area area;
  area.x0 = std::min(a, b);
  area.x1 = std::max(a, b);
  area.y0 = y0;
  area.y1 = y1;
  return area;
}

void FillGradient(AGGInlineRenderer& renderer, const TrimFadeWaveformTinting::Area& a, unsigned int left,
                  unsigned int right) {
  // Inclusive columns become polygon edges: 10..19 spans x 10 to 20, hence the + 1. The fifth
  // point repeats the first to close the outline.
  const float x0 = float(a.x0), x1 = float(a.x1 + 1), y0 = float(a.y0), y1 = float(a.y1 + 1);
  const float xs[] = {x0, x0, x1, x1, x0};
  const float ys[] = {y0, y1, y1, y0, y0};
  renderer.fillPolygonWithGradient(xs, ys, 5, left, right, Horizontal);
}
}  // namespace

TrimFadeWaveformTinting::TrimFadeWaveformTinting(Frame* frame, Window* parent, String name)
    : Window(frame, parent, std::move(name)) {
  addStyleClass("TrimFadeWaveformTinting");
  addStyledProperty<unsigned int>(String(kOverlayColor), Util::PropertyTypeName::Color(), kDefaultOverlayColor);
}

TrimFadeWaveformTinting::~TrimFadeWaveformTinting() = default;

void TrimFadeWaveformTinting::store(Area& stored, const Area& next) {
  if (stored == next) return;
  // The old place must be repainted too, or its shade would stay behind when an area shrinks or
  // moves.
  if (!stored.isEmpty()) invalidate(Rect(stored.x0, stored.x1, stored.y0, stored.y1));
  if (!next.isEmpty()) invalidate(Rect(next.x0, next.x1, next.y0, next.y1));
  stored = next;
}

void TrimFadeWaveformTinting::setBoundaries(int trimStart, int fadeInEnd, int fadeOutStart, int trimEnd) {
  const int W = getWidth(), H = getHeight();
  // Limits the fades' outer ends to one column beyond the window: at W = 400 a trim end of 900
  // becomes 400, so the gradient has its full tint at the view's edge.
  const int ts = std::max(trimStart, -1), te = std::min(trimEnd, W);
  const int rowsFrom = std::min(H - 1, 0), rowsTo = std::max(H - 1, 0);
  store(cropBeforeArea, Columns(trimStart, -1, rowsFrom, rowsTo));
  store(cropAfterArea, Columns(trimEnd, W, rowsFrom, rowsTo));
  store(fadeInArea, Columns(ts, fadeInEnd, rowsFrom, H - 1));
  store(fadeOutArea, Columns(te, fadeOutStart, rowsFrom, H - 1));
}

void TrimFadeWaveformTinting::draw(DrawContext& dc) {
  AGGInlineRenderer renderer(String("Trim & Fade Waveform Tinting"), &dc);
  const checked_value<unsigned int> property = getProperty<unsigned int>(String(kOverlayColor));
  const unsigned int c = property.valid() ? property.get() : 0u;
  // The same colour with alpha 0, so the gradient varies in opacity alone: 0xD02F3032 runs to
  // 0x002F3032.
  const unsigned int clear = c & 0x00FFFFFFu;
  if (!cropBeforeArea.isEmpty())
    renderer.fillRect(cropBeforeArea.x0, cropBeforeArea.y0, cropBeforeArea.x1, cropBeforeArea.y1, kCroppedColor);
  if (!cropAfterArea.isEmpty())
    renderer.fillRect(cropAfterArea.x0, cropAfterArea.y0, cropAfterArea.x1, cropAfterArea.y1, kCroppedColor);
  if (!fadeInArea.isEmpty()) FillGradient(renderer, fadeInArea, c, clear);
  if (!fadeOutArea.isEmpty()) FillGradient(renderer, fadeOutArea, clear, c);
}

}  // namespace UI
