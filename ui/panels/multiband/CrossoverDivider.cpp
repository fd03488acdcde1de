/*
 * Formats a cutoff for a narrow text field and paints the line and dot that mark its position. A
 * frequency comes in through setFrequency, which stores it and refreshes the field. Committed text
 * goes out unparsed through frequencyTextEntered and leaves the stored frequency alone until the
 * owner calls setFrequency again. Two styled properties are cached in textOnTop and textMargin,
 * which layout and drawing read.
 */
#include "ui/panels/multiband/CrossoverDivider.h"

#include <cmath>

#include "TsBase/Util/PropertyTypes.h"
#include "ui/core/KeyCodes.h"
#include "ui/graphics/DrawContext.h"
#include "ui/widgets/saffron/SaffronEditBox.h"

namespace UI {

namespace {
const char* const kTextOnTop = "Frequency Text Displayed on Top";
const char* const kTextMargin = "Frequency Text Margin";
}  // namespace

CrossoverDivider::CrossoverDivider(Frame* frame, Window* parent, const String& name) : Window(frame, parent, name) {
  addStyleClass("CrossoverDivider");
  // Read before the field is created, because the field's text takes the same colour below.
  lineColor = getPaletteColor("DividerFillColor").value_or(0u);

  frequencyField = new SaffronEditBox(frame, this, "Crossover Frequency ComboBox", String(""),
                                      SaffronEditBox::Normal, false);
  frequencyField->decimals = 0;
  frequencyField->alignment = 1;
  frequencyField->invalidate();
  frequencyField->setBackgroundColor(0u);
  frequencyField->setBorderColor(0u);
  frequencyField->setProperty<unsigned int>("Color", lineColor);
  frequencyField->setFixedHeight(kFieldHeight);
  frequencyField->editCommitted.connect(this, [this]() { frequencyTextEntered(frequencyField->getText()); });

  const Rect& r = getRect();
  setBounds(r.left, r.top, kWidth, getHeight());

  namespace Types = Util::PropertyTypeName;
  addStyledProperty<bool>(kTextOnTop, Types::Bool(), true);
  getPropertyChangedSignal(kTextOnTop).connect(this, [this]() {
    textOnTop = getProperty<bool>(kTextOnTop).value_or(true);
    layoutChildren();
  });
  // Read once directly as well, since the handler above runs on a change signal.
  textOnTop = getProperty<bool>(kTextOnTop).value_or(true);
  addStyledProperty<int>(kTextMargin, Types::Int(), textMargin);
  getPropertyChangedSignal(kTextMargin).connect(this, [this]() {
    textMargin = getProperty<int>(kTextMargin).value_or(0);
  });
  textMargin = getProperty<int>(kTextMargin).value_or(0);
}

CrossoverDivider::~CrossoverDivider() = default;

String CrossoverDivider::readoutText(float hz) {
  // Written as a negated comparison so that NaN also takes this branch and never reaches the digit
  // picking.
  if (!(hz >= 1000.0f)) return String("%1").Arg(hz, 0);
  // Rounded as the field rounds (half to even); the k pattern follows the
  // rounded value, so 9999.6 reads 10.0k rather than 1.00k.
  const float rounded = std::nearbyint(hz);
  const std::string t = String::NumberC(static_cast<double>(rounded), 0).StdString();
  // Gives an empty string past the end of the text instead of letting substr throw.
  auto digit = [&t](size_t i) { return String(i < t.size() ? t.substr(i, 1) : std::string()); };
  const char* pattern = rounded < 10000.0f ? "%1.%2%3k" : "%1%2.%3k";
  // Further digits are cut, not rounded: 1239 gives 1, 2, 3 and reads 1.23k, and 12345 reads
  // 12.3k.
  return String(pattern).Arg(digit(0)).Arg(digit(1)).Arg(digit(2));
}

void CrossoverDivider::setFrequency(float hz) {
  frequency = hz;
  // The same test as in readoutText, so the field changes to the k form exactly where the static
  // readout does. Below it the field formats the number itself, with the zero decimals set in the
  // constructor.
  if (!(hz >= 1000.0f))
    frequencyField->setValue(hz);
  else
    frequencyField->setText(readoutText(hz));
}

void CrossoverDivider::layoutChildren() {
  const int fieldHeight = frequencyField->getHeight();
  // With the text at the bottom, a height of 200 and a field of 12 give y = 188. The text margin
  // does not move the field; it shortens the line in draw.
  const int y = textOnTop ? 0 : getHeight() - fieldHeight;
  frequencyField->setBounds(0, y, frequencyField->getWidth(), fieldHeight);
  frequencyField->setBounds(0, y, getWidth(), fieldHeight);
}

void CrossoverDivider::draw(DrawContext& dc) {
  const int W = getWidth(), H = getHeight();
  if (W < 1 || H < 1) return;
  const int F = frequencyField->getHeight();
  // Centres a 17-pixel box: at the usual width of 45, c is 14 and the line falls on column 22, the
  // middle one. The dot runs from 19 to 25, three columns to each side of it.
  const int c = (W - 17) / 2;
  const int x = c + 8;
  const unsigned char alpha = getEffectiveAlpha();
  if (textOnTop) {
    // Starts below the dot: with a field 12 high the dot covers rows 13 to 19 and the line begins
    // at 18.
    dc.drawRoundRect(Rect(x, x, F + 6, H + 5), 1, 1, lineColor, alpha);
    dc.drawRoundRect(Rect(c + 5, c + 11, F + 1, F + 7), 4, 1, lineColor, alpha);
  } else {
    dc.drawRoundRect(Rect(x, x, 5, H - F - textMargin - 4), 1, 1, lineColor, alpha);
    dc.drawRoundRect(Rect(c + 5, c + 11, F + 5, F + 11), 4, 1, lineColor, alpha);
  }
  Window::draw(dc);
}

bool CrossoverDivider::onKeyDown(unsigned key, unsigned, bool) {
  // Modifiers and key repeats are ignored; other keys return false, so they stay unhandled here.
  if (key != KEY_F1 + 1 && key != KEY_NUMPAD_ENTER) return false;
  frequencyField->beginInlineEdit();
  return true;
}

}  // namespace UI
