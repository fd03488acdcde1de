/*
 * Frames a content window with a stretched border image, a title and two buttons, and can add a
 * header and a footer while maximized. Clicks on the buttons only raise requests; the state
 * changes when setMaximized() is called. That call stores the flag, then updateMaximizeState()
 * settles what is visible and layoutChildren() places everything for the new state. Content,
 * footer and header may each be null, and the code checks for that before each use.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/Panel.h"

#include <cmath>

#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/graphics/StretchableBits.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/PixmapButton.h"

namespace UI {

namespace {

// 178 of 255, about 70 percent.
const unsigned char kTitleAlpha = 178;

// Gives the button images and a tooltip but no position: layoutChildren() places it from the
// panel's width.
PixmapButton* makeButton(Panel* panel, const char* name, const char* normal, const char* pressed, const char* tip) {
  auto* button = new PixmapButton(panel->getFrame(), panel, name);
  button->setImages(loadEmbeddedImage(normal), loadEmbeddedImage(pressed));
  button->setProperty<String>("ToolTip", String(tip));
  button->setDynamicLayout(Window::LayoutCodeMadeNoGeometry);
  return button;
}

}  // namespace

Panel::Panel(Frame* frame, Window* parent, String name, const String& title, Window* content, Window* footer,
             checked_value<int> minimumWidth, checked_value<int> minimumHeight,
             checked_value<int> maximumContentWidth, checked_value<int> maximumContentHeight)
    : PartitionPanel(frame, parent, std::move(name)),
      m_pContent(content),
      m_pFooter(footer),
      m_spFrameImage(std::make_shared<StretchableBits>(String("UI/png/ModuleSectionFrame.png"), kFrameLeft,
                                                       kFrameRight, kFrameTop, kFrameBottom)),
      m_minimumWidth(minimumWidth),
      m_minimumHeight(minimumHeight),
      m_maximumContentWidth(maximumContentWidth),
      m_maximumContentHeight(maximumContentHeight) {
  checked_value<unsigned int> titleColor = getPaletteColor("LabelTextColor");
  // Sets the top byte so the colour itself is opaque, for example 0x00C0C0C0 becomes 0xFFC0C0C0.
  // The title's fading comes from kTitleAlpha alone. An invalid colour is passed on as it is.
  if (titleColor.valid()) titleColor = checked_value<unsigned int>(titleColor.get() | 0xFF000000u);
  m_pTitle = new Text(frame, this, "Label Text", title, checked_value<unsigned int>(), LayoutCodeMadeNoGeometry,
                      checked_value<Point>(), titleColor, checked_value<String>(), true);
  m_pTitle->setAlpha(kTitleAlpha);
  m_pMaximizeButton = makeButton(this, "Maximize Button", "UI/png/ButtonMaximize_Normal.png",
                                 "UI/png/ButtonMaximize_Pressed.png", "Maximizes the meter");
  // Only forwards the click. The panel stays as it is until setMaximized() is called.
  m_pMaximizeButton->clicked.connect(this, [this]() { maximizeRequested(); });
  m_pMinimizeButton = makeButton(this, "Minimize Button", "UI/png/ButtonMinimize_Normal.png",
                                 "UI/png/ButtonMinimize_Pressed.png", "Minimizes the meter");
  m_pMinimizeButton->clicked.connect(this, [this]() { minimizeRequested(); });
  if (m_pContent) m_pContent->setParent(this);
  if (m_pFooter) m_pFooter->hide();
  updateMaximizeState();
  setBounds(getRect().left, getRect().top, 200, 200);
  updateMaximizeState();
}

Panel::~Panel() = default;

checked_value<int> Panel::getMinimumWidth() { return m_minimumWidth; }

checked_value<int> Panel::getMinimumHeight() { return m_minimumHeight; }

void Panel::onIdle() {}

// False here, so a footer stays hidden even when the panel is maximized, and getMaximizedRects()
// keeps no room for it.
bool Panel::showsFooterWhenMaximized() { return false; }

// Swaps the three windows; null means there is none. The former ones are neither hidden nor
// deleted here, and the new ones get their bounds only at the next layoutChildren().
void Panel::setContent(Window* content, Window* footer, Window* header) {
  m_pContent = content;
  m_pFooter = footer;
  m_pHeader = header;
  if (m_pContent) m_pContent->setParent(this);
  // Hidden at first; updateMaximizeState() below shows them again if the panel is maximized.
  if (m_pHeader) m_pHeader->hide();
  if (m_pFooter) m_pFooter->hide();
  updateMaximizeState();
}

void Panel::setMaximized(bool maximized) {
  if (maximized == m_bMaximized) return;
  // Must be set before the two calls below, as both read it.
  m_bMaximized = maximized;
  updateMaximizeState();
  layoutChildren();
}

void Panel::updateMaximizeState() {
  if (m_bMaximized) {
    if (m_pFooter) m_pFooter->setVisible(showsFooterWhenMaximized());
    if (m_pHeader) m_pHeader->show();
  } else {
    if (m_pFooter) m_pFooter->hide();
    if (m_pHeader) m_pHeader->hide();
  }
  // The maximize button is off while there is nothing left to maximize. The minimize button is not
  // touched.
  if (m_pMaximizeButton) m_pMaximizeButton->setEnabled(!m_bMaximized);
}

// Takes the excess off both sides equally, so the result stays centred; an unset maximum leaves
// that direction alone. Half the excess is rounded up, so the result never exceeds the maximum but
// may be one pixel under it: a width of 101 with a maximum of 80 has 21 too many, loses 11 on each
// side and ends at 79.
Rect Panel::fitToMaximumSize(const Rect& r) const {
  Rect out = r;
  if (m_maximumContentWidth.valid() && out.width() > m_maximumContentWidth.get()) {
    const int d = static_cast<int>(std::ceil(static_cast<float>(out.width() - m_maximumContentWidth.get()) * 0.5f));
    out.left += d;
    out.right -= d;
  }
  if (m_maximumContentHeight.valid() && out.height() > m_maximumContentHeight.get()) {
    const int d = static_cast<int>(std::ceil(static_cast<float>(out.height() - m_maximumContentHeight.get()) * 0.5f));
    out.top += d;
    out.bottom -= d;
  }
  return out;
}

void Panel::getMaximizedRects(Rect& content, Rect& footer) {
  const int W = getWidth(), H = getHeight();
  const int f = showsFooterWhenMaximized() ? kFooterHeight : 0;
  const int h = m_pHeader ? kHeaderHeight : 0;
  // Rect takes left, right, top, bottom. The header's height is kept free whenever there is a
  // header, the footer's only when it is shown.
  content = fitToMaximumSize(Rect(kFrameLeft, W - 6, kFrameTop + h, H - 6 - f));
  // Starts one pixel below the uncapped content. With H 300 and a footer height of 20, the content
  // ends at 274 and the footer runs from 275 to 294.
  footer = Rect(kFrameLeft, W - 6, H - 5 - f, H - 6);
}

void Panel::layoutChildren() {
  const int W = getWidth(), H = getHeight();
  if (m_spFrameImage) m_spFrameImage->stretch(W, H);
  if (m_pTitle) m_pTitle->setPosition(10, 1);
  const int mw = m_pMaximizeButton ? m_pMaximizeButton->getWidth() : 0;
  if (m_pMaximizeButton) m_pMaximizeButton->setPosition(W - mw - 6, 1);
  // Leaves two pixels between the buttons. With W 200 and both 16 wide, maximize sits at 178 and
  // minimize at 160, ending at 176.
  if (m_pMinimizeButton) m_pMinimizeButton->setPosition(W - 8 - mw - m_pMinimizeButton->getWidth(), 1);
  if (m_bMaximized) {
    Rect content, footer;
    getMaximizedRects(content, footer);
    if (m_pContent) m_pContent->setBounds(content);
    if (m_pFooter) m_pFooter->setBounds(footer);
    // The header keeps its height and spans the panel from x 10.
    if (m_pHeader) m_pHeader->setBounds(10, 16, W - 10, m_pHeader->getHeight());
    // Centres the footer by the width it has after setBounds(), so this must come later; the top
    // is kept.
    if (m_pFooter) m_pFooter->setPosition(W / 2 - m_pFooter->getWidth() / 2, m_pFooter->getRect().top);
  } else if (m_pContent) {
    // The maximum content size applies here too, so a large panel centres its content in both
    // states.
    m_pContent->setBounds(fitToMaximumSize(Rect(6, W - 7, 17, H - 7)));
  }
  updateMaximizeState();
}

void Panel::draw(DrawContext& dc) {
  // The frame goes first, so that whatever Window::draw() paints lies over it. Without image bits
  // only that part is skipped.
  if (m_spFrameImage && m_spFrameImage->getBits())
    dc.drawDIBits(m_spFrameImage->getBits(), m_spFrameImage->getRect(), Point(0, 0), getEffectiveAlpha());
  Window::draw(dc);
}

}  // namespace UI
