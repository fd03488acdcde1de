/*
 * Paints a dialog's flat background and a scaled picture over it, and turns Return into an accept
 * signal. Two styled properties feed the picture's size and position: a size change only marks the
 * scaled copy stale, and the next draw rebuilds it before using it. A position change needs no
 * rebuild, since the position is read at draw time.
 */
#include "ui/panels/progress/TavroDialog.h"

#include "ui/core/Frame.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/EmbeddedImages.h"

namespace UI {
namespace Dialog {

namespace {

const char* const kSizeProperty = "Dark Background Size";
const char* const kPositionProperty = "Dark Background Position";
constexpr unsigned kReturnKey = 13;

// The whole source into the whole destination, nearest pixel, as a plain copy.
void copyScaled(const DIBits& source, DIBits& destination) {
  // Source indices are scaled down by integer division and so stay below the source size: from 4
  // pixels to 8, x = 7 reads 7 * 4 / 8 = 3. The 64-bit product keeps large sizes from overflowing.
  const int sw = source.getWidth(), sh = source.getHeight();
  const int dw = destination.getWidth(), dh = destination.getHeight();
  if (source.isEmpty() || destination.isEmpty() || sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
  for (int y = 0; y < dh; ++y) {
    const uint32_t* from = source.getRow(static_cast<int>(static_cast<int64_t>(y) * sh / dh));
    uint32_t* to = destination.getRow(y);
    for (int x = 0; x < dw; ++x) to[x] = from[static_cast<int64_t>(x) * sw / dw];
  }
}

}  // namespace

TavroDialog::TavroDialog(Frame* frame, Window* parent, String name, String /*caption*/)
    : Window(frame, parent, std::move(name)) {
  m_darkBackgroundImage = loadEmbeddedImage(kDarkBackgroundImage, true, 0.0f);

  addStyledProperty<Size>(kSizeProperty, "Size", Size(-1, -1));
  getPropertyChangedSignal(kSizeProperty).connect(this, [this] { onDarkBackgroundSizeChanged(); });
  addStyledProperty<Point>(kPositionProperty, "Point", Point(0, 0));
  getPropertyChangedSignal(kPositionProperty).connect(this, [this] { onDarkBackgroundPositionChanged(); });

  // Without the picture there is nothing to scale: no dark background.
  m_darkBackgroundSize = m_darkBackgroundImage ? m_darkBackgroundImage->getSize() : Size(-1, -1);
  // Size and position start from the picture and this point, not from the property defaults; a
  // property takes over when it first changes.
  m_darkBackgroundPosition = Point(5, 5);
  m_bDarkBackgroundValid = false;
}

TavroDialog::~TavroDialog() {
  m_stretchedDarkBackground.reset();
  m_darkBackgroundImage.reset();
}

void TavroDialog::rebuildDarkBackground() {
  // Without the picture there is nothing to draw: a new bitmap alone would
  // show whatever its pixels start with.
  std::shared_ptr<DIBits> stretched;
  if (m_darkBackgroundImage) {
    stretched = DIBits::create(m_darkBackgroundSize);
    if (stretched && !stretched->isEmpty()) copyScaled(*m_darkBackgroundImage, *stretched);
  }
  m_stretchedDarkBackground = stretched;
  // Set even when no bitmap was made, so a missing picture is not tried again on each draw, only
  // after the next size change.
  m_bDarkBackgroundValid = true;
  ++m_uRebuildCount;
}

void TavroDialog::draw(DrawContext& dc) {
  if (!m_bDarkBackgroundValid) rebuildDarkBackground();
  // The top byte is forced to opaque, so 0x202020 becomes 0xFF202020 and a missing palette entry
  // gives solid black. Transparency comes only from the effective alpha.
  const unsigned color = getPaletteColor("DialogBackgroundColor").value_or(0);
  dc.fillRect(getLocalRect(), 1, color | 0xFF000000u, getEffectiveAlpha());
  DIBits* stretched = m_stretchedDarkBackground.get();
  if (stretched && !stretched->isEmpty() && stretched->getWidth() > 0 && stretched->getHeight() > 0)
    dc.drawDIBits(stretched, stretched->getRect(), m_darkBackgroundPosition, getEffectiveAlpha());
  Window::draw(dc);
}

bool TavroDialog::onKeyDown(unsigned key, unsigned, bool) {
  if (key != kReturnKey) return false;
  acceptRequested();
  return true;
}

void TavroDialog::setTabOrder(const std::vector<Window*>& windows) {
  if (getFrame()) getFrame()->setTabOrder(windows);
}

void TavroDialog::setTruncatedText(Text* label, const String& text, EllipsisMode mode) {
  if (!label) return;
  label->setProperty<String>("ToolTip", text);
  // The width is read before the text changes and fixed again at the end, so the label keeps its
  // size whatever the text. At 200 wide, a text of 260 is shortened and one of 180 is shown whole.
  const int width = label->getWidth();
  String shown = text;
  if (label->measureTextWidth(text) > width) shown = label->ellipsize(text, width, mode);
  label->setText(shown);
  label->setFixedWidth(width);
}

void TavroDialog::onDarkBackgroundSizeChanged() {
  m_darkBackgroundSize = getProperty<Size>(kSizeProperty).value_or(Size(-1, -1));
  m_bDarkBackgroundValid = false;
}

void TavroDialog::onDarkBackgroundPositionChanged() {
  m_darkBackgroundPosition = getProperty<Point>(kPositionProperty).value_or(Point(0, 0));
}

}  // namespace Dialog
}  // namespace UI
