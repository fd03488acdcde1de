#pragma once

#include <memory>

#include "TsBase/Util/CheckedValue.h"
#include "ui/core/Window.h"

namespace UI {

class DIBits;

// The plain skin's banner background: its "Color" over the whole area and
// the embedded image named by its "Image" property at the top-left corner,
// under its children.
class SimpleBannerBG : public Window {
 public:
  SimpleBannerBG(Frame* frame, Window* parent, const String& name, const checked_value<unsigned int>& color,
                 const checked_value<String>& imageName);
  ~SimpleBannerBG() override;

  const std::shared_ptr<DIBits>& getImage() const { return m_image; }

  void draw(DrawContext& dc) override;

 private:
  std::shared_ptr<DIBits> m_image;
};

}  // namespace UI
