/*
 * Builds the window at 471 by 349, the size getSize() gives for the initial compact form.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/Editor/StandInTools.h"

#include "ui/core/Frame.h"
#include "ui/graphics/DrawContext.h"

namespace UI {

PresetWindow::PresetWindow(Frame* frame, Window* parent, Plugin*, unsigned, checked_value<unsigned>, void*)
    : Window(frame, parent, String("Preset Window")) {
  setBounds(0, 0, 471, 349);
}

}  // namespace UI
