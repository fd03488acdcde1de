#pragma once

// The product's header for one page of the options dialog: a tab drawn as a
// stretched image, one for the selected and one for the unselected state,
// with the page's name as caption in the palette's "OptionsTabTextColor".
#include <memory>

#include "ui/widgets/Tab.h"

namespace UI {

class StretchableBits;

class TavroOptionsTab : public Tab {
 public:
  static constexpr int kBorderLeft = 5;
  static constexpr int kBorderRight = 5;
  static constexpr int kBorderTop = 3;
  static constexpr int kBorderBottom = 3;
  static constexpr int kCaptionX = 10;
  static constexpr int kCaptionY = 7;

  TavroOptionsTab(Frame* frame, Window* parent, const String& name, const String& caption);
  ~TavroOptionsTab() override;

  void draw(DrawContext& dc) override;
  void layoutChildren() override;
  void updateCaptionColor() override;

  const std::shared_ptr<StretchableBits>& getSelectedImage() const { return selectedImage; }
  const std::shared_ptr<StretchableBits>& getUnselectedImage() const { return unselectedImage; }
  unsigned int getSelectedCaptionColor() const { return selectedCaptionColor; }
  unsigned int getUnselectedCaptionColor() const { return unselectedCaptionColor; }

 private:
  std::shared_ptr<StretchableBits> selectedImage;
  std::shared_ptr<StretchableBits> unselectedImage;
  unsigned int selectedCaptionColor = 0;
  unsigned int unselectedCaptionColor = 0;
};

}  // namespace UI
