#pragma once

#include "ui/widgets/AccessibleNodes.h"

namespace UI {
namespace Native {

// The styled tab for accessibility clients: a radio button titled with the
// caption, whose value is the active flag; any action clicks the tab. Its
// provider is registered ahead of the basic widgets' when the library loads.
class AccessibleSaffronProperTab : public AccessibleWidget {
 public:
  using AccessibleWidget::AccessibleWidget;
  const char* role() const override;
  std::vector<String> extraNames() const override;
  AccessibleValue attributeValue(const String& name) const override;
  std::vector<String> actionNames() const override;
  void performAction(const String& action) override;
  bool isIgnored() const override;
  const char* className() const override { return "AccessibleSaffronProperTab"; }
};

// The node of a styled tab; null for any other window.
AccessibleNodePtr saffronTabNodeForWindow(Window* pWindow, AccessibleNode* pParent, const void* pView);

}  // namespace Native
}  // namespace UI
