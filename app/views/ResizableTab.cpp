/*
 * Draws a tab of variable width from a left cap, a tiled middle and a right cap, with one set of
 * images for the selected state and one for the unselected. Image names arrive as properties, and
 * each change reloads the matching image. Setting the width resizes the tilings to fill the space
 * between the caps, and drawing paints the current set before the window's own content. An
 * incomplete set is not painted.
 */
#include "app/views/ResizableTab.h"

#include "TsBase/Util/PropertyTypes.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/widgets/StretchableBitmap.h"
#include "ui/widgets/Text.h"

namespace UI {

namespace {

// onImageChanged picks the member by index into this list, so the order here and the branches
// there must change together.
const char* const kImageProperties[] = {"Left Active Image",  "Left Inactive Image", "Right Active Image",
                                        "Right Inactive Image", "Mid Active Image",    "Mid Inactive Image"};

// Null for an empty name and for a name the resources do not hold.
std::shared_ptr<DIBits> loadImage(const String& name) {
  if (name.Length() == 0) return nullptr;
  std::shared_ptr<DIBits> image = loadEmbeddedImage(name);
  if (!image || image->isEmpty()) return nullptr;
  return image;
}

// The image is loaded here only as a test, so that an empty or unknown name gives null and not a
// tiling without a picture.
std::unique_ptr<TileBits> loadTiling(const String& name) {
  if (!loadImage(name)) return nullptr;
  return std::make_unique<TileBits>(name);
}

}  // namespace

ResizableTab::ResizableTab(Frame* frame, Window* parent, String name, const String& caption,
                           const checked_value<unsigned int>& font)
    : Tab(frame, parent, std::move(name), caption, font), m_fullCaption(caption) {
  addStyleClass("ResizableTab");
  // The window starts as wide as the width it reports.
  const Rect& r = getRect();
  setBounds(r.left, r.top, m_nWidth, r.height());
  for (const char* property : kImageProperties) {
    addProperty<String>(property, Util::PropertyTypeName::Image(), String(""));
    // The lambda captures its own copy of the name, which it needs long after this loop variable
    // is gone.
    const String propertyName(property);
    getPropertyChangedSignal(propertyName).connect(this, [this, propertyName]() { onImageChanged(propertyName); });
  }
}

ResizableTab::~ResizableTab() = default;

void ResizableTab::onImageChanged(const String& property) {
  // An empty or unknown name stores null, which also drops the image held before.
  const String name = getProperty<String>(property).value_or(String(""));
  if (property == kImageProperties[0])
    m_leftActive = loadImage(name);
  else if (property == kImageProperties[1])
    m_leftInactive = loadImage(name);
  else if (property == kImageProperties[2])
    m_rightActive = loadImage(name);
  else if (property == kImageProperties[3])
    m_rightInactive = loadImage(name);
  else if (property == kImageProperties[4])
    m_midActive = loadTiling(name);
  else if (property == kImageProperties[5])
    m_midInactive = loadTiling(name);
}

// The inactive caps are not asked for, because the middle's width is measured with the active caps
// in both states.
bool ResizableTab::hasTilingsAndActiveCaps() const {
  return m_midActive && m_midInactive && m_leftActive && m_rightActive;
}

// The pointers are borrowed from the members and are written even when the result is false; some
// may then be null, so use them only after true.
bool ResizableTab::currentSet(DIBits*& left, DIBits*& right, TileBits*& mid) const {
  const bool active = isSelected();
  left = (active ? m_leftActive : m_leftInactive).get();
  right = (active ? m_rightActive : m_rightInactive).get();
  mid = active ? m_midActive.get() : m_midInactive.get();
  return left && right && mid && mid->getBits();
}

void ResizableTab::storeWidth(int width) {
  const Rect& r = getRect();
  setBounds(r.left, r.top, width, r.height());
  m_nWidth = width;
}

void ResizableTab::setWidth(int width) {
  // An unchanged width returns before the tilings are touched.
  if (width == m_nWidth) return;
  storeWidth(width);
  if (!hasTilingsAndActiveCaps()) return;
  const int columns = midTilingWidth(width);
  m_midActive->setSize(columns, m_midActive->getHeight());
  m_midInactive->setSize(columns, m_midInactive->getHeight());
}

// Both active caps must be loaded, which setWidth checks first. A width of 100 with caps of 8 and
// 12 leaves 80 columns.
int ResizableTab::midTilingWidth(int width) const {
  return width - m_leftActive->getWidth() - m_rightActive->getWidth();
}

// The cap's place follows the tiling's own width, not the window's: a left cap of 8 and a tiling
// of 80 put it at column 88.
int ResizableTab::rightCapColumn(const DIBits& left, const DIBits&, const TileBits& mid) const {
  return left.getWidth() + mid.getWidth();
}

void ResizableTab::setCaptionColor(unsigned int color) {
  getCaptionText()->setProperty<unsigned int>("Color", color);
}

void ResizableTab::draw(DrawContext& dc) {
  DIBits* left = nullptr;
  DIBits* right = nullptr;
  TileBits* mid = nullptr;
  if (currentSet(left, right, mid)) {
    const unsigned char alpha = getEffectiveAlpha();
    const int L = left->getWidth();
    const int rightX = rightCapColumn(*left, *right, *mid);
    dc.drawDIBits(left, left->getRect(), Point(0, 0), alpha);
    const int columns = rightX - L;
    // The rectangle's edges are inclusive, hence the minus one: 80 columns run from 0 to 79. With
    // no columns between the caps, the middle is left out.
    if (columns > 0) dc.drawDIBits(mid->getBits(), Rect(0, columns - 1, 0, mid->getHeight() - 1), Point(L, 0), alpha);
    dc.drawDIBits(right, right->getRect(), Point(rightX, 0), alpha);
  }
  Window::draw(dc);
}

// The click is reported on the press itself, without waiting for the release.
bool ResizableTab::onMouseLeftPress(const Point&, unsigned) {
  clicked();
  return false;
}

}  // namespace UI
