/*
 * Draws a drop-down selector and its list, and turns mouse presses, releases and scrolling into
 * selections. Palette colours and four style properties are read into members by onPaletteChanged,
 * and tintImages builds coloured copies of the source images; draw then uses those members and the
 * rectangles from layoutChildren. A press takes the mouse capture and sets a pressed flag, and the
 * release acts on it by stepping the selection or choosing a row. The box forwards palette
 * refreshes to the list, and the list reads its items, font and scroll bar width back from its
 * owner.
 */
#include "ui/widgets/saffron/SaffronProperComboBox.h"

#include <algorithm>
#include <cmath>

#include "TsBase/Util/PropertyTypes.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/ScrollBar.h"
#include "ui/core/ScrollView.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/graphics/Font.h"
#include "ui/widgets/Text.h"

namespace UI {

namespace {

// init loads these three; setFramed swaps in the framed set below. They are kept as untinted
// sources, and the box draws tinted copies.
const char* const kStepUpImage = "UI/png/SaffronProperComboBox_MiniButton_UpArrow.png";
const char* const kStepDownImage = "UI/png/SaffronProperComboBox_MiniButton_DownArrow.png";
const char* const kArrowImage = "UI/png/SaffronProperComboBox_Button_Arrow.png";
const char* const kFramedStepUpImage = "UI/png/SaffronProperComboBox_Framed_MiniButton_UpArrow.png";
const char* const kFramedStepDownImage = "UI/png/SaffronProperComboBox_Framed_MiniButton_DownArrow.png";
const char* const kFramedArrowImage = "UI/png/SaffronProperComboBox_Framed_Button_Arrow.png";

// The same strings register the properties in init and look them up in chooseTextAndMarkingColors,
// so both must go through these constants.
const char* const kTextEnabled = "Text color enabled";
const char* const kTextDisabled = "Text color disabled";
const char* const kMarkingEnabled = "Button marking color enabled";
const char* const kMarkingDisabled = "Button marking color disabled";

// All four edges count as inside, matching the inclusive rectangles of layoutChildren, where the
// last pixel of a width W is W - 1.
bool inside(const Rect& r, const Point& p) { return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom; }

// Scales one alpha by another and rounds to nearest: 200 at a window alpha of 135 gives 105.88, so
// 106. Callers pass a value of at most 255, which keeps the result within a byte.
unsigned char scaleAlpha(unsigned int alpha, unsigned char windowAlpha) {
  return static_cast<unsigned char>(std::lround(static_cast<float>(alpha) * windowAlpha / 255.0f));
}

// The source stays untinted, so a later colour starts from the original pixels and not from an
// earlier tint. A null or empty source is handed back as it is, so callers still have to check the
// result before drawing.
std::shared_ptr<DIBits> tintedCopy(const std::shared_ptr<DIBits>& source, unsigned int color) {
  if (!source || source->isEmpty()) return source;
  return source->tinted(color, false);
}

// Null and empty images are skipped, since an image may have failed to load or been replaced by
// none.
void drawWhole(DrawContext& dc, DIBits* image, const Point& at, unsigned char alpha) {
  if (image && !image->isEmpty()) dc.drawDIBits(image, image->getRect(), at, alpha);
}

}  // namespace

// ---- Construction ----------------------------------------------------------------

SaffronProperComboBox::SaffronProperComboBox(Frame* frame, Window* parent, String name, const String& label,
                                             Controller::EnumParam* param)
    : ComboBox(frame, parent, std::move(name), label, param) {
  init();
}

SaffronProperComboBox::SaffronProperComboBox(Frame* frame, Window* parent, String name, const String& label,
                                             const String& keyPath)
    : ComboBox(frame, parent, std::move(name), label, keyPath) {
  init();
}

SaffronProperComboBox::~SaffronProperComboBox() = default;

// Runs inside the constructor, so virtual calls made directly here stop at this class; an override
// in a derived class is reached only later, through the connected signals.
void SaffronProperComboBox::init() {
  addStyleClass("SaffronProperComboBox");
  m_stepUpSource = loadEmbeddedImage(kStepUpImage);
  m_stepDownSource = loadEmbeddedImage(kStepDownImage);
  m_arrowSource = loadEmbeddedImage(kArrowImage);
  m_stepUp = m_stepUpSource;
  m_stepDown = m_stepDownSource;
  m_arrow = m_arrowSource;
  // An existing list is kept, and without a popup host none is created, so the code below must
  // cope with a missing list.
  if (!getPopup() && getPopupHost()) setPopup(new SaffronProperComboBoxPopup(getPopupHost(), this));
  setBounds(m_rect.left, m_rect.top, 100, getHeight());
  if (getLabel()) setLabelGap(13);
  m_nMaxPopupHeight = getMaxPopupHeight();
  // The list may be of another type, and only this one has onScrolled. Passing popup as the
  // connection's owner ties the handler to the list it captures.
  if (auto* popup = dynamic_cast<SaffronProperComboBoxPopup*>(getPopup())) {
    if (ScrollView* view = getPopupScrollView())
      view->scrolled.connect(popup, [popup](const Point& p) { popup->onScrolled(p); });
  }
  userSelected.connect(this, [this]() { onUserSelection(); });
  // Each property starts unset, which means the palette decides. The property has to be registered
  // before its change signal is requested, and any later change runs the whole palette refresh
  // again.
  for (const char* name : {kTextEnabled, kTextDisabled, kMarkingEnabled, kMarkingDisabled}) {
    addStyledProperty<checked_value<unsigned int>>(name, Util::PropertyTypeName::CheckedColor(),
                                                   checked_value<unsigned int>());
    getPropertyChangedSignal(name).connect(this, [this]() { onPaletteChanged(); });
  }
  // Fills the colour members and makes the first tinted images; until this call the drawn images
  // are the plain sources.
  onPaletteChanged();
}

// Writes the user's choice to the parameter as an offset from its minimum: with a minimum of 2,
// row 3 stores 5. Nothing is written when no row is selected or the default controller is in
// place.
void SaffronProperComboBox::onUserSelection() {
  const checked_value<unsigned int>& selection = getSelection();
  if (!selection.valid() || hasDefaultController()) return;
  Controller::EnumParam* param = getParam();
  if (param) param->setInOneGesture(param->getRange().min + selection.get());
}

// ---- Settings -----------------------------------------------------------------------

void SaffronProperComboBox::setLookFlags(bool shown, bool reversed) {
  // Only the flags change here, with no repaint. The step rectangles are computed in every layout,
  // shown or not, so they are already there when the buttons appear.
  m_bStepButtons = shown;
  m_bStepReversed = reversed;
}

void SaffronProperComboBox::setFramed(bool framed) {
  // Framed mode is a one-way switch: false is ignored, and a second true does not reload the
  // images.
  if (!framed || m_bFramed) return;
  m_bFramed = true;
  const unsigned int color = getPaletteColor("ButtonTextColor").value_or(0u);
  m_stepUpSource = loadEmbeddedImage(kFramedStepUpImage);
  m_stepDownSource = loadEmbeddedImage(kFramedStepDownImage);
  m_arrowSource = loadEmbeddedImage(kFramedArrowImage);
  // tintImages skips a colour it has already applied. The sources have just changed, so the
  // remembered colour must be dropped or the old images would stay when the colour is the same.
  m_tint.reset();
  // Tinted here because the framed branch of onPaletteChanged returns before its own tinting step.
  tintImages(color);
  onPaletteChanged();
  invalidate();
}

// Rows have a fixed height, so the offset is a plain product: row 4 scrolls to 92. The row is not
// checked against the item count here.
void SaffronProperComboBox::scrollPopupTo(checked_value<unsigned int> row) {
  ScrollView* view = getPopupScrollView();
  if (!view) return;
  view->setScrollPosition(Point(0, row.valid() ? kRowHeight * static_cast<int>(row.get()) : 0));
}

void SaffronProperComboBox::setButtonArrowSource(const std::shared_ptr<DIBits>& image) {
  m_arrowSource = image;
  m_arrow = m_arrowSource;
  // Once a tint has been applied, the new arrow needs it too. Clearing m_tint first forces the
  // work although the colour is unchanged; all three images are rebuilt.
  if (m_tint.valid()) {
    const unsigned int color = m_tint.get();
    m_tint.reset();
    tintImages(color);
  }
}

void SaffronProperComboBox::tintImages(unsigned int color) {
  // Palette refreshes and enabled changes come through here often with the same colour, and this
  // saves copying three images each time. Whoever replaces a source must reset m_tint first.
  if (m_tint.valid() && m_tint.get() == color) return;
  m_tint = color;
  m_stepUp = tintedCopy(m_stepUpSource, color);
  m_stepDown = tintedCopy(m_stepDownSource, color);
  m_arrow = tintedCopy(m_arrowSource, color);
}

unsigned char SaffronProperComboBox::scaled(unsigned int alpha) const { return scaleAlpha(alpha, getEffectiveAlpha()); }

// ---- Palette and state ------------------------------------------------------------------

void SaffronProperComboBox::chooseTextAndMarkingColors() {
  const bool enabled = isEnabled();
  // The property for the current enabled state wins when it holds a colour; otherwise the palette
  // is asked. A missing palette entry gives 0, whose alpha byte is also 0, so text in that colour
  // is drawn fully transparent.
  const checked_value<unsigned int> text =
      getProperty<checked_value<unsigned int>>(enabled ? kTextEnabled : kTextDisabled).value_or(checked_value<unsigned int>());
  const checked_value<unsigned int> marking =
      getProperty<checked_value<unsigned int>>(enabled ? kMarkingEnabled : kMarkingDisabled)
          .value_or(checked_value<unsigned int>());
  m_uTextColor = text.valid() ? text.get() : getPaletteColor("ComboBoxTextColor").value_or(0u);
  m_uMarkingColor = marking.valid() ? marking.get() : getPaletteColor("ComboBoxButtonMarkingColor").value_or(0u);
}

void SaffronProperComboBox::onPaletteChanged() {
  // Framed boxes take their colours from the general label and button entries, and the four style
  // properties are not consulted on this path.
  if (m_bFramed) {
    m_uTextColor = getPaletteColor("LabelTextColor").value_or(0u);
    m_uButtonOutlineColor = getPaletteColor("ButtonOutlineColor").value_or(0u);
    m_uButtonFillColor = getPaletteColor("ButtonFillColor").value_or(0u);
    m_uPressedAlpha = getPaletteAlpha("ButtonPressedAlpha").value_or(0);
    m_uUnpressedAlpha = getPaletteAlpha("ButtonUnpressedAlpha").value_or(0);
    refreshList();
    return;
  }
  chooseTextAndMarkingColors();
  m_uLabelColor = getPaletteColor("ComboBoxLabelTextColor").value_or(0u);
  m_uOutlineColor = getPaletteColor("ComboBoxOutlineColor").value_or(0u);
  m_uFillColor = getPaletteColor("ComboBoxFillColor").value_or(0u);
  m_uButtonOutlineColor = getPaletteColor("ComboBoxButtonOutlineColor").value_or(0u);
  m_uButtonFillColor = getPaletteColor("ComboBoxButtonFillColor").value_or(0u);
  m_uPressedAlpha = getPaletteAlpha("ComboBoxButtonPressedAlpha").value_or(0);
  m_uUnpressedAlpha = getPaletteAlpha("ComboBoxButtonUnpressedAlpha").value_or(0);
  // Must follow chooseTextAndMarkingColors, which sets the marking colour used here.
  tintImages(m_uMarkingColor);
  if (Text* label = getLabel()) label->setProperty<unsigned int>("Color", m_uLabelColor);
  refreshList();
  if (ScrollView* view = getPopupScrollView()) {
    view->setBorderStyle(checked_value<Borders::BorderStyle>());
    view->invalidate();
  }
  invalidate();
}

// The list and its scroll bar live in the popup host's frame, outside the
// window tree that a palette refresh walks.
void SaffronProperComboBox::refreshList() {
  if (ScrollView* view = getPopupScrollView()) view->notifyPaletteChanged(true);
}

void SaffronProperComboBox::onEnabledChanged(bool enabled) {
  ComboBox::onEnabledChanged(enabled);
  const unsigned char alpha = enabled ? 255 : 135;
  setGroupAlpha(alpha);
  // The label gets the same alpha separately, so that it dims together with the box.
  if (Text* label = getLabel()) label->setGroupAlpha(alpha);
  // Text and marking colours each have an enabled and a disabled property, so a state change can
  // alter both and the images need the new tint.
  chooseTextAndMarkingColors();
  tintImages(m_uMarkingColor);
  invalidate();
}

void SaffronProperComboBox::onFocusGained() { focusGained(); }

String SaffronProperComboBox::getAccessibilityText() { return getLabelText(); }

// ---- Geometry ------------------------------------------------------------------------------

void SaffronProperComboBox::layoutChildren() {
  const int W = getWidth(), H = getHeight();
  // Rect takes left, right, top, bottom, all inclusive. In a box of 100 by 20 the button area is x
  // 89 to 98, y 1 to 16, and the steps are x 74 to 85, with up at y 2 to 8 and down at y 11 to 17.
  m_buttonArea = Rect(W - 11, W - 2, 1, std::min(kButtonMaxHeight, H - 2));
  m_stepUpRect = Rect(W - 26, W - 15, 2, 8);
  m_stepDownRect = Rect(W - 26, W - 15, H - 9, H - 3);
  // The hit areas reach the box's top and bottom edges, so they are taller than the drawn steps: y
  // 0 to 9 and 11 to 19 at height 20. Row 10 between them belongs to neither.
  m_stepUpHit = Rect(W - 26, W - 15, 0, 9);
  m_stepDownHit = Rect(W - 26, W - 15, H - 9, H - 1);
  ComboBox::layoutChildren();
}

// Space added to the text width. With a maximum list height of 150, six rows need 138 and give 16;
// seven need 161, so the scroll bar allowance makes it 26. Shown step buttons add 12 more.
int SaffronProperComboBox::margin(unsigned int count) const {
  const int scrolls = static_cast<int>(count) * kRowHeight > m_nMaxPopupHeight ? kButtonWidth + 16 : 16;
  return scrolls + (m_bStepButtons ? kStepWidth : 0);
}

// Measures the widest item. An empty list gives 100, the width set in init; without a font only
// the margin is returned.
int SaffronProperComboBox::getItemsWidth() {
  const std::vector<String>& items = getItems();
  if (items.empty()) return 100;
  Font* font = getTextFont();
  int widest = 0;
  if (font)
    for (const String& item : items) widest = std::max(widest, item.IsEmpty() ? 0 : font->getTextWidth(item));
  return widest + margin(getItemCount());
}

int SaffronProperComboBox::getFittingWidth() {
  const checked_value<unsigned int>& selection = getSelection();
  // The index check also protects the lookup below, as a selection may point past the end of a
  // shortened list.
  if (getItems().empty() || !selection.valid() || selection.get() >= getItemCount()) return 100;
  Font* font = getTextFont();
  const String& text = getItems()[selection.get()];
  return (font && !text.IsEmpty() ? font->getTextWidth(text) : 0) + margin(getItemCount());
}

int SaffronProperComboBox::getMaxPopupHeight() { return m_nMaxPopupHeight; }

Rect SaffronProperComboBox::getEditArea() {
  // Ends just left of the step buttons when shown, otherwise left of the button area: at width 100
  // the last column is 73 or 88. drawText clips at the same limit, so the two must change
  // together.
  const int x = getWidth() - (m_bStepButtons ? 26 : 11);
  return Rect(0, x - 1, 0, getHeight() - 1);
}

// ---- Drawing ---------------------------------------------------------------------------------

void SaffronProperComboBox::draw(DrawContext& dc) {
  const int W = getWidth(), H = getHeight();
  if (!m_bFramed) dc.fillRect(Rect(0, W - 15, 0, H - 1), 0, m_uOutlineColor, scaled(m_uOutlineColor >> 24));
  dc.fillRect(Rect(1, W - 16, 1, H - 2), 1, m_uFillColor, scaled(m_uFillColor >> 24));
  const Rect& b = m_buttonArea;
  dc.fillRect(Rect(W - 12, W - 1, 0, b.bottom + 1), 0, m_uOutlineColor, scaled(m_uOutlineColor >> 24));
  if (m_bStepButtons) {
    const struct {
      const Rect& rect;
      bool pressed;
      DIBits* image;
    } steps[] = {{m_stepUpRect, m_bStepUpPressed, m_stepUp.get()}, {m_stepDownRect, m_bStepDownPressed, m_stepDown.get()}};
    for (const auto& step : steps) {
      // Steps take their whole alpha from the pressed or unpressed palette value; the alpha bytes
      // of the two colours are not multiplied in, unlike for the main button below.
      const unsigned char a = scaled(step.pressed ? m_uPressedAlpha : m_uUnpressedAlpha);
      dc.fillRect(step.rect, 0, m_uButtonOutlineColor, a);
      dc.fillRect(step.rect, 1, m_uButtonFillColor, a);
      // The step-down image is drawn with the step-up image's size.
      if (step.image && !step.image->isEmpty() && m_stepUp && !m_stepUp->isEmpty()) {
        // Intersecting keeps the source rectangle within this image when the two differ in size.
        const Rect source = Rect::intersect(m_stepUp->getRect(), step.image->getRect());
        dc.drawDIBits(step.image, source, Point(step.rect.left, step.rect.top), a);
      }
    }
  }
  const unsigned char s = scaled(m_bButtonPressed ? m_uPressedAlpha : m_uUnpressedAlpha);
  // Combines the fill colour's own alpha with the state alpha, which already includes the
  // window's: 128 with a state alpha of 200 gives 100.
  const unsigned char fillAlpha =
      static_cast<unsigned char>(std::lround(static_cast<double>(m_uButtonFillColor >> 24) * s / 255.0));
  dc.fillRect(b, 1, m_uButtonFillColor, fillAlpha);
  dc.fillRect(b, 0, m_uButtonOutlineColor, fillAlpha);
  if (m_arrow && !m_arrow->isEmpty()) {
    // Centred with integer halves: an arrow 5 wide in an area 10 wide starting at 89 lands at 89 +
    // 5 - 2 = 92. Vertically it sits one pixel lower than that rule gives.
    const int x = b.left + b.width() / 2 - m_arrow->getWidth() / 2;
    const int y = b.top + b.height() / 2 + 1 - m_arrow->getHeight() / 2;
    drawWhole(dc, m_arrow.get(), Point(x, y), m_uPressedAlpha);
  }
  drawText(dc);
  // Names Window explicitly, so any drawing of ComboBox's own is bypassed.
  Window::draw(dc);
}

void SaffronProperComboBox::drawText(DrawContext& dc) {
  if (!isEnabled() && getHideTextWhenDisabled()) return;
  const String text = getSelectedText();
  Font* font = getTextFont();
  if (text.IsEmpty() || !font) return;
  const int W = getWidth(), H = getHeight();
  const Rect savedClip = dc.getClip();
  const Rect own = getContextRect();
  const int limit = W - (m_bStepButtons ? 26 : 11);
  // The clip is in context coordinates, hence the shift by own.left: with own.left 40 and a limit
  // of 89 it ends at 128. Intersecting with the saved clip means it can only shrink, and the saved
  // one is put back after the text.
  dc.setClip(Rect::intersect(savedClip, Rect(own.left, own.left + limit - 1, own.top, own.bottom)));
  dc.drawTextAligned(font, Rect(0, W - 1, 0, H - 1), Point(8, 0), text, m_uTextColor, scaled(m_uTextColor >> 24), 0, 1);
  dc.setClip(savedClip);
}

// ---- Mouse --------------------------------------------------------------------------------------

bool SaffronProperComboBox::onMouseLeftPress(const Point& pt, unsigned modifiers) {
  // An empty list uses up the press without taking the capture or emitting mousePressed.
  if (getItems().empty()) return true;
  if (m_pFrame) m_pFrame->setMouseCapture(this);
  mousePressed();
  // Stepping counts from the current row, so with no selection a press on a step falls through to
  // the ordinary press.
  if (m_bStepButtons && getSelection().valid()) {
    if (inside(m_stepUpHit, pt)) {
      m_bStepUpPressed = true;
      // The step branches return before ComboBox sees the press, so focus is set by hand. The
      // selection changes only on release.
      if (m_pFrame) m_pFrame->setFocus(this);
      invalidate(m_stepUpRect);
      return true;
    }
    if (inside(m_stepDownHit, pt)) {
      m_bStepDownPressed = true;
      if (m_pFrame) m_pFrame->setFocus(this);
      invalidate(m_stepDownRect);
      return true;
    }
  }
  if (inside(m_buttonArea, pt)) m_bButtonPressed = true;
  return ComboBox::onMouseLeftPress(pt, modifiers);
}

bool SaffronProperComboBox::onMouseLeftRelease(const Point& pt, unsigned) {
  // Only a release that ends this box's own press is handled; the capture is the proof.
  if (!m_pFrame || m_pFrame->getCaptureWindow() != this) return false;
  // The pointer must still be over the step that was pressed. Dragging off it cancels the step,
  // and the code further down clears the flags.
  const bool up = m_bStepUpPressed && inside(m_stepUpHit, pt);
  const bool down = m_bStepDownPressed && inside(m_stepDownHit, pt);
  if ((up || down) && getSelection().valid() && getItemCount() > 0) {
    int d = up ? 1 : -1;
    if (m_bStepReversed) d = -d;
    const int last = static_cast<int>(getItemCount()) - 1;
    // Stops at both ends without wrapping: with 5 items, stepping up from row 4 gives 5, clamped
    // to 4. selectByUser is called even when the row stays the same.
    const int next = std::max(0, std::min(static_cast<int>(getSelection().get()) + d, last));
    if (up)
      m_bStepUpPressed = false;
    else
      m_bStepDownPressed = false;
    // The flag and the capture are cleared before selectByUser, so code reacting to the selection
    // finds the press already over.
    m_pFrame->clearMouseCapture();
    selectByUser(static_cast<unsigned int>(next));
    invalidate();
    return true;
  }
  m_bButtonPressed = m_bStepUpPressed = m_bStepDownPressed = false;
  m_pFrame->clearMouseCapture();
  invalidate();
  // A release over a row the open list shows chooses it, dragged or not.
  ComboBoxPopup* popup = getPopup();
  // getShownRowAt takes box coordinates while chooseAt wants the list's own, hence the conversion.
  // The row is chosen before endPress finishes the press.
  if (popup && popup->isShown() && getShownRowAt(pt).valid()) popup->chooseAt(boxToPopup(pt));
  endPress(pt);
  return true;
}

bool SaffronProperComboBox::onMouseRightPress(const Point&, unsigned) {
  rightMousePressed();
  return false;
}

// ---- The list ---------------------------------------------------------------------------------------

SaffronProperComboBoxPopup::SaffronProperComboBoxPopup(Native::HostWindow* host, ComboBox* owner)
    : ComboBoxPopup(host, owner) {
  addStyleClass("SaffronProperComboBoxPopup");
  // The list reads its own colours at once; later changes reach it through the scroll view, from
  // refreshList or onBeforeShown.
  onPaletteChanged();
}

SaffronProperComboBoxPopup::~SaffronProperComboBoxPopup() = default;

void SaffronProperComboBoxPopup::onPaletteChanged() {
  textColor = getPaletteColor("ComboBoxPopupTextColor").value_or(0u);
  selectedTextColor = getPaletteColor("ComboBoxPopupSelectedTextColor").value_or(0u);
  frameColor = getPaletteColor("ComboBoxPopupFrameColor").value_or(0u);
  backgroundColor = getPaletteColor("ComboBoxPopupUnselectedColor").value_or(0u);
  separatorColor = getPaletteColor("ComboBoxPopupSeparatorColor").value_or(0u);
  selectedColor = getPaletteColor("ComboBoxPopupSelectedColor").value_or(0u);
}

// An unset width means no scroll bar and counts as 0.
int SaffronProperComboBoxPopup::scrollBarWidth() const {
  const checked_value<int> bar = getComboBox()->getPopupScrollBarWidth();
  return bar.valid() ? bar.get() : 0;
}

// At least as wide as the box, and tall enough for all rows: 7 items need 161. The maximum list
// height is not applied here.
Size SaffronProperComboBoxPopup::getPreferredSize() {
  ComboBox* owner = getComboBox();
  return Size(std::max(owner->getWidth(), owner->getItemsWidth()),
              SaffronProperComboBox::kRowHeight * static_cast<int>(owner->getItemCount()));
}

Point SaffronProperComboBoxPopup::getPopupOffset() { return Point(0, getComboBox()->getHeight() + 1); }

// Leaves 3 pixels free on each side. At width 120 without a scroll bar a row spans x 3 to 116; a
// bar of 15 moves the right edge to 102. Row 2 covers y 46 to 68.
Rect SaffronProperComboBoxPopup::getRowRect(unsigned int row) {
  const checked_value<int> bar = getComboBox()->getPopupScrollBarWidth();
  const int d = bar.valid() ? bar.get() - 1 : 0;
  const int top = SaffronProperComboBox::kRowHeight * static_cast<int>(row);
  return Rect(3, getWidth() - 4 - d, top, top + SaffronProperComboBox::kRowHeight - 1);
}

int SaffronProperComboBoxPopup::getRowHeight() { return SaffronProperComboBox::kRowHeight; }

void SaffronProperComboBoxPopup::onBeforeShown() {
  ScrollView* view = getComboBox()->getPopupScrollView();
  auto* owner = dynamic_cast<SaffronProperComboBox*>(getComboBox());
  // A plain owner passes no palette refresh on to its list's frame.
  if (!owner && view) view->notifyPaletteChanged(true);
  // The option exists only on SaffronProperComboBox, so for other owners the scroll position is
  // left alone. With no highlighted row the list opens at the top.
  if (!owner || !owner->getScrollToHighlightOnOpen() || !view) return;
  const checked_value<unsigned int> row = getHoverIndex();
  view->setScrollPosition(
      Point(0, row.valid() ? SaffronProperComboBox::kRowHeight * static_cast<int>(row.get()) : 0));
}

void SaffronProperComboBoxPopup::onClosing() {}

void SaffronProperComboBoxPopup::onScrolled(const Point& scrollPosition) {
  Frame* frame = getFrame();
  if (!frame) return;
  // The pointer is in frame coordinates, and adding the scroll offset gives the position in the
  // full list: y 10 with the list scrolled by 40 is 50, which lies in row 2.
  const checked_value<unsigned int> row = getRowAt(frame->getMousePosition() + scrollPosition);
  if (!row.valid()) return;
  const checked_value<unsigned int> current = getHoverIndex();
  if (!current.valid() || current.get() != row.get()) setHoverIndex(row);
  if (ScrollView* view = getComboBox()->getPopupScrollView()) {
    const int top = SaffronProperComboBox::kRowHeight * static_cast<int>(row.get());
    // Brings a partly hidden row fully into view. The horizontal range is just the current offset,
    // so the list does not move sideways.
    view->ensureVisible(value_range<int>(scrollPosition.x, scrollPosition.x),
                        value_range<int>(top, top + SaffronProperComboBox::kRowHeight - 1));
  }
  invalidate();
}

void SaffronProperComboBoxPopup::draw(DrawContext& dc) {
  const int Wp = getWidth(), Hp = getHeight();
  const unsigned char A = getEffectiveAlpha();
  const int sw = scrollBarWidth();
  dc.fillRect(Rect(0, Wp - 1, 0, Hp - 1), 0, frameColor, scaleAlpha(frameColor >> 24, A));
  dc.fillRect(Rect(1, Wp - 2, 1, Hp - 2), 1, backgroundColor, scaleAlpha(backgroundColor >> 24, A));
  Font* font = getComboBox()->getTextFont();
  const checked_value<unsigned int> highlighted = getHoverIndex();
  const std::vector<String>& items = getComboBox()->getItems();
  const int rh = SaffronProperComboBox::kRowHeight;
  const unsigned char textAlpha = scaleAlpha(textColor >> 24, A);
  for (unsigned int i = 0; i < items.size(); ++i) {
    const int top = rh * static_cast<int>(i);
    const bool lit = highlighted.valid() && highlighted.get() == i;
    if (lit) {
      const Rect item = getRowRect(i);
      // The highlight is inset within the 23 pixel row: row 2 starts at 46 and is filled from 49
      // to 66, clear of the separators at 46 and 69.
      dc.fillRect(Rect(item.left, item.right, top + 3, top + 20), 1, selectedColor, scaleAlpha(selectedColor >> 24, A));
    }
    // Centres the line in the row, one pixel down: a line height of 15 gives an offset of 5.
    if (font && !items[i].IsEmpty())
      dc.drawText(font, Point(8, top + (rh - font->getLineHeight()) / 2 + 1), items[i], lit ? selectedTextColor : textColor,
                  textAlpha);
    // Separators sit on the top edge of each row but the first, and stop before the scroll bar: at
    // width 120 with a bar of 15 they end at 104.
    if (i > 0 && Wp - sw > 0)
      dc.drawDottedLine(false, top, 0, Wp - sw - 1, separatorColor, scaleAlpha(separatorColor >> 24, A));
  }
}

}  // namespace UI
