#include "ui/widgets/SimpleBannerBG.h"

#include "TsBase/Util/PropertyTypes.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/EmbeddedImages.h"

namespace UI {

SimpleBannerBG::SimpleBannerBG(Frame* frame, Window* parent, const String& name,
                               const checked_value<unsigned int>& color, const checked_value<String>& imageName)
    : Window(frame, parent, name) {
  addStyleClass("SimpleBannerBG");
  setDynamicLayout(LayoutCodeMade);
  if (color.valid()) setProperty<unsigned int>("Color", color.get());
  addStyledProperty<String>("Image", Util::PropertyTypeName::Image(), String(""));
  getPropertyChangedSignal("Image").connect(this, [this]() {
    const String image = getProperty<String>("Image").value_or(String(""));
    m_image = image.IsEmpty() ? nullptr : loadEmbeddedImage(image);
    if (m_image && m_image->isEmpty()) m_image.reset();
    invalidate();
  });
  if (imageName.valid()) setProperty<String>("Image", imageName.get());
}

SimpleBannerBG::~SimpleBannerBG() = default;

void SimpleBannerBG::draw(DrawContext& dc) {
  const unsigned char alpha = getEffectiveAlpha();
  dc.fillRect(getLocalRect(), 1, getColor(), alpha);
  if (m_image) dc.drawDIBits(m_image.get(), m_image->getLogicalRect(), Point(0, 0), alpha);
  Window::draw(dc);
}

}  // namespace UI
