#pragma once

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "ui/core/Window.h"

namespace UI {

// A window that a space partition can hold: it carries the flag by which the
// partition gives it room or hides it, and an optional minimum size.
class PartitionPanel : public Window {
 public:
  PartitionPanel(Frame* frame, Window* parent, String name);
  ~PartitionPanel() override;

  // ---- Partition panel operations, in slot order ----------------------------
  virtual checked_value<int> getMinimumWidth();
  virtual checked_value<int> getMinimumHeight();
  // Called after the shown flag became true or false.
  virtual void onShownInPartition();
  virtual void onHiddenInPartition();
  virtual void setSplittersVisible(bool visible);

  // A change emits shownChanged, then calls one of the two hooks; an equal
  // value does nothing.
  void setShown(bool shown);
  bool isShown() const { return m_bShown; }

  Signal<bool> shownChanged;

 private:
  bool m_bShown = true;
};

}  // namespace UI
