#include "ui/panels/chain/FilterGraphView.h"

#include "app-frame/CommandManager.h"

namespace UI {

FilterGraphView::FilterGraphView(Frame* frame, Window* parent, const String& name, const String&,
                                 DSP::SerialChainController* controller_, DSP::AutoDSPSet* dspSet_,
                                 ShortNameFunction shortName_, bool showPowerButtons_, bool spreadTiles_)
    : Window(frame, parent, name),
      controller(controller_),
      dspSet(dspSet_),
      shortName(std::move(shortName_)),
      showPowerButtons(showPowerButtons_),
      spreadTiles(spreadTiles_) {}

FilterGraphView::~FilterGraphView() = default;

void FilterGraphView::draw(DrawContext& dc) { Window::draw(dc); }
void FilterGraphView::layoutChildren() {}
bool FilterGraphView::onMouseLeftPress(const Point&, unsigned) { return true; }
bool FilterGraphView::onMouseLeftRelease(const Point&, unsigned) { return true; }
bool FilterGraphView::onMouseLeftDoubleClick(const Point&, unsigned) { return true; }
bool FilterGraphView::onMouseRightPress(const Point&, unsigned) { return false; }
bool FilterGraphView::onMouseMove(const Point&, unsigned) { return true; }
void FilterGraphView::onMouseEnter() {}
void FilterGraphView::onMouseLeave() {}
void FilterGraphView::arrangeBoxes() {}
void FilterGraphView::appendBoxWindows(std::vector<Window*>&) {}
void FilterGraphView::selectElement(const String&) {}
void FilterGraphView::removeElementBox(const String&) {}
void FilterGraphView::resetThumbnailMeters() {}
void FilterGraphView::showAddMenu() {}
void FilterGraphView::showRemoveMenu() {}
void FilterGraphView::addElement(const String&) {}
void FilterGraphView::removeElement(const String&) {}
void FilterGraphView::syncWithChain() {}
void FilterGraphView::rebuild() {}
bool FilterGraphView::onSoloClicked(const Command::CommandInvocation&) { return true; }
Point FilterGraphView::targetPosition(unsigned) const { return Point(0, 0); }
void FilterGraphView::startSlide(const SlideRecord&) {}
void FilterGraphView::onSlideFinished() {}
void FilterGraphView::checkRunningSlide(const SlideRecord&) {}
void FilterGraphView::moveDraggedTo(unsigned) {}
void FilterGraphView::commitOrder() {}
void FilterGraphView::updateHover(checked_value<Point>) {}
void FilterGraphView::clearHover(const Point&) {}
checked_value<String> FilterGraphView::undoPrefixOf(const String&) const { return checked_value<String>(); }
FilterGraphThumbnail* FilterGraphView::findTile(const String&) const { return nullptr; }

}  // namespace UI
