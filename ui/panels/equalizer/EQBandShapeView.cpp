#include "ui/panels/equalizer/EQBandShapeView.h"

#include "ui/panels/equalizer/BandShapeGroupController.h"

namespace UI {

TavroEQBandShapeView::TavroEQBandShapeView(Frame* frame, Window* parent, const String& name,
                                           Controller::TavroEqualizerBandShapeGroupController* groupController)
    : Window(frame, parent, name), controller(groupController) {
  setDynamicLayout(LayoutFactoryMade);
}

TavroEQBandShapeView::~TavroEQBandShapeView() = default;

void TavroEQBandShapeView::updateShapeSelection(unsigned int) {}
void TavroEQBandShapeView::setShapesVisible(bool) {}
void TavroEQBandShapeView::refreshButtonColors() {}
void TavroEQBandShapeView::appendFocusChain(std::vector<Window*>&) {}
void TavroEQBandShapeView::emitUndoName() {}
void TavroEQBandShapeView::onShow() { Window::onShow(); }
void TavroEQBandShapeView::onEnabledChanged(bool enabled) { Window::onEnabledChanged(enabled); }
unsigned int TavroEQBandShapeView::neutralColor() const { return 0u; }

}  // namespace UI
