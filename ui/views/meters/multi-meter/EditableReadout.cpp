/*
 * Shows a float parameter as text and turns typed text back into a parameter value. The parameter
 * is the single source: commitText writes it, its valueChanged signal calls updateText, and the
 * label is rewritten from the stored value, not from what was typed. beginEdit hands the label's
 * text, units included, to the inline editor.
 */
#include "ui/views/meters/multi-meter/EditableReadout.h"

#include <cmath>
#include <utility>

#include "controller/Param.h"
#include "ui/widgets/InlineEdit.h"
#include "ui/widgets/Text.h"

namespace UI {

namespace {

const unsigned kTextColor = 0xFFFFFFFFu;
const int kEditorExtraWidth = 15;

String valueText(float value, const String& units) { return String("%1%2").Arg(value, 1).Arg(units); }

}  // namespace

EditableReadout::EditableReadout(Frame* frame, Window* parent, String name, Controller::FloatParam* param)
    : Window(frame, parent, name), m_pLabel(nullptr), m_pParam(param) {
  m_pLabel = new Text(frame, this, name + String(" Text"), String(), checked_value<unsigned int>(),
                      LayoutCodeMadeNoGeometry, checked_value<Point>(), checked_value<unsigned int>(),
                      checked_value<String>(), true);
  m_pLabel->setProperty<unsigned>("Color", kTextColor);
  if (!m_pParam) return;
  m_pParam->valueChanged.connect(this, [this](const float&) { updateText(); });
  updateText();
}

EditableReadout::~EditableReadout() = default;

// Also called after setUnits to show new units, since that setter just stores them.
void EditableReadout::updateText() {
  if (m_pParam) m_pLabel->setText(valueText(m_pParam->get(), m_units));
}

bool EditableReadout::onMouseLeftDoubleClick(const Point&, unsigned) {
  beginEdit();
  return true;
}

void EditableReadout::beginEdit() {
  if (!m_pParam) return;
  const String current = m_pLabel->getText();
  const int textWidth = Text::measureText(m_pFrame, current, checked_value<unsigned int>(0u)).width;
  const Point at = getAbsolutePosition();
  InlineEdit edit;
  edit.frame = m_pFrame;
  edit.centre = Point(at.x + textWidth / 2, at.y + getHeight() / 2 - 1);
  edit.text = current;
  edit.width = getWidth() + kEditorExtraWidth;
  edit.alignment = 1;
  if (editTextInline(edit)) commitText(edit.text);
}

bool EditableReadout::commitText(const String& typed) {
  if (!m_pParam) return false;
  String text = typed.Simplified();
  // The "hz" goes first because it stands outside the "k": "1.5kHz" becomes "1.5k", then "1.5"
  // with multiplier 1000, which gives 1500.
  if (text.EndsWith(String("hz"), false)) text = text.Left(text.Length() - 2);
  float multiplier = 1.0f;
  if (text.EndsWith(String("k"), false)) {
    text = text.Left(text.Length() - 1);
    multiplier = 1000.0f;
  }
  // The number must be the whole rest: a blank before a suffix refuses the
  // text, which the string parser alone would trim away.
  if (text.Trimmed() != text) return false;
  const checked_value<float> number = text.ToFloat();
  if (!number.valid()) return false;
  float value = multiplier * number.get();
  // NaN would pass both range comparisons below, since each is false for it.
  if (std::isnan(value)) return false;
  const value_range<float> range = m_pParam->getRange();
  if (value < range.min) value = range.min;
  if (value > range.max) value = range.max;
  if (value == m_pParam->get()) return false;
  m_pParam->setInOneGesture(value);
  const String prefix = getProperty<String>("UndoPrefix").value_or(String(""));
  // Reads the parameter back, so the undo text names the value it now holds, after clamping, and
  // not the typed one.
  undoDescription(String("%1%2%3").Arg(prefix).Arg(m_pParam->get(), 1).Arg(m_units));
  return true;
}

}  // namespace UI
