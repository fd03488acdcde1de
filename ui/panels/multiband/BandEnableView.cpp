#include "ui/panels/multiband/BandEnableView.h"

#include "controller/Param.h"
#include "ui/graphics/DIBits.h"

namespace UI {

BandEnableView::BandEnableView(Frame* frame, Window* parent, const String& name) : Window(frame, parent, name) {}

BandEnableView::~BandEnableView() = default;

void BandEnableView::setActiveBand(unsigned int band) { activeBand = band; }
bool BandEnableView::isBandEnabled(unsigned int) const { return false; }
void BandEnableView::setBandEnabled(unsigned int, bool) {}
void BandEnableView::draw(DrawContext& dc) { Window::draw(dc); }
bool BandEnableView::onMouseLeftPress(const Point&, unsigned) { return false; }
bool BandEnableView::onMouseLeftDoubleClick(const Point&, unsigned) { return false; }
void BandEnableView::resize() {}
void BandEnableView::bindBandEnable(unsigned int) {}
void BandEnableView::bindActiveBand() {}
void BandEnableView::selectBand(unsigned int) {}
int BandEnableView::bandLeft(unsigned int) const { return 0; }
int BandEnableView::bandRight(unsigned int) const { return 0; }

}  // namespace UI
