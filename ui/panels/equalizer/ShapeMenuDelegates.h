#pragma once

#include <vector>

#include "ui/views/curves/EQShapeMenu.h"

namespace UI {
namespace Panel {

// The Equalizer's band shape menu: five families, each with a submenu, all
// seventeen shapes. A position above the last family answers the Bell
// family. Stateless; one instance may serve several curves.
class EqualizerShapeMenuDelegate : public EQShapeMenuDelegate {
 public:
  std::vector<Entry> getShapeGroups() override;
  std::vector<Entry> getShapes(unsigned groupIndex) override;
};

// The Dynamic EQ's band shape menu: five shapes on one level (not in value
// order), no submenus; shapes 5 to 8 are not offered.
class DynamicEQShapeMenuDelegate : public EQShapeMenuDelegate {
 public:
  std::vector<Entry> getShapeGroups() override;
  std::vector<Entry> getShapes(unsigned groupIndex) override;
};

}  // namespace Panel
}  // namespace UI
