#include "ui/panels/dialogs/TavroOptionsTab.h"

#include "ui/graphics/StretchableBits.h"

namespace UI {

TavroOptionsTab::TavroOptionsTab(Frame* frame, Window* parent, const String& name, const String& caption)
    : Tab(frame, parent, name, caption, checked_value<unsigned int>()) {}
TavroOptionsTab::~TavroOptionsTab() = default;

void TavroOptionsTab::draw(DrawContext& dc) { Tab::draw(dc); }
void TavroOptionsTab::layoutChildren() { Tab::layoutChildren(); }
void TavroOptionsTab::updateCaptionColor() { Tab::updateCaptionColor(); }

}  // namespace UI
