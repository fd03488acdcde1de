#pragma once

// Forcing a frame's design mode on without Caps Lock. Kept apart from
// Design.h, which every frame includes: the flag lives in Design.cpp and is
// read by Design::updateActiveState; design mode's other conditions still
// hold while it is set. UI thread only.
namespace UI {

class Design;

void setDesignForced(Design& design, bool forced);
bool isDesignForced(const Design& design);

}  // namespace UI
