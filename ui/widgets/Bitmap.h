#pragma once

#include <memory>

#include "TsBase/Util/Signal.h"
#include "ui/core/Window.h"

namespace UI {

class DIBits;
class Image;

// One image, centred in the window, sized to the image unless told not to.
// Reports presses through signals. Layouts set its image by the "Image"
// property, which does not resize it; "Image Alignment" (Left, Center,
// Right) puts the image's left edge, centre or right edge on the window's;
// "Image Vertical Offset" moves it that many rows down from the middle (up
// when negative), for a tall background whose lines must meet a page's.
// It starts disabled.
class Bitmap : public Window {
 public:
  // The image of a resource name (with its scale variants).
  Bitmap(Frame* frame, Window* parent, String name, const String& imageName, const Point& position,
         DynamicLayout layout);
  // The image of one bitmap; none for a null pointer.
  Bitmap(Frame* frame, Window* parent, String name, const std::shared_ptr<DIBits>& bits, const Point& position,
         DynamicLayout layout);
  // No image, at (0, 0).
  Bitmap(Frame* frame, Window* parent, String name, DynamicLayout layout);
  ~Bitmap() override;

  void setImage(const std::shared_ptr<DIBits>& bits);
  void setImage(const String& imageName);
  const std::shared_ptr<Image>& getImage() const { return m_image; }
  bool isSizedToImage() const { return m_bSizeToImage; }
  void setSizeToImage(bool size);
  // Every pixel of every variant takes the colour's red, green and blue.
  void setTintColor(unsigned int color);

  void draw(DrawContext& dc) override;
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftDoubleClick(const Point& pt, unsigned modifiers) override;
  bool onMouseRightPress(const Point& pt, unsigned modifiers) override;

  Signal<> pressed;
  Signal<> doubleClicked;
  Signal<> rightPressed;

  // What the mouse handlers answer.
  bool consumesMouse = true;

 private:
  void init(const Point& position, DynamicLayout layout);
  void fitToImage();

  std::shared_ptr<Image> m_image;
  bool m_bSizeToImage = true;
};

}  // namespace UI
