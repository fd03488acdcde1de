/*
 * Gives a panel default answers, with no minimum size and empty hooks, and turns a change of the
 * shown flag into a signal followed by one hook.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/PartitionPanel.h"

namespace UI {

PartitionPanel::PartitionPanel(Frame* frame, Window* parent, String name) : Window(frame, parent, std::move(name)) {}

PartitionPanel::~PartitionPanel() = default;

checked_value<int> PartitionPanel::getMinimumWidth() { return checked_value<int>(); }

checked_value<int> PartitionPanel::getMinimumHeight() { return checked_value<int>(); }

void PartitionPanel::onShownInPartition() {}

void PartitionPanel::onHiddenInPartition() {}

void PartitionPanel::setSplittersVisible(bool) {}

void PartitionPanel::setShown(bool shown) {
  if (shown == m_bShown) return;
  // Stored before the signal, so a slot that reads isShown() sees the new value.
  m_bShown = shown;
  shownChanged(shown);
  if (shown)
    onShownInPartition();
  else
    onHiddenInPartition();
}

}  // namespace UI
