/*
 * Lays out one row of text labels and colour swatches, draws them and reports presses by item
 * index. Each item holds a raw pointer to a boolean parameter, either the legend's own one at the
 * same index or one handed in from outside, and a change of that parameter asks for a redraw. The
 * layout step works out the content width and the swatch rectangles, and drawing and hit testing
 * rely on both, so it has to run after a change of items, alignment or sizes.
 */
#include "ui/widgets/controls/Legend.h"

#include <algorithm>

#include "TsBase/Util/PropertyTypes.h"
#include "ui/core/Canvas.h"
#include "ui/core/Cursor.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/Font.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/sliders/ScaleLaws.h"

namespace UI {

namespace {
const char* const kTextOnLeft = "Place Text on Left";
const char* const kTextYOffset = "Text Labels Y Offset";
}  // namespace

Legend::Legend(Frame* frame, Window* parent, String name) : Window(frame, parent, std::move(name)) {
  addStyleClass("Legend");
  addStyledProperty<bool>(kTextOnLeft, Util::PropertyTypeName::Bool(), true);
  addStyledProperty<int>(kTextYOffset, Util::PropertyTypeName::Int(), 0);
  getPropertyChangedSignal(kTextOnLeft).connect(this, [this]() { layout(); });
  getPropertyChangedSignal(kTextYOffset).connect(this, [this]() { layout(); });
  setCursor(Cursor(Cursor::PointingHand));
  setEnabled(false);
}

// Drops the links to outside parameters while the items and the own parameters that their
// callbacks use still exist.
Legend::~Legend() {
  m_outsideGone.clear();
  m_outsideChanged.clear();
}

bool Legend::textOnLeft() const { return getProperty<bool>(kTextOnLeft).value_or(true); }

// Yields 0 without a canvas or a font, so that layout can run before either is there.
int Legend::defaultFontHeight() const {
  Canvas* canvas = getCanvas();
  Font* font = canvas ? canvas->getFont(checked_value<unsigned int>(0u)) : nullptr;
  return font ? font->getLineHeight() : 0;
}

// Grows the list of own parameters up to the index. Shared pointers keep each parameter at a fixed
// address when the vector grows, so the raw pointers in the items stay valid.
Controller::BoolParam* Legend::ownParam(unsigned index) {
  while (m_params.size() <= index) {
    auto param = std::make_shared<Controller::BoolParamMemory>(true);
    param->valueChanged.connect(this, [this](const bool&) { invalidate(); });
    m_params.push_back(param);
  }
  return m_params[index].get();
}

void Legend::addItem(unsigned color, const String& text, const checked_value<unsigned>& textColor) {
  const unsigned n = getItemCount();
  Item item;
  item.param = ownParam(n);
  // Own parameters survive clear, so a reused one may still be false from an earlier item; a new
  // item has to start active.
  item.param->setInOneGesture(true);
  item.colors = {color};
  item.label = new Text(m_pFrame, this, String("Legend Item %1").Arg(n), text, checked_value<unsigned int>(),
                        LayoutCodeMadeNoGeometry, checked_value<Point>(), checked_value<unsigned int>(),
                        checked_value<String>(), true);
  item.label->setProperty<unsigned int>("Color", textColor.value_or(0xFFAAAAAAu));
  item.label->setPreRendered(true);
  m_items.push_back(item);
  layout();
  invalidate();
}

void Legend::clear() {
  // The callbacks name items by index, so the connections go before the items.
  m_outsideGone.clear();
  m_outsideChanged.clear();
  for (Item& item : m_items) delete item.label;
  m_items.clear();
  layout();
  invalidate();
}

void Legend::setItemParam(Controller::BoolParam* param, unsigned index) {
  if (index >= m_items.size() || !param) return;
  m_items[index].param = param;
  if (m_outsideGone.size() <= index) {
    m_outsideGone.resize(index + 1);
    m_outsideChanged.resize(index + 1);
  }
  m_outsideChanged[index] = param->valueChanged.connect(this, [this](const bool&) { invalidate(); });
  // An outside parameter destroyed first leaves the item with the legend's own.
  m_outsideGone[index] = param->getDestroyedSignal().connect(this, [this, index]() {
    // The item falls back to the legend's own parameter with whatever flag that one last held.
    if (index < m_outsideChanged.size()) m_outsideChanged[index].release();
    if (index < m_items.size()) m_items[index].param = ownParam(index);
    invalidate();
  });
  invalidate();
}

void Legend::setItemActive(unsigned index, bool active) {
  if (index >= m_items.size()) return;
  m_items[index].param->setInOneGesture(active);
  invalidate();
}

void Legend::setItemColors(unsigned index, const std::vector<unsigned>& colors) {
  if (index >= m_items.size()) return;
  m_items[index].colors = colors;
  invalidate();
}

void Legend::setItemFillFraction(unsigned index, const checked_value<float>& fraction) {
  if (index >= m_items.size()) return;
  m_items[index].fillFraction = fraction;
  invalidate();
}

void Legend::layout() {
  const int height = getHeight(), fontHeight = defaultFontHeight();
  // The spacing of 12 lies only between items. With the default sizes, two labels 40 wide take 40
  // + 8 + 15 = 63 each, so the total is 138 and the content width 139.
  int total = 0;
  for (size_t i = 0; i < m_items.size(); ++i)
    total += m_items[i].label->getWidth() + gap + swatchWidth + (i > 0 ? 12 : 0);
  m_nContentWidth = m_items.empty() ? 0 : total + 1;
  // In a legend 200 wide that content starts at 200 - 14 - 139 = 47; if it does not fit, x stops
  // at 0.
  int x = m_bRightAligned ? std::max(0, getWidth() - 14 - m_nContentWidth) : 14;
  const bool left = textOnLeft();
  const int labelTop = getProperty<int>(kTextYOffset).value_or(0) + (height - fontHeight) / 2;
  const int y0 = (height - swatchHeight) / 2;
  for (Item& item : m_items) {
    Text* label = item.label;
    if (left) {
      label->setBounds(x, labelTop, label->getWidth(), label->getHeight());
      x += label->getWidth() + gap;
      // Both edges of a Rect are inclusive, hence the - 1: a swatch 15 wide at x 95 ends at 109.
      item.swatch = Rect(x, x + swatchWidth - 1, y0, y0 + swatchHeight - 1);
      x += swatchWidth;
    } else {
      item.swatch = Rect(x, x + swatchWidth - 1, y0, y0 + swatchHeight - 1);
      x += swatchWidth + gap;
      label->setBounds(x, labelTop, label->getWidth(), label->getHeight());
      x += label->getWidth();
    }
    x += 12;
  }
  setFixedHeight(std::max(swatchHeight + 8, fontHeight) + 6);
}

void Legend::draw(DrawContext& dc) {
  dc.fillRect(getLocalRect(), 1, backgroundColor, static_cast<unsigned char>(backgroundColor >> 24));
  // A legend that is too narrow draws no swatches at all, and the press handler then reports no
  // item.
  if (getWidth() >= m_nContentWidth) {
    const unsigned char alpha = getEffectiveAlpha();
    for (const Item& item : m_items) {
      const bool active = item.param->get();
      const Rect& s = item.swatch;
      if (active)
        dc.fillRect(Rect(s.left - 1, s.right + 1, s.top - 1, s.bottom + 1), 0, 0xFF000000u, alpha);
      else
        dc.fillRect(s, 0, 0xFFFFFFFFu, alpha);
      if (!active) continue;
      int width = s.right - s.left + 1;
      // A fraction of 0.4 fills 6 of 15 pixels from the left; a width of 0 leaves only the black
      // surround.
      if (item.fillFraction.valid())
        width = ScaleLaws::roundToInt(static_cast<float>(width) * item.fillFraction.get());
      if (width <= 0) continue;
      if (item.colors.size() == 1) {
        dc.fillRect(Rect(s.left, s.left + width - 1, s.top, s.bottom), 1, item.colors[0], alpha);
      } else if (item.colors.size() == 2) {
        // The right part takes the odd pixel: 15 splits into 7 and 8, and a width of 1 goes to the
        // second colour alone.
        const int half = width / 2;
        if (half > 0) dc.fillRect(Rect(s.left, s.left + half - 1, s.top, s.bottom), 1, item.colors[0], alpha);
        dc.fillRect(Rect(s.left + half, s.left + width - 1, s.top, s.bottom), 1, item.colors[1], alpha);
      }
    }
  }
  Window::draw(dc);
}

bool Legend::onMouseLeftPress(const Point& pt, unsigned) {
  if (getWidth() < m_nContentWidth) return true;
  const bool left = textOnLeft();
  for (unsigned i = 0; i < m_items.size(); ++i) {
    // Only the right end of an item is tested, with 7 pixels of the spacing behind it. With right
    // ends at 109 and 184, x up to 116 means item 0 and 117 to 191 item 1.
    const int r = left ? m_items[i].swatch.right : m_items[i].label->getRect().right;
    if (pt.x <= r + 7) {
      // A handler may rebuild the items, so the loop does not go on after the signal.
      itemClicked(i);
      return true;
    }
  }
  return false;
}

}  // namespace UI
