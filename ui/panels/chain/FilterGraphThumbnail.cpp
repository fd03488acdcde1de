#include "ui/panels/chain/FilterGraphThumbnail.h"

namespace UI {

FilterGraphThumbnail::FilterGraphThumbnail(Frame* frame, Window* parent, String name, String element,
                                           Controller::BoolParam*, Controller::BoolParam*, Controller::BoolParam*,
                                           unsigned int idx, bool hosted)
    : FilterGraphBox(frame, parent, std::move(name), element, false),
      index(idx),
      elementName(element),
      hostedPlugin(hosted) {}

FilterGraphThumbnail::~FilterGraphThumbnail() = default;

void FilterGraphThumbnail::draw(DrawContext& dc) { Window::draw(dc); }

void FilterGraphThumbnail::layoutChildren() {}

void FilterGraphThumbnail::setSelected(bool s) { FilterGraphBox::setSelected(s); }

void FilterGraphThumbnail::setSoloButtonOn(bool) {}

void FilterGraphThumbnail::setPresetButtonOn(bool) {}

void FilterGraphThumbnail::applyModuleImages() {}

const std::shared_ptr<DIBits>& FilterGraphThumbnail::currentImage() const {
  if (bypassed || soloMuted) return selected ? bypassedActiveImage : bypassedImage;
  return selected ? activeImage : inactiveImage;
}

void FilterGraphThumbnail::onSoloClicked() {}

void FilterGraphThumbnail::onBypassClicked() {}

}  // namespace UI
