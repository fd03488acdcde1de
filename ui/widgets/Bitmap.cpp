/*
 * Paints one image inside a window and turns mouse presses into signals. The constructors all end
 * in init, which declares the styled properties, hooks their change signals and then takes the
 * image's size. Later the image is replaced through setImage, which may resize the window, or
 * through the "Image" property, which only repaints. draw works out the position each time from
 * the window's current size and the alignment and offset properties.
 */
#include "ui/widgets/Bitmap.h"

#include <algorithm>


#include "TsBase/Util/PropertyTypes.h"
#include "ui/core/Canvas.h"
#include "ui/core/NamedEnumTypes.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"

namespace UI {

Bitmap::Bitmap(Frame* frame, Window* parent, String name, const String& imageName, const Point& position,
               DynamicLayout layout)
    : Window(frame, parent, std::move(name)), m_image(std::make_shared<Image>(imageName)) {
  init(position, layout);
}

// Null bits leave m_image null, and fitToImage, setTintColor and draw all return early on that.
Bitmap::Bitmap(Frame* frame, Window* parent, String name, const std::shared_ptr<DIBits>& bits, const Point& position,
               DynamicLayout layout)
    : Window(frame, parent, std::move(name)), m_image(bits ? std::make_shared<Image>(bits) : nullptr) {
  init(position, layout);
}

Bitmap::Bitmap(Frame* frame, Window* parent, String name, DynamicLayout layout)
    : Window(frame, parent, std::move(name)) {
  init(Point(0, 0), layout);
}

Bitmap::~Bitmap() = default;

void Bitmap::init(const Point& position, DynamicLayout layout) {
  addStyleClass("Bitmap");
  addStyledProperty<String>("Image", Util::PropertyTypeName::Image(), String(""));
  getPropertyChangedSignal("Image").connect(this, [this]() {
    m_image = std::make_shared<Image>(getProperty<String>("Image").value_or(String("")));
    invalidate();
  });
  // The enum's type name is registered with the canvas's serializer before the property that uses
  // that name is declared.
  if (Canvas* canvas = getCanvas())
    EnsureNamedEnumType<HAlignment>(canvas->getPropertySerializer(), String("TextHAlignment"));
  addStyledProperty<HAlignment>("Image Alignment", String("TextHAlignment"), HAlignmentCenter);
  getPropertyChangedSignal("Image Alignment").connect(this, [this]() { invalidate(); });
  addStyledProperty<int>("Image Vertical Offset", Util::PropertyTypeName::Int(), 0);
  getPropertyChangedSignal("Image Vertical Offset").connect(this, [this]() { invalidate(); });
  consumesMouse = true;
  m_bSizeToImage = true;
  setEnabled(false);
  // Must come before setBounds, which passes on the width and height that this call has just taken
  // from the image.
  fitToImage();
  setBounds(position.x, position.y, getWidth(), getHeight());
  setDynamicLayout(layout);
}

void Bitmap::fitToImage() {
  // A missing image reports -1 by -1: that is no size to take.
  if (!m_bSizeToImage || !m_image || m_image->getWidth() < 0 || m_image->getHeight() < 0) return;
  setFixedSize(m_image->getWidth(), m_image->getHeight());
}

void Bitmap::setImage(const std::shared_ptr<DIBits>& bits) {
  m_image = std::make_shared<Image>(bits);
  fitToImage();
  invalidate();
}

void Bitmap::setImage(const String& imageName) {
  m_image = std::make_shared<Image>(imageName);
  fitToImage();
  invalidate();
}

void Bitmap::setSizeToImage(bool size) {
  m_bSizeToImage = size;
  if (size) {
    fitToImage();
    return;
  }
  // The window keeps its present size; only the fixed flags are dropped, so that it may be resized
  // again.
  m_bFixedWidth = false;
  m_bFixedHeight = false;
}

// The tint goes to the current Image object. setImage and the "Image" property put a new object in
// its place, and nothing here tints that one.
void Bitmap::setTintColor(unsigned int color) {
  if (!m_image) return;
  m_image->setTint(color);
  invalidate();
}

void Bitmap::draw(DrawContext& dc) {
  if (!m_image) return;
  const int w = m_image->getWidth(), h = m_image->getHeight();
  // The signs are tested first because a missing image's -1 by -1 would multiply to 1 and pass as
  // an area.
  if (w < 0 || h < 0 || w * h == 0) return;
  // An image wider than the window gets a negative x and overhangs both sides: window 40, image
  // 100 gives 20 - 50 = -30.
  int x = getWidth() / 2 - w / 2;
  switch (getProperty<HAlignment>("Image Alignment").value_or(HAlignmentCenter)) {
    case HAlignmentLeft:
      x = 0;
      break;
    case HAlignmentRight:
      x = getWidth() - w;
      break;
    default:
      break;
  }
  // A layout's offset beyond the window's and the image's heights shows
  // nothing; it is bounded so that the sum stays an int (and to 0 when a
  // negative height leaves no room at all).
  const int bound = std::max(0, getHeight() + h);
  // With a window 20 high and an image 10 high the bound is 30: the centred top is 5, so the
  // extremes are 35 and -25, both fully outside.
  const int offset = std::clamp(getProperty<int>("Image Vertical Offset").value_or(0), -bound, bound);
  dc.drawBitmap(m_image.get(), Point(x, getHeight() / 2 - h / 2 + offset), getEffectiveAlpha());
}

bool Bitmap::onMouseLeftPress(const Point&, unsigned) {
  pressed();
  // Read after the signal, so a listener that changes consumesMouse alters the answer to this same
  // press.
  return consumesMouse;
}

bool Bitmap::onMouseLeftDoubleClick(const Point&, unsigned) {
  // A double click also counts as a press, so listeners to pressed alone still hear it.
  pressed();
  doubleClicked();
  return consumesMouse;
}

bool Bitmap::onMouseRightPress(const Point&, unsigned) {
  rightPressed();
  return consumesMouse;
}

}  // namespace UI
