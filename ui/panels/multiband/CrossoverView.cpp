#include "ui/panels/multiband/CrossoverView.h"

#include "ui/panels/multiband/BandView.h"
#include "ui/panels/multiband/CrossoverDivider.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/widgets/Bitmap.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/PixmapButton.h"
#include "ui/widgets/product/FilterFrequencyCurve.h"
#include "ui/widgets/product/TavroOnOffButton.h"
#include "ui/widgets/saffron/SaffronProperMenu.h"

namespace UI {

CrossoverView::CrossoverView(Frame* frame, Window* parent, const String& name, std::shared_ptr<Controller> ctl)
    : Window(frame, parent, name), controller(std::move(ctl)) {}

CrossoverView::~CrossoverView() = default;

void CrossoverView::appendFocusChain(std::vector<Window*>&) {}
void CrossoverView::OnLayoutLoaded() {}
void CrossoverView::draw(DrawContext& dc) { Window::draw(dc); }
void CrossoverView::layoutChildren() {}
bool CrossoverView::onMouseLeftPress(const Point&, unsigned) { return false; }
bool CrossoverView::onMouseLeftRelease(const Point&, unsigned) { return false; }
bool CrossoverView::onMouseLeftDoubleClick(const Point&, unsigned) { return false; }
bool CrossoverView::onMouseRightPress(const Point&, unsigned) { return false; }
bool CrossoverView::onMouseMove(const Point&, unsigned) { return false; }
void CrossoverView::onMouseEnter() {}
void CrossoverView::onMouseLeave() {}
bool CrossoverView::onKeyDown(unsigned, unsigned, bool) { return false; }
void CrossoverView::onCrossoverChanged() {}
void CrossoverView::onBandCountChanged() {}
void CrossoverView::onBandSelected(unsigned int) {}
int CrossoverView::getBandEdge(int) const { return 0; }
checked_value<unsigned int> CrossoverView::findDividerAt(const Point&) const { return {}; }
void CrossoverView::addUndoStep(const String&, const String&, const String&) {}
void CrossoverView::showHoverControls() {}
void CrossoverView::hideHoverControls() {}
void CrossoverView::updateAddRemoveButtons() {}
void CrossoverView::setupDividerFrequencyFunction(CrossoverDivider*) {}
float CrossoverView::parseFrequency(const String&) { return 0.0f; }

}  // namespace UI
