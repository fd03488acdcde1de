#include "ui/widgets/Slider.h"

#include <algorithm>
#include <cmath>

#include "ui/core/Frame.h"
#include "ui/graphics/DrawContext.h"
#include "ui/widgets/Text.h"

namespace UI {

namespace {
const char* const kChannelLetters[4] = {"R", "G", "B", "A"};
}  // namespace

// ---- Slider --------------------------------------------------------------------------------

Slider::Slider(Frame* frame, Window* parent, String name, unsigned int maxPosition, bool vertical)
    : Window(frame, parent, std::move(name)), m_uMaxPosition(maxPosition), m_bVertical(vertical) {
  addStyleClass("Slider");
}

Slider::~Slider() = default;

void Slider::setPosition(unsigned int position) {
  position = std::min(position, m_uMaxPosition);
  if (position == m_uPosition) return;
  m_uPosition = position;
  positionChanged(position);
  invalidate();
}

unsigned int Slider::positionAt(const Point& pt) const {
  const int extent = m_bVertical ? getHeight() : getWidth();
  const int offset = m_bVertical ? getHeight() - 1 - pt.y : pt.x;
  if (extent <= 1 || offset <= 0) return 0;
  const double f = std::min(1.0, static_cast<double>(offset) / (extent - 1));
  return static_cast<unsigned int>(std::lround(f * m_uMaxPosition));
}

void Slider::drawThumb(DrawContext& dc) {
  if (m_uMaxPosition == 0) return;
  const double f = static_cast<double>(m_uPosition) / m_uMaxPosition;
  if (m_bVertical) {
    const int y = getHeight() - 1 - static_cast<int>(std::lround(f * (getHeight() - 1)));
    dc.fillRect(Rect(0, getWidth() - 1, y - 1, y + 1), 1, 0xFFFFFFFFu, getEffectiveAlpha());
  } else {
    const int x = static_cast<int>(std::lround(f * (getWidth() - 1)));
    dc.fillRect(Rect(x - 1, x + 1, 0, getHeight() - 1), 1, 0xFFFFFFFFu, getEffectiveAlpha());
  }
}

void Slider::draw(DrawContext& dc) {
  dc.fillRect(getLocalRect(), 0, getColor() | 0xFF000000u, getEffectiveAlpha());
  drawThumb(dc);
}

bool Slider::isAccessibilityIgnored() { return false; }

bool Slider::onMouseLeftPress(const Point& pt, unsigned) {
  if (m_pFrame) m_pFrame->setMouseCapture(this);
  setPosition(positionAt(pt));
  positionChangedByUser(m_uPosition);
  return true;
}

bool Slider::onMouseMove(const Point& pt, unsigned) {
  if (!m_pFrame || m_pFrame->getCaptureWindow() != this) return false;
  setPosition(positionAt(pt));
  positionChangedByUser(m_uPosition);
  return true;
}

bool Slider::onMouseLeftRelease(const Point&, unsigned) {
  if (!m_pFrame || m_pFrame->getCaptureWindow() != this) return false;
  m_pFrame->clearMouseCapture();
  return true;
}

// ---- Colour channel slider -------------------------------------------------------------------

RGBASlider::RGBASlider(Frame* frame, Window* parent, String name, int channel)
    : Slider(frame, parent, std::move(name), 255, false), m_nChannel(channel) {}

void RGBASlider::draw(DrawContext& dc) {
  const int w = getWidth(), h = getHeight();
  const unsigned char alpha = getEffectiveAlpha();
  if (m_nChannel == 3)
    for (int x = 0; x < w; x += 4)
      for (int y = 0; y < h; y += 4)
        dc.fillRect(Rect(x, std::min(x + 3, w - 1), y, std::min(y + 3, h - 1)), 1,
                    ((x + y) / 4) % 2 ? 0xFF969696u : 0xFF646464u, alpha);
  const int shift = m_nChannel == 3 ? 24 : 16 - 8 * m_nChannel;
  for (int x = 0; x < w; ++x) {
    const unsigned int level = w > 1 ? static_cast<unsigned int>(std::lround(255.0 * x / (w - 1))) : 0u;
    const unsigned int c = (color & ~(0xFFu << shift)) | level << shift;
    const unsigned char a = m_nChannel == 3 ? static_cast<unsigned char>((alpha * level) / 255) : alpha;
    dc.drawLine(Point(x, 0), Point(x, h - 1), c | 0xFF000000u, false, a);
  }
  drawThumb(dc);
}

// ---- Slider groups ----------------------------------------------------------------------------

SliderGroupBase::SliderGroupBase(Frame* frame, Window* parent, String name, Controller::FloatParam* param)
    : Window(frame, parent, std::move(name)), ParamView<float>(this, param) {
  addStyleClass("SliderGroup");
}

SliderGroupBase::~SliderGroupBase() = default;

String SliderGroupBase::getLabelText() { return String(""); }

void SliderGroupBase::setValueFromUser(float value) { getParam()->setInOneGesture(value); }

bool SliderGroupBase::isAccessibilityIgnored() { return false; }

SliderGroup::SliderGroup(Frame* frame, Window* parent, String name, Controller::FloatParam* param, Slider* slider)
    : SliderGroupBase(frame, parent, std::move(name), param), m_pSlider(slider) {
  if (!m_pSlider) m_pSlider = new Slider(frame, this, "Slider");
  m_pSlider->setParent(this);
  m_pReadout = new Text(frame, this, "Readout", String(""), checked_value<unsigned int>(), LayoutCodeMadeNoGeometry,
                        checked_value<Point>(), checked_value<unsigned int>(), checked_value<String>(), true);
  m_pSlider->positionChangedByUser.connect(this, [this](unsigned int position) {
    const value_range<float> range = getParam()->getRange();
    const unsigned int maximum = m_pSlider->getMaxPosition();
    const float f = maximum ? static_cast<float>(position) / maximum : 0.0f;
    setValueFromUser(range.min + f * (range.max - range.min));
  });
  updateFromParam();
}

SliderGroup::~SliderGroup() = default;

void SliderGroup::setReadoutVisible(bool visible) {
  m_pReadout->setVisible(visible);
  layoutChildren();
}

bool SliderGroup::isReadoutVisible() const { return m_pReadout->isVisible(); }

void SliderGroup::onParamChanged(float value) {
  const value_range<float> range = getParam()->getRange();
  const float span = range.max - range.min;
  const float f = span > 0.0f ? (value - range.min) / span : 0.0f;
  m_pSlider->setPosition(static_cast<unsigned int>(std::lround(std::max(0.0f, f) * m_pSlider->getMaxPosition())));
  m_pReadout->setText(String("%1").Arg(value, 0));
}

void SliderGroup::layoutChildren() {
  const int readout = m_pReadout->isVisible() ? 30 : 0;
  m_pSlider->setBounds(0, 0, std::max(1, getWidth() - readout), getHeight());
  m_pReadout->setBounds(getWidth() - readout + 4, (getHeight() - m_pReadout->getHeight()) / 2, m_pReadout->getWidth(),
                        m_pReadout->getHeight());
}

RGBASliderGroup::RGBASliderGroup(Frame* frame, Window* parent, String name, int channel, Controller::FloatParam* param)
    : SliderGroup(frame, parent, std::move(name), param, new RGBASlider(frame, nullptr, "RGBA Slider", channel)) {
  m_pRGBASlider = static_cast<RGBASlider*>(getSlider());
  m_pLabel = new Text(frame, parent, String("%1 Label").Arg(getName()), String(kChannelLetters[channel & 3]),
                      checked_value<unsigned int>(), LayoutCodeMadeNoGeometry, checked_value<Point>(),
                      checked_value<unsigned int>(), checked_value<String>(), true);
  m_pLabel->getDestroyingSignal().connect(this, [this]() { m_pLabel = nullptr; });
}

RGBASliderGroup::~RGBASliderGroup() = default;

String RGBASliderGroup::getLabelText() { return m_pLabel ? m_pLabel->getText() : String(""); }

void RGBASliderGroup::layoutChildren() {
  SliderGroup::layoutChildren();
  if (m_pLabel)
    m_pLabel->setBounds(m_rect.left - 15, m_rect.top + (getHeight() - m_pLabel->getHeight()) / 2,
                        m_pLabel->getWidth(), m_pLabel->getHeight());
}

void RGBASliderGroup::onShow() {
  if (m_pLabel) m_pLabel->show();
}

void RGBASliderGroup::onHide() {
  if (m_pLabel) m_pLabel->hide();
}

}  // namespace UI
