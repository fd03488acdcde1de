/*
 * Lays out radio button children in a row and paints dividers between them. Property handlers copy
 * the styled settings into members; a layout setting then runs layoutButtons, a divider setting
 * only repaints. Registered buttons trigger the same layout pass when their own layout changes.
 * The pass counts the buttons it places, and draw uses that count to know where the dividers end.
 */
#include "ui/widgets/saffron/SaffronRadioButtonView.h"

#include "TsBase/Util/PropertyTypes.h"
#include "ui/graphics/DrawContext.h"
#include "ui/widgets/saffron/SaffronProperRadioButton.h"

namespace UI {

namespace {
const char* const kUseAutoSpacing = "Use Auto Spacing";
const char* const kButtonXMargin = "Button X-Margin";
const char* const kButtonYMargin = "Button Y-Margin";
const char* const kDrawDividers = "Draw Button Dividers";
const char* const kDividerXOffset = "Divider X Offset";
const char* const kDividerYOffset = "Divider Y Offset";
const char* const kDividerHeight = "Divider Height";
}  // namespace

SaffronRadioButtonView::SaffronRadioButtonView(Frame* frame, Window* parent, String name)
    : Window(frame, parent, std::move(name)) {
  addStyleClass("SaffronRadioButtonView");
  namespace T = Util::PropertyTypeName;
  // The three layout settings start a pass only when they change.
  addStyledProperty<bool>(kUseAutoSpacing, T::Bool(), false);
  // Switching the setting off also goes through layoutButtons, which then only resets the count:
  // the buttons stay where they are and no dividers are drawn.
  getPropertyChangedSignal(kUseAutoSpacing).connect(this, [this]() {
    const bool v = getProperty<bool>(kUseAutoSpacing).value_or(false);
    if (v == m_bUseAutoSpacing) return;
    m_bUseAutoSpacing = v;
    layoutButtons();
  });
  // The inner handler outlives this constructor, so it captures the property name and member
  // pointer by value; the names are string constants and stay valid.
  const auto layoutSetting = [this](const char* property, int SaffronRadioButtonView::*member) {
    addStyledProperty<int>(property, Util::PropertyTypeName::Int(), 0);
    getPropertyChangedSignal(property).connect(this, [this, property, member]() {
      const int v = getProperty<int>(property).value_or(0);
      if (v == this->*member) return;
      this->*member = v;
      layoutButtons();
    });
  };
  layoutSetting(kButtonXMargin, &SaffronRadioButtonView::m_nButtonXMargin);
  layoutSetting(kButtonYMargin, &SaffronRadioButtonView::m_nButtonYMargin);
  addStyledProperty<bool>(kDrawDividers, T::Bool(), false);
  getPropertyChangedSignal(kDrawDividers).connect(this, [this]() {
    m_bDrawDividers = getProperty<bool>(kDrawDividers).value_or(false);
    invalidate();
  });
  const auto dividerSetting = [this](const char* property, int SaffronRadioButtonView::*member, int initial) {
    addStyledProperty<int>(property, Util::PropertyTypeName::Int(), initial);
    getPropertyChangedSignal(property).connect(this, [this, property, member]() {
      this->*member = getProperty<int>(property).value_or(0);
      invalidate();
    });
  };
  dividerSetting(kDividerXOffset, &SaffronRadioButtonView::m_nDividerXOffset, 0);
  dividerSetting(kDividerYOffset, &SaffronRadioButtonView::m_nDividerYOffset, 0);
  // The initial value is added before the handler is connected, so the handler does not deliver
  // it. It must equal the member's initialiser in the class, 15 in both places.
  dividerSetting(kDividerHeight, &SaffronRadioButtonView::m_nDividerHeight, 15);
}

SaffronRadioButtonView::~SaffronRadioButtonView() = default;

void SaffronRadioButtonView::registerButton(Window* window) {
  SaffronProperRadioButton* button = dynamic_cast<SaffronProperRadioButton*>(window);
  if (!button) return;
  // A button registers at each load of its layout: the follow is made once.
  ScopedConnection& follow = m_follows[button];
  follow = button->layoutChanged.connect(this, [this]() { layoutButtons(); });
  layoutButtons();
}

void SaffronRadioButtonView::layoutButtons() {
  // Cleared before the early return, so that draw sees no placed buttons while auto spacing is
  // off.
  m_uButtonCount = 0;
  if (!m_bUseAutoSpacing) return;
  m_nLayoutCursor = 0;
  // A copy: moving a button re-lays its label, a sibling in this list.
  const ChildList children = getChildren();
  for (Window* child : children) {
    SaffronProperRadioButton* button = dynamic_cast<SaffronProperRadioButton*>(child);
    if (!button) continue;
    ++m_uButtonCount;
    const int bw = button->getWidth(), bh = button->getHeight();
    // The view is widened before the button is placed, and its width then becomes the next start.
    // Two buttons 40 wide with a margin of 10 start at 0 and 50 and leave the view 100 wide, the
    // last margin included.
    setBounds(m_rect.left, m_rect.top, m_nLayoutCursor + m_nButtonXMargin + bw, getHeight());
    button->setBounds(m_nLayoutCursor, button->getRect().top, bw, bh);
    // Centres on the view's height: a view 21 high and a button 15 high give 10 - 7 = 3, shifted
    // by the Y margin.
    button->setBounds(button->getRect().left, getHeight() / 2 + m_nButtonYMargin - bh / 2, bw, bh);
    m_nLayoutCursor = getWidth();
    if (bh > getHeight()) setBounds(m_rect.left, m_rect.top, getWidth(), bh);
  }
  // Makes room for the full divider when the buttons are lower than it.
  if (m_bDrawDividers && getHeight() < m_nDividerHeight) setBounds(m_rect.left, m_rect.top, getWidth(), m_nDividerHeight);
}

void SaffronRadioButtonView::draw(DrawContext& dc) {
  if (m_bDrawDividers) {
    const unsigned int colour = getPaletteColor(String("PanelDividerColor")).value_or(0u);
    const unsigned char alpha = getPaletteAlpha(String("PanelDividerAlpha")).value_or(0);
    unsigned int number = 0;
    for (Window* child : getChildren()) {
      SaffronProperRadioButton* button = dynamic_cast<SaffronProperRadioButton*>(child);
      if (!button) continue;
      // Stops at the last placed button, which has no neighbour to its right: three buttons get
      // two dividers. A count of 0 stops at the first button.
      if (++number >= m_uButtonCount) break;
      const Rect& r = button->getRect();
      // Half the margin past the button's right edge, so a right edge of 40 and a margin of 10
      // give x = 45 before the offset.
      const int x = m_nButtonXMargin / 2 + r.right + m_nDividerXOffset;
      // Centred on the button's height, not its top: a button 20 high and a divider of 15 start at
      // 10 - 7 = 3, before offset and margin.
      const int y0 = button->getHeight() / 2 - m_nDividerHeight / 2 + m_nDividerYOffset + m_nButtonYMargin;
      dc.drawLine(Point(x, y0), Point(x, y0 + m_nDividerHeight), colour, false, alpha);
    }
  }
  Window::draw(dc);
}

}  // namespace UI
