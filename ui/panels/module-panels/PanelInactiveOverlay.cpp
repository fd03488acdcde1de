/*
 * Builds a named child window that holds on to a module's bypass parameter; the constructor stores
 * that pointer but not the DSP set, and the drawing, palette and visibility hooks have empty
 * bodies.
 */
#include "ui/panels/module-panels/PanelInactiveOverlay.h"

#include "ui/graphics/DIBits.h"

namespace UI {

PanelInactiveOverlay::PanelInactiveOverlay(Frame* frame, Window* parent, const String& name, DSP::AutoDSPSet*,
                                           Controller::BoolParam* moduleBypass)
    : Window(frame, parent, name), moduleBypassParam(moduleBypass) {}

PanelInactiveOverlay::~PanelInactiveOverlay() = default;

void PanelInactiveOverlay::updateVisibility() {}
void PanelInactiveOverlay::draw(DrawContext&) {}
void PanelInactiveOverlay::onPaletteChanged() {}
void PanelInactiveOverlay::loadOverlayImage() {}
void PanelInactiveOverlay::watch(Controller::BoolParam*&) {}

}  // namespace UI
