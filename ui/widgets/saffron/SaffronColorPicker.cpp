/*
 * Keeps one colour as hue, saturation and lightness in m_hsl; the strip and the field hold no
 * colour of their own and read it back from the picker whenever they draw. A mouse pick goes
 * through pickStrip or pickField to setUnit and then userChanged, which first refreshes the
 * widgets and then emits colorChanged; valid committed text joins that path at userChanged.
 * setColor, setMode and setCompact stop at refresh. refresh uses the child windows without null
 * checks, so the constructor makes them all before calling it.
 */
#include "ui/widgets/saffron/SaffronColorPicker.h"

#include <algorithm>
#include <cmath>

#include "ui/core/Frame.h"
#include "ui/core/PropertyTypes.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"
#include "ui/widgets/Box.h"
#include "ui/widgets/ButtonGroup.h"
#include "ui/widgets/Edit.h"
#include "ui/widgets/controls/RadioButton.h"
#include "ui/widgets/simple/SimplePushButton.h"

namespace UI {

namespace {

// Indexed by Mode, and also the source of the button names: index 0 gives "Hue Button".
const char* const kModeNames[3] = {"Hue", "Saturation", "Lightness"};

// A NaN fails both comparisons and comes back unchanged, which is why hslToRgb tests isfinite
// before it clamps.
double clampUnit(double v) { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }

// position / (extent - 1); 0 for an extent of one pixel.
double fraction(int position, int extent) {
  // Dividing by extent - 1 lets the last pixel reach exactly 1: position 50 of 101 gives 0.5,
  // position 100 gives 1. The clamp covers a pointer dragged beyond the window.
  return extent > 1 ? clampUnit(static_cast<double>(position) / (extent - 1)) : 0.0;
}

uint32_t channel(double v) {
  // Rounds to the nearest step, so 0.5 becomes 127.5 and then 128. The limits are tested before
  // the cast because converting a negative double to an unsigned type is undefined.
  const double c = std::round(v * 255.0);
  return c <= 0.0 ? 0u : (c >= 255.0 ? 255u : static_cast<uint32_t>(c));
}

}  // namespace

void rgbToHsl(unsigned r8, unsigned g8, unsigned b8, double& h, double& s, double& l) {
  // Inputs above 255 count as 255. For example 255, 128, 0 gives d = 1, l = 0.5, s = 1 and a
  // sector of about 0.502, hence a hue of about 30.1 degrees.
  const double r = std::min(r8, 255u) / 255.0, g = std::min(g8, 255u) / 255.0, b = std::min(b8, 255u) / 255.0;
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
  l = (mx + mn) / 2.0;
  // Leaving here keeps the divisions below away from zero: d is 0 for greys, and black and white
  // would also make the divisor of s zero.
  if (d == 0.0) {
    h = s = 0.0;
    return;
  }
  s = d / (1.0 - std::fabs(2.0 * l - 1.0));
  double sector;
  // The largest channel picks a third of the colour wheel: red covers sectors -1 to 1, green 1 to
  // 3, blue 3 to 5. Only the red third can be negative, and the 360 added below wraps it: 255, 0,
  // 128 gives about -30.1, then 329.9.
  if (mx == r)
    sector = (g - b) / d;
  else if (mx == g)
    sector = (b - r) / d + 2.0;
  else
    sector = (r - g) / d + 4.0;
  h = 60.0 * sector;
  if (h < 0.0) h += 360.0;
  s = clampUnit(s);
}

uint32_t hslToRgb(double h, double s, double l) {
  if (!std::isfinite(h)) h = 0.0;
  s = std::isfinite(s) ? clampUnit(s) : 0.0;
  l = std::isfinite(l) ? clampUnit(l) : 0.0;
  // fmod keeps the sign of its first operand, so -30 stays -30 and needs the added turn to become
  // 330.
  h = std::fmod(h, 360.0);
  if (h < 0.0) h += 360.0;
  // c is the spread between the largest and smallest channel, x the middle one, and m below lifts
  // all three to the wanted lightness. For 30, 1, 0.5: c = 1, hp = 0.5, x = 0.5, m = 0, which
  // gives 0xFFFF8000.
  const double c = (1.0 - std::fabs(2.0 * l - 1.0)) * s;
  const double hp = h / 60.0;
  const double x = c * (1.0 - std::fabs(std::fmod(hp, 2.0) - 1.0));
  double r = 0, g = 0, b = 0;
  // The remainder matters when a tiny negative hue plus 360 rounds to exactly 360: hp is then 6
  // and must land in sector 0.
  switch (static_cast<int>(hp) % 6) {
    case 0: r = c, g = x; break;
    case 1: r = x, g = c; break;
    case 2: g = c, b = x; break;
    case 3: g = x, b = c; break;
    case 4: r = x, b = c; break;
    default: r = c, b = x; break;
  }
  const double m = l - c / 2.0;
  return 0xFF000000u | channel(r + m) << 16 | channel(g + m) << 8 | channel(b + m);
}

// ---- Strip and field ----------------------------------------------------------------

namespace {

// A press picks at the pointer, and so does every move while the press holds
// the mouse.
class PickArea : public Window {
 public:
  PickArea(Frame* frame, Window* parent, const String& name) : Window(frame, parent, name) {}

  bool onMouseLeftPress(const Point& pt, unsigned) override {
    if (m_pFrame) m_pFrame->setMouseCapture(this);
    pick(pt);
    return true;
  }
  bool onMouseMove(const Point& pt, unsigned) override {
    // Moves without the capture pick nothing, so hovering leaves the colour alone.
    if (m_pFrame && m_pFrame->getCaptureWindow() == this) pick(pt);
    return true;
  }
  bool onMouseLeftRelease(const Point&, unsigned) override {
    // Tested first so that a capture held by another window is not cleared.
    if (m_pFrame && m_pFrame->getCaptureWindow() == this) m_pFrame->clearMouseCapture();
    return true;
  }

 protected:
  // The point counts from this window's top left corner; during a drag it may lie outside, and the
  // subclasses' use of fraction clamps it.
  virtual void pick(const Point& pt) = 0;
};

}  // namespace

// One line per row in the mode's channel, a marker line at the value.
class SaffronColorPicker::Strip : public PickArea {
 public:
  Strip(Frame* frame, SaffronColorPicker* picker)
      : PickArea(frame, picker, String("ColorPicker Gradient 1D")), picker_(picker) {}

  void draw(DrawContext& dc) override {
    const int w = getWidth(), h = getHeight();
    const int mode = picker_->getMode();
    const unsigned char alpha = getEffectiveAlpha();
    for (int row = 0; row < h; ++row) {
      double hsl[3] = {picker_->getHsl()[0], picker_->getHsl()[1], picker_->getHsl()[2]};
      // Full saturation and half lightness keep the hue strip readable even when the present
      // colour is grey, black or white.
      if (mode == HueMode) hsl[1] = 1.0, hsl[2] = 0.5;
      // Row 0 is the top and gets 1, the last row gets 0. In hue mode the top is 360 degrees,
      // which hslToRgb wraps to the same red as the bottom.
      const double v = fraction(h - 1 - row, h);
      hsl[mode] = mode == HueMode ? v * 360.0 : v;
      dc.drawLine(Point(3, row), Point(w - 4, row), hslToRgb(hsl[0], hsl[1], hsl[2]), true, alpha);
    }
    // The inverse of the row formula: with 101 rows and a value of 0.25 the marker is at row 75.
    const int marker = h - 1 - static_cast<int>(std::round(picker_->unit(mode) * (h - 1)));
    dc.drawLine(Point(0, marker), Point(w - 1, marker), 0xFFFFFFFFu, false, 255);
  }
 private:
  void pick(const Point& pt) override { picker_->pickStrip(fraction(getHeight() - 1 - pt.y, getHeight())); }
  SaffronColorPicker* picker_;
};

// The two other channels over the field, drawn from a picture kept until the
// mode, the strip's value or the size changes; a cross-hair at the colour.
class SaffronColorPicker::Field : public PickArea {
 public:
  Field(Frame* frame, SaffronColorPicker* picker)
      : PickArea(frame, picker, String("ColorPicker Gradient 2D")), picker_(picker) {}

  void draw(DrawContext& dc) override {
    const int w = getWidth(), h = getHeight();
    if (w <= 0 || h <= 0) return;
    const int mode = picker_->getMode();
    // Only the mode's channel shapes the picture, since fieldColor replaces the other two. Moving
    // the cross-hair therefore reuses the picture, while a strip pick that changes the value
    // rebuilds it pixel by pixel.
    const double third = picker_->getHsl()[mode];
    if (!picture_ || picture_->getWidth() != w || picture_->getHeight() != h || mode != mode_ || third != third_) {
      picture_ = DIBits::create(Size(w, h));
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) picture_->setPixel(x, y, picker_->fieldColor(x, y));
      mode_ = mode;
      third_ = third;
    }
    dc.drawDIBits(picture_.get(), picture_->getRect(), Point(0, 0), getEffectiveAlpha());
    int xi, yi;
    picker_->fieldChannels(xi, yi);
    const int mx = static_cast<int>(std::round(picker_->unit(xi) * (w - 1)));
    const int my = h - 1 - static_cast<int>(std::round(picker_->unit(yi) * (h - 1)));
    dc.drawLine(Point(mx - 4, my), Point(mx + 4, my), 0xFFFFFFFFu, false, 255);
    dc.drawLine(Point(mx, my - 4), Point(mx, my + 4), 0xFFFFFFFFu, false, 255);
  }
 private:
  // Flips y so that the bottom edge is 0, matching the cross-hair and fieldColor.
  void pick(const Point& pt) override {
    picker_->pickField(fraction(pt.x, getWidth()), fraction(getHeight() - 1 - pt.y, getHeight()));
  }
  SaffronColorPicker* picker_;
  std::shared_ptr<DIBits> picture_;
  int mode_ = -1;
  double third_ = -1.0;
};

// ---- Picker ---------------------------------------------------------------------------

SaffronColorPicker::SaffronColorPicker(Frame* frame, Window* parent, String name)
    : Window(frame, parent, std::move(name)) {
  m_pField = new Field(frame, this);
  m_pStrip = new Strip(frame, this);
  m_pColorBox = new Box(frame, this, "ColorPicker Box", false, LayoutCodeMadeNoGeometry);
  m_pColorEdit = new Edit(frame, this, "Color Edit", String(""));
  m_pColorEdit->editCommitted.connect(this, [this]() { onEditCommitted(); });
  m_pAcceptButton =
      new SimplePushButton(frame, this, "Accept Button", checked_value<String>(String("Accept")), checked_value<String>());
  m_pAcceptButton->clicked.connect(this, [this]() { onAccept(); });
  m_pRejectButton =
      new SimplePushButton(frame, this, "Reject Button", checked_value<String>(String("Cancel")), checked_value<String>());
  m_pRejectButton->clicked.connect(this, [this]() { onReject(); });
  m_pModeGroup = new ButtonGroup(this, "HSB ButtonGroup", true);
  // Added in Mode order, because the group's ids are used directly as modes.
  for (int i = 0; i < 3; ++i) {
    m_modeButtons[i] = new RadioButton(frame, this, String("%1 Button").Arg(kModeNames[i]), String(kModeNames[i]));
    m_modeButtons[i]->setFixedHeight(14);
    m_pModeGroup->addButton(m_modeButtons[i]);
  }
  // Selected before the signal is connected, so this first choice does not run setMode while the
  // picker is still being built.
  m_pModeGroup->select(static_cast<unsigned int>(m_nMode));
  m_pModeGroup->selected.connect(this, [this](unsigned int id) { setMode(static_cast<int>(id)); });
  refresh();
}

SaffronColorPicker::~SaffronColorPicker() = default;

Window* SaffronColorPicker::getGradient1D() const { return m_pStrip; }
Window* SaffronColorPicker::getGradient2D() const { return m_pField; }

void SaffronColorPicker::setColor(unsigned color) {
  rgbToHsl(color >> 16 & 0xFF, color >> 8 & 0xFF, color & 0xFF, m_hsl[0], m_hsl[1], m_hsl[2]);
  refresh();
}

unsigned SaffronColorPicker::getColor() const { return hslToRgb(m_hsl[0], m_hsl[1], m_hsl[2]); }

void SaffronColorPicker::setMode(int mode) {
  if (mode < HueMode || mode > LightnessMode) return;
  m_nMode = mode;
  // setMode is also the handler of the group's own selection. Selecting only on a difference, with
  // m_nMode already stored, keeps the two from calling each other without end.
  if (m_pModeGroup->getSelectedId() != checked_value<unsigned int>(static_cast<unsigned int>(mode)))
    m_pModeGroup->select(static_cast<unsigned int>(mode));
  refresh();
}

void SaffronColorPicker::setCompact() {
  setMode(LightnessMode);
  // At half lightness the spread c in hslToRgb equals the saturation, so the field shows its
  // strongest colours. setColor overwrites this value along with the other two.
  m_hsl[2] = 0.5;
  m_pStrip->hide();
  for (RadioButton* b : m_modeButtons) b->hide();
  m_pColorEdit->hide();
  refresh();
}

void SaffronColorPicker::onAccept() {
  // Set before the signal, so that a handler reading isRejected sees the present outcome; onReject
  // does the same.
  m_bRejected = false;
  accepted();
}

void SaffronColorPicker::onReject() {
  m_bRejected = true;
  rejected();
}

// Gives x and y as saturation and lightness in hue mode, hue and lightness in saturation mode, hue
// and saturation in lightness mode.
void SaffronColorPicker::fieldChannels(int& x, int& y) const {
  x = m_nMode == HueMode ? 1 : 0;
  y = m_nMode == LightnessMode ? 1 : 2;
}

double SaffronColorPicker::unit(int channel) const { return channel == 0 ? m_hsl[0] / 360.0 : m_hsl[channel]; }

void SaffronColorPicker::setUnit(int channel, double value) {
  value = clampUnit(value);
  // A value of 1 stores hue as 360, not 0: the colour is the same, but the marker stays at the top
  // where the user picked.
  m_hsl[channel] = channel == 0 ? value * 360.0 : value;
}

void SaffronColorPicker::pickStrip(double value) {
  setUnit(m_nMode, value);
  userChanged();
}

// Stores both channels before the one signal, so listeners never get a half-made pick. In hue mode
// (0.25, 0.5) sets saturation 0.25 and lightness 0.5 and leaves the hue.
void SaffronColorPicker::pickField(double x, double y) {
  int xi, yi;
  fieldChannels(xi, yi);
  setUnit(xi, x);
  setUnit(yi, y);
  userChanged();
}

uint32_t SaffronColorPicker::fieldColor(int column, int row) const {
  int xi, yi;
  fieldChannels(xi, yi);
  const int w = m_pField->getWidth(), h = m_pField->getHeight();
  double hsl[3] = {m_hsl[0], m_hsl[1], m_hsl[2]};
  const double x = fraction(column, w), y = fraction(h - 1 - row, h);
  hsl[xi] = xi == 0 ? x * 360.0 : x;
  hsl[yi] = yi == 0 ? y * 360.0 : y;
  return hslToRgb(hsl[0], hsl[1], hsl[2]);
}

void SaffronColorPicker::onEditCommitted() {
  const checked_value<unsigned> parsed = parseColor(m_pColorEdit->getText());
  if (parsed.valid()) {
    rgbToHsl(parsed.get() >> 16 & 0xFF, parsed.get() >> 8 & 0xFF, parsed.get() & 0xFF, m_hsl[0], m_hsl[1], m_hsl[2]);
    userChanged();
  } else {
    // Text that does not parse is replaced by the present colour, without a signal.
    refresh();
  }
}

void SaffronColorPicker::userChanged() {
  // Comes before the signal so that handlers find the swatch and the text already up to date.
  refresh();
  colorChanged(getColor() | 0xFF000000u);
}

void SaffronColorPicker::refresh() {
  const unsigned c = getColor();
  m_pColorBox->setProperty<unsigned int>("Color", c);
  m_pColorEdit->setText(formatColor(c, false));
  m_pStrip->invalidate();
  m_pField->invalidate();
}

// Each part is placed from the edge of the one before it, so the order of the calls matters. The
// 110 pixels taken from the width hold the strip and the right-hand column; a window smaller than
// the margins gives a field of size 0.
void SaffronColorPicker::layoutChildren() {
  const int W = getWidth(), H = getHeight();
  m_pField->setBounds(5, 5, std::max(0, W - 110), std::max(0, H - 10));
  const Rect& field = m_pField->getRect();
  m_pStrip->setBounds(field.right + 5, 5, 15, field.height());
  const int right = m_pStrip->getRect().right + 5;
  m_pColorBox->setBounds(right, 5, 60, 60);
  m_pColorEdit->setBounds(right, m_pColorBox->getRect().bottom + 11, 70, 18);
  int y = m_pColorEdit->getRect().bottom + 8;
  for (RadioButton* b : m_modeButtons) {
    b->setBounds(right, y, std::max(b->getWidth(), 80), b->getHeight());
    y = b->getRect().bottom + 3;
  }
  // Both buttons hang from the bottom edge: Accept ends at H - 30, Cancel starts 3 pixels lower
  // and ends at H - 7.
  m_pAcceptButton->setBounds(right, H - 50, 70, 20);
  m_pRejectButton->setBounds(right, H - 27, 70, 20);
}

}  // namespace UI
