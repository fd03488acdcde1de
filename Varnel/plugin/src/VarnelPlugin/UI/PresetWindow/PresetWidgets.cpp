/*
 * Draws the flat dialog button, places a dialog inside its frame and sets up the comment box. The
 * button keeps its colour from construction and reads it again in onPaletteChanged(), while the
 * comment box takes its colours once, in its constructor.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/PresetWindow/PresetWidgets.h"

#include "ui/graphics/DrawContext.h"
#include "ui/widgets/controls/MultiText.h"
#include "ui/widgets/saffron/ButtonLook.h"

namespace UI {

namespace {

const char* const kPrimaryColor = "TouchscreenPrimaryColor";

unsigned paletteColor(const Window& window, const char* name) {
  // A name the palette lacks gives 0, which becomes black once the alpha bits are set.
  return window.getPaletteColor(String(name)).value_or(0u);
}

}  // namespace

// ---- DialogButton ---------------------------------------------------------------------

DialogButton::DialogButton(Frame* frame, Window* parent, String name, String caption)
    : SaffronProperPushButton(frame, parent, std::move(name), std::move(caption)),
      m_color(paletteColor(*this, kPrimaryColor)) {}

DialogButton::~DialogButton() = default;

void DialogButton::draw(DrawContext& dc) {
  const unsigned char a = getEffectiveAlpha();
  // The colour is made opaque because the opacity is passed separately with each drawing call.
  const unsigned opaque = m_color | 0xFF000000u;
  const Rect r = getLocalRect();
  dc.fillRect(r, 0, opaque, ButtonLook::scaledAlpha(kOutlineAlpha, a));
  dc.fillRect(r, 1, opaque, ButtonLook::scaledAlpha(isPressed() ? kPressedFillAlpha : kFillAlpha, a));
  const String caption = getCaptionText();
  if (!caption.IsEmpty())
    ButtonLook::drawTextInBox(dc, ButtonLook::canvasFont(*this, 0), r, Point(0, 0), caption, opaque,
                              ButtonLook::scaledAlpha(kCaptionAlpha, a), 1, 1);
  // Calls the plain window's draw and not the push button's, which would paint its own look over
  // this one.
  Window::draw(dc);
}

void DialogButton::onPaletteChanged() {
  m_color = paletteColor(*this, kPrimaryColor);
  invalidate();
}

// ---- PresetFrame ----------------------------------------------------------------------

PresetFrame::PresetFrame(Frame* frame, Window* parent, String name, Window* content, int)
    : VarnelFrame(frame, parent, std::move(name)), m_pContent(content) {}

PresetFrame::~PresetFrame() = default;

void PresetFrame::showContent() {
  if (!m_pContent) return;
  m_pContent->raise();
  m_pContent->show();
}

void PresetFrame::layoutChildren() {
  VarnelFrame::layoutChildren();
  // Without content there is only the border. Otherwise a frame of 300 by 200 gives content of 249
  // by 133 at (26, 17).
  if (!m_pContent) return;
  m_pContent->setBounds(kLeftMargin, kTopMargin, getWidth() - kLeftMargin - kRightMargin,
                        getHeight() - kTopMargin - kBottomMargin);
}

// ---- PresetCommentEditBox -------------------------------------------------------------

PresetCommentEditBox::PresetCommentEditBox(Frame* frame, Window* parent, const String& name, const String& text)
    : SaffronEditBox(frame, parent, name, text, Normal, true) {
  setFont(kFont);
  // The edit field sets the font of its single-line text only.
  if (MultiText* multi = getMultiTextWindow()) multi->setFont(checked_value<unsigned int>(kFont));
  const unsigned primary = paletteColor(*this, kPrimaryColor);
  setBorderColor(primary | 0xFF000000u);
  invalidate();
  // Keeps the colour bits and replaces the alpha byte: 0xFF3366CC becomes 0x123366CC.
  setBackgroundColor((primary & 0x00FFFFFFu) | (unsigned(kBackgroundAlpha) << 24));
  invalidate();
  // The window colour; the multi-line text takes it as its text colour
  // until the next palette change re-applies the edit box's own.
  const unsigned textColor = paletteColor(*this, "TextColor");
  setProperty<unsigned int>("Color", textColor);
  if (MultiText* multi = getMultiTextWindow()) multi->setProperty<unsigned int>("Color", textColor);
}

PresetCommentEditBox::~PresetCommentEditBox() = default;

}  // namespace UI
