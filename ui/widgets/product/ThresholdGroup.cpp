/*
 * Stores the configuration it is built from and appends its non-null slider groups in the order
 * left, right, second left, after any entries the caller's list already holds.
 */
#include "ui/widgets/product/ThresholdGroup.h"

namespace UI {

ThresholdGroup::ThresholdGroup(Frame* frame, Window* parent, String name, ThresholdGroupConfig config)
    : Window(frame, parent, std::move(name)), m_config(config), m_bCompact(config.compact) {
  addStyleClass("ThresholdGroup");
}

ThresholdGroup::~ThresholdGroup() = default;

void ThresholdGroup::appendSliderGroups(std::vector<Window*>& groups) {
  for (Window* group : {m_pLeftGroup, m_pRightGroup, m_pSecondLeftGroup})
    if (group) groups.push_back(group);
}

}  // namespace UI
