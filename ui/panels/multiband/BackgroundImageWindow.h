#pragma once

// A plain window that draws one embedded image, named by its "Image"
// property, beneath its children: the backdrop of a whole frame.
#include <memory>

#include "TsBase/Util/String.h"
#include "ui/core/Window.h"

namespace UI {

class DIBits;

class BackgroundImageWindow : public Window {
 public:
  // The image stays empty until "Image" changes (normally from the layout).
  BackgroundImageWindow(Frame* frame, Window* parent, String name);
  ~BackgroundImageWindow() override;

  void draw(DrawContext& dc) override;

  const std::shared_ptr<DIBits>& getImage() const { return m_image; }

 private:
  void onImageChanged();

  std::shared_ptr<DIBits> m_image;
};

}  // namespace UI
