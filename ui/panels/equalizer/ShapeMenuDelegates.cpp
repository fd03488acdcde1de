#include "ui/panels/equalizer/ShapeMenuDelegates.h"

namespace UI {
namespace Panel {

std::vector<EQShapeMenuDelegate::Entry> EqualizerShapeMenuDelegate::getShapeGroups() { return {}; }
std::vector<EQShapeMenuDelegate::Entry> EqualizerShapeMenuDelegate::getShapes(unsigned) { return {}; }
std::vector<EQShapeMenuDelegate::Entry> DynamicEQShapeMenuDelegate::getShapeGroups() { return {}; }
std::vector<EQShapeMenuDelegate::Entry> DynamicEQShapeMenuDelegate::getShapes(unsigned) { return {}; }

}  // namespace Panel
}  // namespace UI
