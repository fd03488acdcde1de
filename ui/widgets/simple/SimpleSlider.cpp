/*
 * Keeps a float value and a track position in step. The value leads: setValue, setRange and typed
 * text derive the position from it, while a position jump by the user goes the other way. Accepted
 * user changes end in valueChanged; setValue and setRange stay silent. The readout text is rebuilt
 * from the value until setReadoutText clears m_bAutoReadout.
 */
#include "ui/widgets/simple/SimpleSlider.h"

#include <algorithm>
#include <cmath>

#include "ui/core/KeyCodes.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"
#include "ui/widgets/simple/SkinParts.h"
#include "ui/widgets/Text.h"

namespace UI {

namespace {

const Rect kEmpty(0, -1, 0, -1);
const unsigned char kDisabledGroupAlpha = 180;

}  // namespace

SimpleSlider::SimpleSlider(Frame* frame, Window* parent, bool centred, String name, const String& label,
                           bool imageLook)
    : Slider(frame, parent, std::move(name), OrientationHorizontal),
      m_bCentred(centred),
      m_bImageLook(imageLook),
      m_fMinimum(centred ? -1.0f : 0.0f) {
  m_background = skin::loadImage(centred ? "Slider_Center_Background" : "Slider_Left_Background");
  m_overlay = skin::loadImage(centred ? "Slider_Center_Overlay" : "Slider_Left_Overlay");
  m_trackStart = skin::loadImage("ScrollBar_TrackLeft");
  m_trackEnd = skin::loadImage("ScrollBar_TrackRight");
  m_trackFill = skin::loadImage("ScrollBar_TrackHFill");
  m_thumbStart = skin::loadImage("ScrollBar_ThumbLeft");
  m_thumbEnd = skin::loadImage("ScrollBar_ThumbRight");
  m_thumbFill = skin::loadImage("ScrollBar_ThumbHFill");

  if (!label.IsEmpty()) m_pLabel = skin::makeControlText(m_pFrame, m_pParent, String("%1 Label").Arg(getName()), label);
  m_pValueReadout = skin::makeControlText(m_pFrame, m_pParent, String("%1 Readout").Arg(getName()), String(""));
  m_pValueReadout->setEnabled(true);
  m_pValueReadout->pressed.connect(this, [this]() { editInline(); });

  if (imageLook && m_background) {
    setFixedSize(m_background->getWidth(), m_background->getHeight());
  } else if (m_trackStart) {
    setBounds(m_rect.left, m_rect.top, 100, getHeight());
    setFixedHeight(m_trackStart->getHeight());
  }
  positionJumped.connect(this, [this](unsigned int position) { onUserPosition(position); });
  textEntered.connect(this, [this](String text) { onTextEntered(text); });
  updateReadout();
  layoutChildren();
}

// Both texts are made with deletion by the parent switched off, so the slider has to delete them
// itself.
SimpleSlider::~SimpleSlider() {
  delete m_pLabel;
  delete m_pValueReadout;
}

// ---- Value and position --------------------------------------------------------------

float SimpleSlider::positionToValue(unsigned int position) const {
  const unsigned int n = getTrackLength();
  if (n == 0) return m_fMinimum;
  return m_fMinimum + (m_fMaximum - m_fMinimum) * static_cast<float>(position) / static_cast<float>(n);
}

// Rounds to the nearest position and limits it to 0..n. With n = 100 and the range -1..1, the
// value 0.25 gives 62.5 and then 63. A range of no width maps to 0.
unsigned int SimpleSlider::valueToPosition(float value) const {
  const unsigned int n = getTrackLength();
  const float f = m_fMaximum == m_fMinimum ? 0.0f : (value - m_fMinimum) / (m_fMaximum - m_fMinimum) * n;
  const float rounded = f < 0.0f ? f - 0.5f : f + 0.5f;
  // Written as a negated comparison so that NaN also ends at 0. Both limits come before the cast,
  // since converting a negative or too large float to unsigned is undefined.
  if (!(rounded > 0.0f)) return 0;
  if (rounded >= static_cast<float>(n)) return n;
  return static_cast<unsigned int>(rounded);
}

// Stores the value before the readout is rebuilt, because updateReadout reads m_fValue. It sends
// no signal; callers acting for the user emit valueChanged themselves.
void SimpleSlider::applyValue(float value) {
  m_fValue = value;
  setPosition(valueToPosition(value));
  if (m_bAutoReadout) updateReadout();
}

void SimpleSlider::setValue(float value) {
  if (value != m_fValue) applyValue(value);
}

void SimpleSlider::setRange(value_range<float> range) {
  m_fMinimum = range.min;
  m_fMaximum = range.max;
  m_fValue = std::max(m_fMinimum, std::min(m_fValue, m_fMaximum));
  // Set even when the value did not change, as the same value lies elsewhere in a new range: on
  // 100 steps, 1 is position 100 in 0..1 but 50 in 0..2.
  setPosition(valueToPosition(m_fValue));
}

void SimpleSlider::refreshPosition() { setPosition(valueToPosition(m_fValue)); }

void SimpleSlider::onUserPosition(unsigned int position) {
  m_fValue = positionToValue(position);
  // Goes out before the readout is rebuilt: a listener that calls setReadoutText during the signal
  // clears m_bAutoReadout, and its text is then left alone.
  valueChanged(m_fValue);
  if (m_bAutoReadout) updateReadout();
}

void SimpleSlider::onTextEntered(const String& text) {
  // Only text that is not a number changes nothing; an entered 0 is a value.
  const checked_value<double> number = text.ToDouble();
  // NaN has to stop here, since the clamp below would turn it into the minimum.
  if (!number.valid() || std::isnan(number.get())) return;
  const float v = std::max(m_fMinimum, std::min(static_cast<float>(number.get()), m_fMaximum));
  if (v != m_fValue) applyValue(v);
  // Sent even when the value stays the same, so entering 5 at the top of 0..1 reports 1 again.
  valueChanged(v);
}

bool SimpleSlider::onMouseLeftPress(const Point& pt, unsigned modifiers) {
  // An Alt press restores the default value, which is not clamped to the range, and does not reach
  // the base class. Without a default it counts as a normal press.
  if (isAltKeyDown() && m_defaultValue.valid()) {
    if (m_fValue != m_defaultValue.get()) applyValue(m_defaultValue.get());
    valueChanged(m_fValue);
    return true;
  }
  return Slider::onMouseLeftPress(pt, modifiers);
}

// ---- Readout ----------------------------------------------------------------------------------

String SimpleSlider::getReadoutText() const { return m_pValueReadout ? m_pValueReadout->getText() : String(""); }

void SimpleSlider::setReadoutText(const String& text) {
  if (!m_pValueReadout) return;
  m_pValueReadout->setText(text);
  setInlineEditText(text);
  m_bAutoReadout = false;
}

void SimpleSlider::setUnit(const String& unit) {
  m_unit = unit;
  if (m_bAutoReadout) updateReadout();
}

void SimpleSlider::setDecimalPlaces(checked_value<int> places) {
  m_decimalPlaces = places;
  if (m_bAutoReadout) updateReadout();
}

void SimpleSlider::setDisplayScale(float scale) {
  m_fDisplayScale = scale;
  if (m_bAutoReadout) updateReadout();
}

void SimpleSlider::setShowPlusSign(bool show) {
  m_bShowPlusSign = show;
  if (m_bAutoReadout) updateReadout();
}

// With the value 0.5, a scale of 100, the plus sign on and the unit " %", the text is "+50.0 %".
// Unset or negative decimal places mean one decimal. The scale changes the text alone, not
// m_fValue.
void SimpleSlider::updateReadout() {
  if (!m_pValueReadout) return;
  const int decimals = m_decimalPlaces.valid() && m_decimalPlaces.get() >= 0 ? m_decimalPlaces.get() : 1;
  const float x = m_fValue * m_fDisplayScale;
  String number = String("%1").Arg(static_cast<double>(x), decimals, checked_value<char>('f'));
  // With no decimals, -0.3 is written as "-0". In the same way 0.3 becomes "0" and gets no plus
  // sign.
  if (number == String("-0")) number = String("0");
  const bool plus = m_bShowPlusSign && x > 0.0f && number != String("0");
  const String text = String("%1%2%3").Arg(String(plus ? "+" : "")).Arg(number).Arg(m_unit);
  m_pValueReadout->setText(text);
  // The editor opens on what the readout shows.
  setInlineEditText(text);
}

// ---- Look and layout --------------------------------------------------------------------

Rect SimpleSlider::getTrackRect() { return getLocalRect(); }
Rect SimpleSlider::getReadoutRectHorizontal() { return kEmpty; }
Rect SimpleSlider::getReadoutRectVertical() { return kEmpty; }

void SimpleSlider::draw(DrawContext& dc) {
  if (m_bImageLook)
    drawImageLook(dc);
  else
    drawTrackLook(dc);
}

void SimpleSlider::drawImageLook(DrawContext& dc) {
  const unsigned char alpha = getEffectiveAlpha();
  if (m_background)
    dc.drawDIBits(m_background.get(), Rect(0, getWidth() - 1, 0, getHeight() - 1), Point(0, 0), alpha);
  if (!m_overlay) return;
  const int p = static_cast<int>(getPosition());
  const int rows = m_overlay->getHeight() - 1;
  // Source rectangle and target point share their left column, so the overlay is uncovered in
  // place, not moved. From the left, position 30 shows columns 0 to 29. The centred overlay grows
  // outwards from columns 45 and 48, and positions 46 and 47 show none of it.
  if (!m_bCentred) {
    if (p > 0) dc.drawDIBits(m_overlay.get(), Rect(0, p - 1, 0, rows), Point(0, 0), alpha);
  } else if (p <= 45) {
    dc.drawDIBits(m_overlay.get(), Rect(p, 45, 0, rows), Point(p, 0), alpha);
  } else if (p >= 48) {
    dc.drawDIBits(m_overlay.get(), Rect(48, p, 0, rows), Point(48, 0), alpha);
  }
}

void SimpleSlider::drawTrackLook(DrawContext& dc) {
  if (!m_trackStart || !m_trackEnd || !m_trackFill || !m_thumbStart || !m_thumbEnd || !m_thumbFill) return;
  const unsigned char alpha = getEffectiveAlpha();
  const int W = getWidth() - 1, H = getHeight() - 1;
  skin::drawPieces(dc, Rect(0, W, 0, H), *m_trackStart, *m_trackFill, *m_trackEnd, alpha, false);
  // The thumb pieces, two rows inside the track, fill it up to the position.
  const Rect savedClip = dc.getClip();
  const int p = static_cast<int>(getPosition());
  const Rect own = getContextRect();
  // The thumb bar is drawn at full width and the clip cuts it at the position. Position 40 leaves
  // columns 0 to 39; position 0 gives an empty clip and no thumb.
  dc.setClip(Rect::intersect(savedClip, Rect(own.left, own.left + p - 1, own.top, own.bottom)));
  const unsigned char thumbAlpha = static_cast<unsigned char>(std::min(255, alpha + 30));
  skin::drawPieces(dc, Rect(0, W, 2, H - 2), *m_thumbStart, *m_thumbFill, *m_thumbEnd, thumbAlpha, false);
  dc.setClip(savedClip);
}

// The label and readout are siblings of the slider, so they are placed in the parent's
// coordinates, 4 pixels off its ends and centred on its height.
void SimpleSlider::layoutChildren() {
  const int sx = m_rect.left, sy = m_rect.top, sw = getWidth(), sh = getHeight();
  if (m_pLabel)
    m_pLabel->setBounds(sx - 4 - m_pLabel->getWidth(), sy + (sh - m_pLabel->getHeight()) / 2, m_pLabel->getWidth(),
                        m_pLabel->getHeight());
  if (m_pValueReadout)
    m_pValueReadout->setBounds(sx + sw + 4, sy + (sh - m_pValueReadout->getHeight()) / 2,
                               m_pValueReadout->getWidth(), m_pValueReadout->getHeight());
  Slider::layoutChildren();
}

void SimpleSlider::onEnabledChanged(bool enabled) {
  const unsigned char alpha = enabled ? 255 : kDisabledGroupAlpha;
  setGroupAlpha(alpha);
  if (m_pLabel) m_pLabel->setGroupAlpha(alpha);
  if (m_pValueReadout) m_pValueReadout->setGroupAlpha(alpha);
}

}  // namespace UI
