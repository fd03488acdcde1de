/*
 * Loads the embedded image whenever the "Image" property changes, keeps it, and paints it at the
 * window's top left corner before the base class draws.
 */
#include "ui/panels/multiband/BackgroundImageWindow.h"

#include "TsBase/Util/PropertyTypes.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/EmbeddedImages.h"

namespace UI {

namespace {

const char* const kImage = "Image";

}  // namespace

BackgroundImageWindow::BackgroundImageWindow(Frame* frame, Window* parent, String name)
    : Window(frame, parent, std::move(name)) {
  addStyledProperty<String>(kImage, Util::PropertyTypeName::Image(), String(""));
  getPropertyChangedSignal(kImage).connect(this, [this]() { onImageChanged(); });
  setDynamicLayout(LayoutFactoryMade);
}

BackgroundImageWindow::~BackgroundImageWindow() = default;

void BackgroundImageWindow::onImageChanged() {
  std::shared_ptr<DIBits> image = loadEmbeddedImage(getProperty<String>(kImage).value_or(String("")), true, 0.0f);
  // A name that loads nothing, or an empty image, drops the previous picture, so draw() needs to
  // test only the pointer.
  m_image = image && !image->isEmpty() ? std::move(image) : nullptr;
  invalidate();
}

// The source is as large as the window; the context clips it to the image.
void BackgroundImageWindow::draw(DrawContext& dc) {
  if (m_image) {
    const Rect& r = getRect();
    dc.drawDIBits(m_image.get(), Rect(0, getWidth() - 1, 0, getHeight() - 1), Point(r.left, r.top),
                  getEffectiveAlpha());
  }
  // Comes last so that the children end up on top of the image.
  Window::draw(dc);
}

}  // namespace UI
