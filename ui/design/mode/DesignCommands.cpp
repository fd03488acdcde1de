#include "ui/design/mode/Design.h"

namespace UI {

bool Design::processKey(unsigned, unsigned, unsigned, bool) { return true; }
void Design::beginAlign(bool) {}
void Design::beginSpace() {}
void Design::selectParent() {}
void Design::selectSibling(bool) {}
void Design::selectFirstChild() {}
void Design::deselectAll() {}
void Design::toggleSelectionFrames() {}
void Design::toggleCursorGuides() {}
void Design::invalidateSelectionFrames() {}
void Design::toggleNoSelect() {}
void Design::findWindowByName() {}
void Design::searchWindowTree(bool, bool, bool) {}
void Design::dumpWindowTree() {}
void Design::deleteSelectedWindows() {}
void Design::deleteSelectedGuides() {}
void Design::performReparent() {}
String Design::joinWindowNames(const std::vector<Window*>&) { return String(); }
void Design::saveLayout() {}
void Design::reloadLayout() {}
void Design::toggleDesignAidVisible() {}

}  // namespace UI
