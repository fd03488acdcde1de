#include "ui/panels/equalizer/DynamicMidSideLabel.h"

#include "ui/graphics/DIBits.h"

namespace UI {

DynamicMidSideLabel::DynamicMidSideLabel(Frame* frame, Window* parent, String name)
    : Window(frame, parent, std::move(name)) {}

DynamicMidSideLabel::~DynamicMidSideLabel() = default;

void DynamicMidSideLabel::setProcessingMode(unsigned int mode) { m_processingMode = mode; }
void DynamicMidSideLabel::showFirstChannel() { m_firstChannelSelected = true; }
void DynamicMidSideLabel::showSecondChannel() { m_firstChannelSelected = false; }
void DynamicMidSideLabel::draw(DrawContext&) {}
void DynamicMidSideLabel::loadPicture(const char*, std::shared_ptr<DIBits>&) {}

}  // namespace UI
