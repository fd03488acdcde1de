#include "ui/design/PropertyEditor.h"

#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/Menu.h"

namespace UI {

const String& PropertyEditor::mixedValueText() {
  static const String text("[\u2026]");
  return text;
}

const String& PropertyEditor::noTextFormText() {
  static const String text("--");
  return text;
}

PropertyEditor::PropertyEditor(Frame* frame, DesignAid& designAid, Native::HostWindow* host)
    : Window(frame, nullptr, "PropertyEditor"),
      m_pDesignAid(&designAid),
      m_pHost(host),
      m_strSaveToolTip("Save all layouts") {}

PropertyEditor::~PropertyEditor() = default;

void PropertyEditor::layoutChildren() {}
void PropertyEditor::onSelectionChanged() {}
void PropertyEditor::rebuildRows() {}
std::vector<Window*> PropertyEditor::getChosenWindows() const { return {}; }
PropertyEditor::PropertyTable PropertyEditor::collectProperties() const { return {}; }
void PropertyEditor::layoutRows(unsigned) {}
void PropertyEditor::applyRowValue(unsigned, checked_value<String>) {}
void PropertyEditor::rememberEditedWindows() {}
void PropertyEditor::openColorPicker(unsigned) {}
void PropertyEditor::onPickerColorChanged() {}
void PropertyEditor::onPickerAccepted() {}
void PropertyEditor::onPickerRejected() {}
void PropertyEditor::showKeyPathMenu(unsigned) {}
std::shared_ptr<Native::PopupMenu> PropertyEditor::buildKeyPathMenu(Controller::KeyValueCoding*, unsigned,
                                                                    const String&) {
  return nullptr;
}
void PropertyEditor::browseResource(unsigned) {}
void PropertyEditor::updateTabOrder() {}
void PropertyEditor::updateLayoutSection() {}
void PropertyEditor::applyLayoutKey() {}
void PropertyEditor::browseLayoutFile() {}
void PropertyEditor::loadLayout() {}
void PropertyEditor::saveLayout() {}
void PropertyEditor::updateSaveButton() {}
void PropertyEditor::onResourceFolderChanged() {}
void PropertyEditor::selectParent() {}
void PropertyEditor::reparentChosenWindows() {}
void PropertyEditor::onWindowRemoved(Window*) {}
String PropertyEditor::resourcePathFromFile(const String& path, const String&, const String&) { return path; }
String PropertyEditor::layoutKeyFromFile(const String& path, const String&, const String&, const String&) {
  return path;
}

}  // namespace UI
