#include "ui/widgets/saffron/AccessibleSaffronProperTab.h"

#include "ui/widgets/saffron/SaffronProperTab.h"

namespace UI {
namespace Native {

namespace {
SaffronProperTab* tabOf(Window* window) { return dynamic_cast<SaffronProperTab*>(window); }
}  // namespace

const char* AccessibleSaffronProperTab::role() const { return AxWidget::RadioButtonRole; }

std::vector<String> AccessibleSaffronProperTab::extraNames() const {
  return {Ax::Enabled, AxWidget::Title, Ax::Value};
}

AccessibleValue AccessibleSaffronProperTab::attributeValue(const String& name) const {
  SaffronProperTab* tab = tabOf(m_pWindow);
  if (tab && name == AxWidget::Title) return AccessibleValue::ofText(tab->getCaption());
  if (tab && name == Ax::Value) return AccessibleValue::ofFlag(tab->isSelected());
  return AccessibleWidget::attributeValue(name);
}

std::vector<String> AccessibleSaffronProperTab::actionNames() const { return {AxWidget::Press}; }

void AccessibleSaffronProperTab::performAction(const String&) {
  if (SaffronProperTab* tab = tabOf(m_pWindow)) tab->click();
}

bool AccessibleSaffronProperTab::isIgnored() const { return !m_pWindow || !m_pWindow->isVisible(); }

AccessibleNodePtr saffronTabNodeForWindow(Window* pWindow, AccessibleNode* pParent, const void* pView) {
  if (!tabOf(pWindow)) return nullptr;
  return std::make_shared<AccessibleSaffronProperTab>(pWindow, pParent, pView);
}

}  // namespace Native
}  // namespace UI
