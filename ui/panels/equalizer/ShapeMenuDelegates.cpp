/*
 * Answers a curve's shape menu from fixed lists: getShapeGroups() fills the first level,
 * getShapes() the submenu of one group, and each entry pairs a label with an id.
 */
#include "ui/panels/equalizer/ShapeMenuDelegates.h"

namespace UI {
namespace Panel {

namespace {

using Entry = EQShapeMenuDelegate::Entry;

Entry Make(const char* label, uint32_t id) {
  Entry e;
  e.label = String(label);
  e.id = id;
  return e;
}

}  // namespace

std::vector<Entry> EqualizerShapeMenuDelegate::getShapeGroups() {
  return {Make("Bell", 0), Make("Low Shelf", 1), Make("High Shelf", 2), Make("Lowpass", 3), Make("Highpass", 4)};
}

// The cases are the family numbers from getShapeGroups(), while the ids returned are shape
// numbers: "Resonant" is 13, 14, 3 or 4 depending on the family.
std::vector<Entry> EqualizerShapeMenuDelegate::getShapes(unsigned groupIndex) {
  switch (groupIndex) {
    case 1:
      return {Make("Analog", 1), Make("Vintage", 9), Make("Baxandall Bass", 11), Make("Resonant", 13)};
    case 2:
      return {Make("Analog", 2), Make("Vintage", 10), Make("Baxandall Treble", 12), Make("Resonant", 14)};
    case 3:
      return {Make("Flat", 5), Make("Resonant", 3), Make("Brickwall", 7)};
    case 4:
      return {Make("Flat", 6), Make("Resonant", 4), Make("Brickwall", 8)};
    default:
      return {Make("Bell", 0), Make("Prop. Q Bell", 15), Make("Bandshelf", 16)};
  }
}

std::vector<Entry> DynamicEQShapeMenuDelegate::getShapeGroups() {
  return {Make("Baxandall Bass", 3), Make("Band Shelf", 2), Make("Bell", 0), Make("Proportional Q", 1),
          Make("Baxandall Treble", 4)};
}

// Empty for every index, since the first-level ids are already shapes.
std::vector<Entry> DynamicEQShapeMenuDelegate::getShapes(unsigned) { return {}; }

}  // namespace Panel
}  // namespace UI
