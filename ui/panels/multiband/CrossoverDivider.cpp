#include "ui/panels/multiband/CrossoverDivider.h"

#include "ui/widgets/saffron/SaffronEditBox.h"

namespace UI {

CrossoverDivider::CrossoverDivider(Frame* frame, Window* parent, const String& name) : Window(frame, parent, name) {}
CrossoverDivider::~CrossoverDivider() = default;
void CrossoverDivider::setFrequency(float hz) { frequency = hz; }
String CrossoverDivider::readoutText(float) { return String(); }
void CrossoverDivider::draw(DrawContext& dc) { Window::draw(dc); }
void CrossoverDivider::layoutChildren() {}
bool CrossoverDivider::onKeyDown(unsigned, unsigned, bool) { return false; }

}  // namespace UI
