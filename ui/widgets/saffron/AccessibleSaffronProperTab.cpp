/*
 * Wraps a styled tab in its accessibility node, deciding by the window's runtime type.
 */
#include "ui/widgets/saffron/AccessibleSaffronProperTab.h"

#include "ui/widgets/saffron/SaffronProperTab.h"

namespace UI {
namespace Native {

AccessibleNodePtr saffronTabNodeForWindow(Window* pWindow, AccessibleNode* pParent, const void* pView) {
  // Classes derived from SaffronProperTab pass too; a null window gives null.
  if (!dynamic_cast<SaffronProperTab*>(pWindow)) return nullptr;
  return std::make_shared<AccessibleSaffronProperTab>(pWindow, pParent, pView);
}

}  // namespace Native
}  // namespace UI
