/*
 * Builds the labels of the stereo meter views in one place, so that they share font and rendering;
 * the views add colour, position and visibility.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/Meters/MeterDrawing.h"

#include "ui/widgets/Text.h"

namespace UI {
inline namespace Varnel {
namespace meter_drawing {

Text* makeLabel(Frame* frame, Window* parent, const char* name, const char* text) {
  // No position is passed, since each view places its labels in layoutChildren.
  Text* label = new Text(frame, parent, String(name), String(text), checked_value<unsigned int>(),
                         Window::LayoutCodeMadeNoGeometry, checked_value<Point>(), checked_value<unsigned int>(),
                         checked_value<String>(), true);
  label->setFont(checked_value<unsigned int>(2u));
  label->setPreRendered(true);
  return label;
}

}  // namespace meter_drawing
}  // namespace Varnel
}  // namespace UI
