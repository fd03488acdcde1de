/*
 * Draws one mark per stored frequency, at the pixel the frequency scale gives for it. A styled
 * property names an optional image; when it loads, copies of it are drawn, shifted by the two
 * offset properties, and otherwise plain vertical lines are. A change of the scale only triggers a
 * repaint, since positions are worked out afresh in every draw.
 */
#include "ui/panels/multiband/FrequencyGrid.h"

#include <algorithm>

#include "TsBase/Util/PropertyTypes.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/views/audio-canvas/FreqScale.h"

namespace UI {

namespace {

const char* const kImage = "Frequency Grid Image";
const char* const kXOffset = "Per Image X Offset";
const char* const kYOffset = "Frequency Grid Image Y Offset";

}  // namespace

FrequencyGrid::FrequencyGrid(Frame* frame, Window* parent, String name) : Window(frame, parent, std::move(name)) {
  addStyledProperty<String>(kImage, Util::PropertyTypeName::Image(), String(""));
  getPropertyChangedSignal(kImage).connect(this, [this]() { onGridImageChanged(); });
  addStyledProperty<int>(kXOffset, Util::PropertyTypeName::Int(), 0);
  addStyledProperty<int>(kYOffset, Util::PropertyTypeName::Int(), 0);
}

FrequencyGrid::~FrequencyGrid() = default;

void FrequencyGrid::onGridImageChanged() {
  const checked_value<String> name = getProperty<String>(kImage);
  // Without a property value the current image stays.
  if (!name) return;
  std::shared_ptr<DIBits> image = loadEmbeddedImage(*name, true, 0.0f);
  // An image that fails to load or has no area becomes null, which makes draw fall back to lines.
  m_gridImage = image && image->getWidth() > 0 && image->getHeight() > 0 ? std::move(image) : nullptr;
}

void FrequencyGrid::SetFrequencyScale(FreqScale* scale) {
  m_scale = scale;
  m_scaleConnection.disconnect();
  if (scale) m_scaleConnection = scale->changed.connect(this, [this]() { invalidate(); });
  invalidate();
}

void FrequencyGrid::setFrequencies(std::vector<float> frequencies) { m_frequencies = std::move(frequencies); }

void FrequencyGrid::draw(DrawContext& dc) {
  if (!m_scale) return;
  if (m_gridImage) {
    const int dx = getProperty<int>(kXOffset).value_or(0);
    const int dy = getProperty<int>(kYOffset).value_or(0);
    // The bounds name the last pixel, not one past it: a width of 8 gives 0 to 7.
    const Rect source(0, m_gridImage->getWidth() - 1, 0, m_gridImage->getHeight() - 1);
    for (float f : m_frequencies) {
      const checked_value<int> x = m_scale->getPixelForFreq(0, true, f);
      // Frequencies for which the scale has no pixel are skipped.
      if (x) dc.drawDIBits(m_gridImage.get(), source, Point(*x + dx, dy), 255);
    }
  } else {
    const unsigned color = getColor();
    const int h = getHeight();
    for (float f : m_frequencies) {
      const checked_value<int> x = m_scale->getPixelForFreq(0, true, f);
      if (x) dc.drawLine(Point(*x, 0), Point(*x, h), color, false, 100);
    }
  }
  Window::draw(dc);
}

}  // namespace UI
