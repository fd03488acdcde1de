/*
 * Implements a text field that can also hold a bounded number, displayed by one child text window
 * and edited through a separate inline editor. Text from setText or a committed edit passes
 * through validateInput, which clamps and reformats numbers and yields the value kept beside the
 * text. m_text holds the full string, while the child may show a shortened one, so code must read
 * m_text and not the child. After either changes, updateDisplayedText runs before layoutChildren,
 * because the layout measures what the child shows. Styled properties feed the colours and flags
 * through change handlers connected in the constructor.
 */
#include "ui/widgets/Edit.h"

#include <algorithm>
#include <cmath>

#include "TsBase/Util/PropertyTypes.h"
#include "devtools/automation/TestAutomation.h"
#include "ui/core/Cursor.h"
#include "ui/core/Frame.h"
#include "ui/core/KeyCodes.h"
#include "ui/widgets/InlineEdit.h"
#include "ui/widgets/controls/MultiText.h"
#include "ui/widgets/Text.h"

namespace UI {

namespace {
// Each constant registers its property, finds the change signal and reads the value back, so all
// three uses must keep the same name.
const char* const kDrawBorder = "Draw Border";
const char* const kTextColor = "Text Color";
const char* const kBackgroundColor = "Background Color";
const char* const kBorderColor = "Border Color";
const char* const kBorderType = "Border Type";
const char* const kDrawFill = "Draw Fill";
}  // namespace

Edit::Edit(Frame* frame, Window* parent, const String& name, const String& text, bool multiLine)
    : Window(frame, parent, name), m_bMultiLine(multiLine), m_text(text) {
  addStyleClass("Edit");
  setDynamicLayout(LayoutFactoryMade);
  // Exactly one of the two child windows is created, and the choice holds for the object's
  // lifetime; code that touches either one tests its pointer first.
  if (!multiLine) {
    m_pTextWindow = new Text(frame, this, "Edit Text", text, checked_value<unsigned int>(), LayoutCodeMadeNoGeometry,
                             checked_value<Point>(), checked_value<unsigned int>(), checked_value<String>(), true);
  } else {
    m_pMultiTextWindow = new MultiText(frame, this, "Edit MultiText", text, checked_value<unsigned int>(), false,
                                       static_cast<Justification>(alignment), LayoutCodeMadeNoGeometry,
                                       checked_value<unsigned int>());
  }
  setCursor(Cursor(Cursor::IBeam));

  addStyledProperty<bool>(kDrawBorder, Util::PropertyTypeName::Bool(), true);
  getPropertyChangedSignal(kDrawBorder).connect(this, [this]() {
    m_bDrawBorder = getProperty<bool>(kDrawBorder).value_or(false);
    invalidate();
  });
  addStyledProperty<unsigned int>(kTextColor, Util::PropertyTypeName::Color(), 0u);
  getPropertyChangedSignal(kTextColor).connect(this, [this]() {
    m_textColor = getProperty<unsigned int>(kTextColor);
    const unsigned int color = m_textColor.value_or(0u);
    if (m_pTextWindow) m_pTextWindow->setProperty<unsigned int>("Color", color);
    if (m_pMultiTextWindow) m_pMultiTextWindow->setProperty<unsigned int>("Color", color);
  });
  addStyledProperty<unsigned int>(kBackgroundColor, Util::PropertyTypeName::Color(), 0u);
  getPropertyChangedSignal(kBackgroundColor).connect(this, [this]() {
    const checked_value<unsigned int> color = getProperty<unsigned int>(kBackgroundColor);
    // An unset property leaves the previous background colour in force, unlike the text colour,
    // which falls back to 0.
    if (!color.valid()) return;
    m_backgroundColor = color;
    onBackgroundColorChanged();
    invalidate();
  });
  addStyledProperty<unsigned int>(kBorderColor, Util::PropertyTypeName::Color(), 0u);
  getPropertyChangedSignal(kBorderColor).connect(this, [this]() {
    m_borderColor = getProperty<unsigned int>(kBorderColor);
    onBorderColorChanged();
  });
  addStyledProperty<int>(kBorderType, Util::PropertyTypeName::Int(), 1);
  getPropertyChangedSignal(kBorderType).connect(this, [this]() { onBorderTypeChanged(); });
  addStyledProperty<bool>(kDrawFill, Util::PropertyTypeName::Bool(), false);
  getPropertyChangedSignal(kDrawFill).connect(this, [this]() {
    m_bDrawFill = getProperty<bool>(kDrawFill).value_or(false);
    invalidate();
  });
  setBounds(m_rect.left, m_rect.top, 100, 20);
}

Edit::~Edit() = default;

// ---- Input rules and formatting ----------------------------------------------------------

String Edit::validateInput(const String& text, checked_value<float>& value) const {
  // The value is cleared first, so every path that returns without a number leaves it unset. A
  // maximum below the minimum turns number handling off and passes the text through as typed.
  value.reset();
  if (text.IsEmpty() || maxValue < minValue) return text;
  // Hexadecimal input ("0x1F") is not read as a number in floating-point form.
  const bool hexadecimalForm = text.Find('x', 0, false).valid();
  const checked_value<float> number = hexadecimalForm ? checked_value<float>() : text.ToFloat();
  if (number.valid() && !std::isnan(number.get())) {
    // For a range of 0 to 10, an input of 12.5 becomes 10 and the returned text is 10 formatted,
    // not what was typed.
    value = std::max(minValue, std::min(number.get(), maxValue));
    return formatValue(value);
  }
  // Input that is no number is replaced by an empty string, unless hexadecimal is allowed; then
  // text without either prefix is returned unchanged with no value.
  if (!allowHex) return String("");
  String prefix;
  if (text.Find("0x", 0, true).valid())
    prefix = String("0x");
  else if (text.Find('$', 0, true).valid())
    prefix = String("$");
  else
    return text;
  const checked_value<int> parsed = text.Replace(prefix, String("")).ToInt(16);
  if (!parsed.valid()) return String("");
  // With a maximum of 20, "$1F" parses as 31, clamps to 20 and comes back as "0x14": both prefixes
  // are normalised to 0x.
  const float clamped = std::max(minValue, std::min(static_cast<float>(parsed.get()), maxValue));
  value = clamped;
  return String("0x%1").Arg(static_cast<int>(clamped), 16);
}

String Edit::formatValue(const checked_value<float>& value) const {
  if (!value.valid()) return String("");
  const float v = value.get();
  int places = decimals;
  // Small values get extra decimals relative to the range. If the larger limit is 50, p climbs to
  // 100 and r is 10: a value of 20 gets no extra place, 5 gets one and 0.5 gets two, before the
  // cap.
  if (adaptiveDecimals) {
    const float m = std::max(std::fabs(minValue), std::fabs(maxValue));
    float r;
    if (m <= 1e-5f) {
      r = 1e-6f;
    } else {
      float p = 1e-5f;
      while (p < m) p *= 10.0f;
      r = p * 0.1f;
    }
    // The slight enlargement makes a value sitting right on a threshold count as having reached
    // it, despite rounding in the repeated multiplication.
    const float h = 1.00001f * std::fabs(v);
    if (0.001f * r > h)
      places += 4;
    else if (0.01f * r > h)
      places += 3;
    else if (0.1f * r > h)
      places += 2;
    else if (r > h)
      places += 1;
    places = std::max(0, std::min(places, m_nMaxDecimals));
    // Values this close to zero drop all decimals, overriding the places just added for being
    // small.
    if (std::fabs(v) < 1e-5f) places = 0;
  }
  return String("%1").Arg(v, places);
}

// ---- Text and value -------------------------------------------------------------------------

void Edit::setText(const String& text) {
  checked_value<float> value;
  const String checked = validateInput(text, value);
  // Stored before the early return, so the value follows the input even when the checked text
  // equals the current one and textChanged stays silent.
  m_value = value;
  if (checked == m_text) return;
  m_text = checked;
  updateDisplayedText();
  layoutChildren();
  textChanged();
}

// Takes the value as given, without clamping to the range, and does not raise textChanged.
void Edit::setValue(float value) {
  m_value = value;
  m_text = formatValue(m_value);
  updateDisplayedText();
  layoutChildren();
}

void Edit::setFont(unsigned int font) {
  if (m_pTextWindow) m_pTextWindow->setFont(checked_value<unsigned int>(font));
}

void Edit::setMaxDecimals(int maxDecimals) {
  if (maxDecimals == m_nMaxDecimals) return;
  m_nMaxDecimals = maxDecimals;
  updateDisplayedText();
}

void Edit::setBackgroundColor(unsigned int color) { setProperty<unsigned int>(kBackgroundColor, color); }

// When the text is shortened, the tooltip is borrowed to show it in full, and the owner's tooltip
// is kept aside to be put back.
void Edit::updateDisplayedText() {
  if (m_bMultiLine) {
    if (m_pMultiTextWindow) m_pMultiTextWindow->setText(m_text);
    return;
  }
  if (!m_pTextWindow) return;
  const String shown =
      ellipsize ? m_pTextWindow->ellipsize(m_text, getWidth() - 2 * margin, EllipsisMode::End) : m_text;
  m_pTextWindow->setText(shown);
  if (ellipsize) {
    if (!(shown == m_text)) {
      // The tip is saved only while it is still the owner's; without the first test, the field's
      // own long text could be saved as the tip to restore.
      if (!m_bToolTipShowsText && !m_bHasSavedToolTip) {
        const String tip = getToolTipText();
        if (!tip.IsEmpty()) {
          m_savedToolTip = tip;
          m_bHasSavedToolTip = true;
        }
      }
      m_bToolTipShowsText = true;
      setProperty<String>("ToolTip", m_text);
    } else {
      m_bToolTipShowsText = false;
      setProperty<String>("ToolTip", m_bHasSavedToolTip ? m_savedToolTip : String(""));
    }
  } else {
    m_bToolTipShowsText = false;
    if (m_bHasSavedToolTip) setProperty<String>("ToolTip", m_savedToolTip);
  }
}

void Edit::layoutChildren() {
  const int W = getWidth(), H = getHeight();
  if (m_bMultiLine) {
    if (m_pMultiTextWindow) m_pMultiTextWindow->setBounds(margin, margin, W - 2 * margin, H - 2 * margin);
    return;
  }
  if (!m_pTextWindow) return;
  const int tw = m_pTextWindow->measureTextWidth(m_pTextWindow->getText());
  int x = margin;
  // In a field 100 wide with text 40 wide, centring gives x = 30; right alignment with a margin of
  // 4 gives 56.
  if (alignment == 1)
    x = (W - tw) / 2;
  else if (alignment == 2)
    x = W - margin - tw;
  const int ch = m_pTextWindow->getHeight();
  m_pTextWindow->setBounds(x, H / 2 - ch / 2, m_pTextWindow->getWidth(), ch);
  updateDisplayedText();
}

// ---- Editing ------------------------------------------------------------------------------------

void Edit::beginInlineEdit() {
  if (!editable || m_bEditing) return;
  // Runs before m_text is copied, so a text change made in response still reaches the editor.
  editStarted();
  InlineEdit edit;
  edit.text = m_text;
  TestAutomation::reportEvent(String("EditText"), String("InLineEdit"), 0);
  // Blocks a second editor while editTextInline runs; every exit below must clear it, or the field
  // could not be edited again.
  m_bEditing = true;
  invalidate();
  const int W = getWidth(), H = getHeight();
  edit.frame = m_pFrame;
  // The editor is placed in absolute coordinates: near the middle of a single line, but 9 pixels
  // below the top of a multi-line field whatever its height.
  edit.centre = m_bMultiLine ? Point(m_posAbsolute.x + W / 2 - 2, m_posAbsolute.y + 9)
                             : Point(m_posAbsolute.x + W / 2 - 2, m_posAbsolute.y + H / 2 - 1);
  edit.width = W;
  edit.rejected = rejectedCharacters;
  edit.flag = false;
  edit.alignment = alignment;
  const bool committed = editTextInline(edit);
  // A cancelled edit leaves text and value untouched and does not reach editCommitted.
  if (!committed) {
    invalidate();
    m_bEditing = false;
    return;
  }
  m_bEditing = false;
  invalidate();
  checked_value<float> value;
  String result = validateInput(edit.text, value);
  m_value = value;
  for (char c : rejectedCharacters) result = result.Replace(String(std::string(1, c).c_str()), String(""));
  m_text = result;
  updateDisplayedText();
  layoutChildren();
  // Raised on every commit, even if the text ends up the same; textChanged is not raised on this
  // path.
  editCommitted();
}

bool Edit::onMouseLeftPress(const Point&, unsigned) {
  if (m_bEditing) return true;
  // An Alt-click restores the default value and reports it as a commit, without opening the editor
  // or taking the focus.
  if (isAltKeyDown() && defaultValue.valid()) {
    m_value = defaultValue;
    m_text = formatValue(m_value);
    updateDisplayedText();
    layoutChildren();
    editCommitted();
    return true;
  }
  setFocus();
  if (!m_bEditing) beginInlineEdit();
  return true;
}

bool Edit::onKeyDown(unsigned key, unsigned, bool) {
  if (key != KEY_F1 + 1 && key != KEY_NUMPAD_ENTER) return false;
  beginInlineEdit();
  return true;
}

// ---- Window operations -----------------------------------------------------------------------------

void Edit::draw(DrawContext& dc) { Window::draw(dc); }
bool Edit::isTextEntry() { return true; }
String Edit::getTypeName() { return String("Edit"); }
String Edit::getAccessibilityText() { return String(""); }
bool Edit::isAccessibilityIgnored() { return false; }

void Edit::onEnabledChanged(bool enabled) {
  // Re-enabling sets full opacity, so with this flag on, any other group alpha is overwritten.
  if (dimWhenDisabled) setGroupAlpha(enabled ? 255 : 120);
}

void Edit::onColorChanged() {
  if (m_pTextWindow) m_pTextWindow->setProperty<unsigned int>("Color", getColor());
}

void Edit::onAlphaChanged(unsigned char ownAlpha) {
  if (m_pTextWindow) m_pTextWindow->setAlpha(ownAlpha);
}

// Does nothing by default; the border colour handler calls it once m_borderColor holds the new
// value.
void Edit::onBorderColorChanged() {}
void Edit::onBackgroundColorChanged() {}
void Edit::onBorderTypeChanged() {}
checked_value<unsigned int> Edit::getCharacterIndexAt(const Point&) { return checked_value<unsigned int>(); }

}  // namespace UI
