/*
 * Gives the geometry history methods empty bodies; takeSnapshot returns a default-built
 * GeometrySnapshot and reads nothing from the design.
 */
#include "ui/design/mode/Design.h"

namespace UI {

void Design::pushUndoSnapshot() {}
void Design::undo() {}
void Design::redo() {}
void Design::restoreSnapshot(std::vector<GeometrySnapshot>&, std::vector<GeometrySnapshot>&) {}
void Design::toggleGeometry(bool) {}
void Design::geometryChanged(bool) {}
Design::GeometrySnapshot Design::takeSnapshot() const { return GeometrySnapshot(); }

}  // namespace UI
