/*
 * Draws a tab header from tinted images, filled areas and lines, and colours its caption. The
 * constructor picks the style, loads the four images that style uses and places the caption. Each
 * draw first goes through onPaletteChanged, which re-reads the colours, tints the images and
 * updates the caption, and then paints the active or inactive variant. A static initialiser also
 * registers the provider of the tab's accessibility node.
 */
#include "ui/widgets/saffron/SaffronProperTab.h"

#include "ui/core/Canvas.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/graphics/Font.h"
#include "ui/widgets/AccessibleNodes.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/saffron/AccessibleSaffronProperTab.h"

namespace UI {

namespace {

// Indexed by the Image enum, so both must keep the same order. The constructor also relies on each
// style's images standing in one block of four: 0 to 3 for standard and plain, 4 to 7 for large.
const char* const kImagePaths[] = {
    "UI/png/SaffronProperTab_Left_Edge_Active.png",   "UI/png/SaffronProperTab_Left_Edge_Inactive.png",
    "UI/png/SaffronProperTab_Left_Fill_Active.png",   "UI/png/SaffronProperTab_Left_Fill_Inactive.png",
    "UI/png/SaffronProperTab_Large_Left_Active.png",  "UI/png/SaffronProperTab_Large_Left_Inactive.png",
    "UI/png/SaffronProperTab_Large_Right_Active.png", "UI/png/SaffronProperTab_Large_Right_Inactive.png",
};

// A private copy of the resource, upside down when asked; null when missing.
std::shared_ptr<DIBits> loadCopy(const char* path, bool flipped) {
  const std::shared_ptr<DIBits> shared = loadEmbeddedImage(String(path));
  if (!shared || shared->isEmpty()) return nullptr;
  // Flipping and tinting rewrite pixels in place; on the shared image they would show up for every
  // other user of the resource.
  std::shared_ptr<DIBits> copy = shared->clone();
  if (flipped) {
    const int w = copy->getWidth(), h = copy->getHeight();
    // Swaps rows from the outside in. With 17 rows, y runs from 0 to 7 and the middle row 8 stays
    // put.
    for (int y = 0; y < h / 2; ++y) {
      uint32_t* a = copy->getRow(y);
      uint32_t* b = copy->getRow(h - 1 - y);
      for (int x = 0; x < w; ++x) std::swap(a[x], b[x]);
    }
  }
  return copy;
}

// Ahead of the basic widgets' provider, which would take the tab for a plain one.
const bool kAccessibleNodeRegistered =
    (Native::registerAccessibleNodeProviderFirst(&Native::saffronTabNodeForWindow), true);

// The top byte of a colour is its alpha: 0x80FF0000 gives 0x80, or 128.
unsigned char opacity(unsigned int colour) { return static_cast<unsigned char>(colour >> 24); }

void drawWhole(DrawContext& dc, const std::shared_ptr<DIBits>& image, const Point& at, unsigned char alpha) {
  // A missing image is skipped, so the rest of the tab still draws.
  if (image) dc.drawDIBits(image.get(), image->getRect(), at, alpha);
}

}  // namespace

SaffronProperTab::SaffronProperTab(Frame* frame, Window* parent, String name, const String& caption, int style,
                                   int captionX, bool flipped, const checked_value<unsigned int>& font)
    : Tab(frame, parent, std::move(name), caption, font) {
  addStyleClass("SaffronProperTab");
  m_nStyle = style >= Standard && style <= Large ? style : Standard;
  m_bFlipped = flipped;
  const int first = m_nStyle == Large ? LargeLeftActive : EdgeActive;
  // The other four entries stay null, which the tinting and drawing code checks for.
  for (int i = first; i < first + 4; ++i) m_images[i] = loadCopy(kImagePaths[i], flipped);
  if (m_nStyle == Large) {
    const std::shared_ptr<DIBits>& left = m_images[LargeLeftActive];
    // A large tab is as high as its left active image, or 0 high when that image is missing.
    setFixedHeight(left ? left->getHeight() : 0);
    setBounds(m_rect.left, m_rect.top, 100, getHeight());
  } else {
    setBounds(m_rect.left, m_rect.top, 100, getHeight());
    setFixedHeight(17);
  }
  if (Text* text = getCaptionText()) {
    Canvas* canvas = getCanvas();
    Font* f = canvas ? canvas->getFont(font, false) : nullptr;
    const int lineHeight = f ? f->getAscent() + f->getDescent() : 0;
    // Centres the line with rounding up, one pixel low: a tab 17 high with a 12-pixel line gives
    // (17 + 1 - 12) / 2 + 1 = 4. Without a font the line height counts as 0.
    text->setBounds(captionX + 7, (getHeight() + 1 - lineHeight) / 2 + 1, text->getWidth(), text->getHeight());
  }
  onPaletteChanged();
}

SaffronProperTab::~SaffronProperTab() = default;

void SaffronProperTab::click() { Tab::click(); }

void SaffronProperTab::updateCaptionColor() {
  Text* text = getCaptionText();
  if (!text) return;
  const bool active = showsActiveLook();
  unsigned int colour = 0;
  // The standard style has a palette colour for each state. The others share the label colour and,
  // when inactive, swap only its alpha: 0xFF202020 with a disabled alpha of 0x80 becomes
  // 0x80202020. A missing alpha counts as 0, fully transparent.
  if (m_nStyle == Standard) {
    colour = getPaletteColor(String(active ? "TabTextActiveColor" : "TabTextInactiveColor")).value_or(0u);
  } else {
    colour = getPaletteColor(String("LabelTextColor")).value_or(0u);
    if (!active)
      colour = (colour & 0x00FFFFFFu) |
               (static_cast<unsigned int>(getPaletteAlpha(String("LabelTextDisabledAlpha")).value_or(0)) << 24);
  }
  text->setProperty<unsigned int>("Color", colour);
  text->setAlpha(opacity(colour));
}

void SaffronProperTab::onPaletteChanged() {
  // A plain tab takes no tint, so its image keeps its own colours and the four colour members stay
  // 0. The caption is not updated from here either.
  if (m_nStyle == Plain) return;
  m_uLineActive = getPaletteColor(String("TabLineActiveColor")).value_or(0u);
  m_uLineInactive = getPaletteColor(String("TabLineInactiveColor")).value_or(0u);
  const bool large = m_nStyle == Large;
  m_uFillActive = getPaletteColor(String(large ? "TabLargeActiveColor" : "TabFillActiveColor")).value_or(0u);
  m_uFillInactive = getPaletteColor(String(large ? "TabLargeInactiveColor" : "TabFillInactiveColor")).value_or(0u);
  // One tint per entry of the Image enum, in its order. Only the edge images take the line colour;
  // the large images take the fill colours, which were read from the large tab's own palette keys
  // above.
  const unsigned int tints[ImageCount] = {m_uLineActive, m_uLineInactive, m_uFillActive, m_uFillInactive,
                                          m_uFillActive, m_uFillInactive, m_uFillActive, m_uFillInactive};
  for (int i = 0; i < ImageCount; ++i)
    if (m_images[i]) m_images[i]->tint(tints[i], false);
  updateCaptionColor();
}

// ---- Drawing ------------------------------------------------------------------------------------

void SaffronProperTab::drawStandard(DrawContext& dc, bool active) {
  const int w = getWidth(), h = getHeight();
  const unsigned int fill = active ? m_uFillActive : m_uFillInactive;
  const unsigned int line = active ? m_uLineActive : m_uLineInactive;
  const std::shared_ptr<DIBits>& fillImage = m_images[active ? FillActive : FillInactive];
  const std::shared_ptr<DIBits>& edgeImage = m_images[active ? EdgeActive : EdgeInactive];
  // yTop is the row of the outline, away from the page: row 0 normally, the last row when flipped.
  // yBottom is the opposite row.
  const int yTop = m_bFlipped ? h - 1 : 0;
  const int yBottom = m_bFlipped ? 0 : h - 1;
  drawWhole(dc, fillImage, Point(0, 0), opacity(fill));
  const int bodyLeft = fillImage ? fillImage->getWidth() : 0;
  // The body ends at w - h, where the slope begins, and leaves the outline's row free. A tab of
  // 100 by 17 is filled up to x = 83, on rows 1 to 16, or 0 to 15 when flipped. For the same tab
  // the columns below run from x = 84, reaching up to row 2, to x = 98, which ends at row 16.
  dc.fillRect(m_bFlipped ? Rect(bodyLeft, w - h, 0, h - 2) : Rect(bodyLeft, w - h, 1, h - 1), 1, fill, opacity(fill));
  // The right end: each column one row shorter than the one before, a 45-degree triangle.
  for (int x = w - h + 1; x <= w - 2; ++x) {
    if (m_bFlipped)
      dc.drawLine(Point(x, 0), Point(x, w - 1 - x), fill, false, opacity(fill));
    else
      dc.drawLine(Point(x, h - 1), Point(x, x - (w - h) + 1), fill, false, opacity(fill));
  }
  // The outline comes after the fill so that it lies on top. The straight part starts at x = 3,
  // past the edge image's curve, and the last line follows the slope: from (99, 16) to (84, 1) on
  // a tab of 100 by 17.
  drawWhole(dc, edgeImage, Point(0, 0), opacity(line));
  dc.drawLine(Point(3, yTop), Point(w - h, yTop), line, false, opacity(line));
  dc.drawLine(Point(w - 1, yBottom), Point(w - h + 1, m_bFlipped ? h - 2 : 1), line, false, opacity(line));
}

void SaffronProperTab::drawLarge(DrawContext& dc, bool active) {
  const int w = getWidth(), h = getHeight();
  const unsigned int colour = active ? m_uFillActive : m_uFillInactive;
  const std::shared_ptr<DIBits>& left = m_images[active ? LargeLeftActive : LargeLeftInactive];
  const std::shared_ptr<DIBits>& right = m_images[active ? LargeRightActive : LargeRightInactive];
  const int leftWidth = left ? left->getWidth() : 0, rightWidth = right ? right->getWidth() : 0;
  drawWhole(dc, left, Point(0, 0), opacity(colour));
  // Fills only a real gap between the images: with a width of 100 and images of 10 and 12, columns
  // 10 to 87. In a narrower tab the right image, drawn last, overlaps the left one.
  if (w > leftWidth + rightWidth) dc.fillRect(Rect(leftWidth, w - rightWidth - 1, 0, h - 1), 1, colour, opacity(colour));
  drawWhole(dc, right, Point(w - rightWidth, 0), opacity(colour));
}

void SaffronProperTab::draw(DrawContext& dc) {
  // Selection and enabled state choose the caption's colour, so refreshing it here keeps it
  // matched to the look painted below.
  onPaletteChanged();
  const bool active = showsActiveLook();
  switch (m_nStyle) {
    case Plain:
      // No palette colour belongs to this style: the image is drawn opaque.
      drawWhole(dc, m_images[active ? FillActive : FillInactive], Point(0, 0), 255);
      break;
    case Large:
      drawLarge(dc, active);
      break;
    default:
      drawStandard(dc, active);
      break;
  }
  // Calls the Window version directly, past Tab, after the background is painted.
  Window::draw(dc);
}

}  // namespace UI
