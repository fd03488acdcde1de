#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "TsBase/Util/String.h"
#include "ui/core/Window.h"

namespace UIControllers {
class FilterCurveController;
}

namespace UI {

// One band's magnitude response stroked as an anti-aliased line across the
// window, one value per column from a shared response source. The values
// -16 to 10.5 span the height from the second row from the bottom to row 1.
class FilterFrequencyCurve : public Window {
 public:
  // A null controller throws std::invalid_argument.
  FilterFrequencyCurve(Frame* frame, Window* parent, String name,
                       std::shared_ptr<UIControllers::FilterCurveController> controller);
  ~FilterFrequencyCurve() override;

  // Maps the values to rows; an empty response changes nothing. No repaint.
  void setResponse(std::vector<float> values);
  // The fill below the line; off at first.
  void setFillEnabled(bool enabled);

  const std::vector<float>& getRows() const { return m_rows; }
  // The stroked points: column centres, the ends reaching the window's
  // edges and extended by half a step.
  std::pair<std::vector<float>, std::vector<float>> getPolyline() const;
  const std::shared_ptr<UIControllers::FilterCurveController>& getController() const { return m_controller; }
  unsigned getCurveColor() const { return m_curveColor; }
  unsigned getFillColor() const { return m_fillColor; }
  uint8_t getCurveAlpha() const { return m_curveAlpha; }
  uint8_t getFillAlpha() const { return m_fillAlpha; }
  bool isFillEnabled() const { return m_fillEnabled; }

  void draw(DrawContext& dc) override;
  // Asks the controller for one value per column, less two.
  void layoutChildren() override;

 private:
  std::shared_ptr<UIControllers::FilterCurveController> m_controller;
  unsigned m_curveColor = 0xFFFFFFFFu;
  unsigned m_fillColor = 0xFFFFFFFFu;
  bool m_fillEnabled = false;
  uint8_t m_fillAlpha = 100;
  uint8_t m_curveAlpha = 255;
  std::vector<float> m_rows;
};

}  // namespace UI
