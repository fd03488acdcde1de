#include "ui/panels/multiband/BandView.h"

#include "ui/widgets/product/TavroOnOffButton.h"

namespace UI {

BandView::BandView(Frame* frame, Window* parent, const String& name, Controller::BoolParam*, Controller::BoolParam*)
    : Window(frame, parent, name) {}
BandView::~BandView() = default;
void BandView::setBandColor(unsigned int) {}
void BandView::setButtonsVisible(bool, bool) {}
void BandView::setBandExtent(int left, int right) {
  bandLeft = left;
  bandRight = right;
}
void BandView::draw(DrawContext& dc) { Window::draw(dc); }
void BandView::layoutChildren() {}

}  // namespace UI
