/*
 * Turns response values into pixel rows and paints them as a line, with an optional fill below.
 * The controller computes the values and emits them; setResponse maps each one to a row, and draw
 * builds the stroked points from those rows. The width sets how many values the controller
 * computes, while the height enters only when values are mapped, so a new height shows in the rows
 * with the next response. Styled properties are copied into members, which draw reads.
 */
#include "ui/widgets/product/FilterFrequencyCurve.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "TsBase/Util/PropertyTypes.h"
#include "ui/graphics/AGGInlineRenderer.h"
#include "ui/graphics/DrawContext.h"
#include "ui/widgets/product/FilterCurveController.h"

namespace UI {

namespace {
const char* const kCurveColor = "CurveColor";
const char* const kFillColor = "FillColor";
const char* const kCurveAlpha = "CurveAlpha";
const char* const kFillAlpha = "FillAlpha";
}  // namespace

FilterFrequencyCurve::FilterFrequencyCurve(Frame* frame, Window* parent, String name,
                                           std::shared_ptr<UIControllers::FilterCurveController> controller)
    : Window(frame, parent, std::move(name)), m_controller(std::move(controller)) {
  if (!m_controller) throw std::invalid_argument("FilterFrequencyCurve needs a response controller");
  addStyleClass("FilterFrequencyCurve");
  namespace Types = Util::PropertyTypeName;
  addStyledProperty<unsigned>(kCurveColor, Types::Color(), 0xFFFFFFFFu);
  getPropertyChangedSignal(kCurveColor).connect(this, [this]() {
    m_curveColor = getProperty<unsigned>(kCurveColor).value_or(0u);
    invalidate();
  });
  addStyledProperty<unsigned>(kFillColor, Types::Color(), 0xFFFFFFFFu);
  getPropertyChangedSignal(kFillColor).connect(this, [this]() {
    m_fillColor = getProperty<unsigned>(kFillColor).value_or(0u);
    invalidate();
  });
  addStyledProperty<unsigned>(kCurveAlpha, Types::UInt(), 255u);
  getPropertyChangedSignal(kCurveAlpha).connect(this, [this]() {
    // Only the low byte counts: 255 stays opaque, while 256 wraps to 0.
    m_curveAlpha = static_cast<uint8_t>(getProperty<unsigned>(kCurveAlpha).value_or(0u) & 0xFFu);
    invalidate();
  });
  addStyledProperty<unsigned>(kFillAlpha, Types::UInt(), 100u);
  getPropertyChangedSignal(kFillAlpha).connect(this, [this]() {
    m_fillAlpha = static_cast<uint8_t>(getProperty<unsigned>(kFillAlpha).value_or(0u) & 0xFFu);
    invalidate();
  });
  // The style sheet's defaults count from the first paint, not only from
  // the first change.
  m_curveColor = getProperty<unsigned>(kCurveColor).value_or(0u);
  m_fillColor = getProperty<unsigned>(kFillColor).value_or(0u);
  m_curveAlpha = static_cast<uint8_t>(getProperty<unsigned>(kCurveAlpha).value_or(0u) & 0xFFu);
  m_fillAlpha = static_cast<uint8_t>(getProperty<unsigned>(kFillAlpha).value_or(0u) & 0xFFu);
  m_controller->curveChanged.connect(this, [this](const std::vector<float>& values) { setResponse(values); });
  // A source without its function yet gives an empty curve.
  if (m_controller->HasComputeFunction()) {
    std::vector<float> response;
    m_controller->GetCurve(response);
    setResponse(std::move(response));
  }
}

FilterFrequencyCurve::~FilterFrequencyCurve() = default;

void FilterFrequencyCurve::setFillEnabled(bool enabled) {
  if (enabled == m_fillEnabled) return;
  m_fillEnabled = enabled;
  invalidate();
}

void FilterFrequencyCurve::setResponse(std::vector<float> values) {
  if (values.empty()) return;
  const float bottom = static_cast<float>(getHeight() - 2);
  const float lowest = static_cast<float>(getHeight() - 1);
  m_rows.resize(values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    // At height 102, bottom is 100: -16 gives row 100, 10.5 gives row 1, and 0 gives 100 - 16 /
    // 26.5 * 99 = 40.2. Values below -16 run on to row 101 at most.
    float row = bottom + ((values[i] - 4.0f) + 20.0f) / 26.5f * (1.0f - bottom);
    // No value (NaN) draws as no gain: at the bottom.
    if (std::isnan(row)) row = lowest;
    // Comparisons with NaN are false, so it would slip through both limits if it were not replaced
    // first.
    if (row < 1.0f)
      row = 1.0f;
    else if (row > lowest)
      row = lowest;
    m_rows[i] = row;
  }
}

void FilterFrequencyCurve::layoutChildren() {
  // Without the limit a width of 1 would give -1 and, as unsigned, a request for over four billion
  // points. No values are computed here; that waits for the next run of the function.
  m_controller->SetNumPoints(static_cast<unsigned int>(std::max(0, getWidth() - 2)));
}

std::pair<std::vector<float>, std::vector<float>> FilterFrequencyCurve::getPolyline() const {
  const size_t n = m_rows.size();
  std::vector<float> xs(n), ys(n);
  for (size_t i = 0; i < n; ++i) {
    xs[i] = static_cast<float>(i) + 0.5f;
    ys[i] = m_rows[i] + 2.5f;
  }
  // For an empty curve n - 1 below would wrap around and index far outside the vectors.
  if (n == 0) return {xs, ys};
  xs[0] -= 0.5f;
  xs[n - 1] += 0.5f;
  if (n > 1) {
    // Both steps from the points as they were: with two points the second
    // would otherwise step from the already extended first.
    const float first = ys[0], last = ys[n - 1];
    // Carries the slope half a step outward to match the shift in x: ys of 12.5 and 16.5 at the
    // start give 10.5 at x = 0.
    ys[0] = first + (first - ys[1]) * 0.5f;
    ys[n - 1] = last + (last - (n == 2 ? first : ys[n - 2])) * 0.5f;
  }
  return {xs, ys};
}

void FilterFrequencyCurve::draw(DrawContext& dc) {
  const size_t n = m_rows.size();
  if (n > 0) {
    const std::pair<std::vector<float>, std::vector<float>> line = getPolyline();
    {
      AGGInlineRenderer renderer(String("Filter Curve"), &dc);
      // The alpha member replaces the colour's top byte: 0xFFFFFFFF with alpha 128 becomes
      // 0x80FFFFFF.
      const unsigned color = (m_curveColor & 0x00FFFFFFu) | (static_cast<unsigned>(m_curveAlpha) << 24);
      renderer.drawPolyline(line.first.data(), line.second.data(), static_cast<unsigned>(n), color, 1.5f, 0.8f);
    }
    if (m_fillEnabled) {
      const int last = getHeight() - 1;
      for (size_t i = 0; i < n; ++i) {
        if (!(m_rows[i] < static_cast<float>(last))) continue;
        const int x = static_cast<int>(i);
        dc.drawLine(Point(x, static_cast<int>(m_rows[i] + 3.0f)), Point(x, last), m_fillColor, false, m_fillAlpha);
      }
    }
  }
  Window::draw(dc);
}

}  // namespace UI
