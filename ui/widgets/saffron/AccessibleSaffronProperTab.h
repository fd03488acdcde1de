#pragma once

#include "ui/widgets/AccessibleNodes.h"

namespace UI {
namespace Native {

// The styled tab for accessibility clients: a tab node (a radio button titled
// with the caption, whose value is the active flag; any action clicks the tab)
// of its own class. Its provider is registered ahead of the basic widgets'
// when the library loads.
class AccessibleSaffronProperTab : public AccessibleTab {
 public:
  using AccessibleTab::AccessibleTab;
  const char* className() const override { return "AccessibleSaffronProperTab"; }
};

// The node of a styled tab; null for any other window.
AccessibleNodePtr saffronTabNodeForWindow(Window* pWindow, AccessibleNode* pParent, const void* pView);

}  // namespace Native
}  // namespace UI
