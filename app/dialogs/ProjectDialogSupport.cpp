#include "app/dialogs/ProjectDialogSupport.h"

#include "TsBase/Util/ConfigFile.h"
#include "TsBase/Util/SystemInfo.h"
#include "app-frame/application/Application.h"
#include "app/controllers/FileNameRules.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/saffron/SaffronEditBox.h"

namespace UI {
namespace Dialog {

const char* const kLastProjectSaveFolderKey = "LastProjectSaveFolder";

Util::ConfigFile* preferencesOrApplication(Util::ConfigFile* preferences) {
  if (preferences) return preferences;
  return Application::instance ? Application::instance->getConfigFile() : nullptr;
}

Util::FolderPath initialSaveFolder(const Util::ConfigFile* preferences) {
  Util::FolderPath folder = Util::GetDocumentsFolder();
  if (!preferences) return folder;
  const String stored = preferences->GetString(String(kLastProjectSaveFolderKey), String());
  if (!stored.IsEmpty()) folder = Util::FolderPath(stored);
  return folder;
}

Text* createDialogText(Frame* frame, Window* dialog, const String& name, const String& text) {
  Text* label = new Text(frame, dialog, name, text, checked_value<unsigned int>(), Window::LayoutFactoryMade,
                         checked_value<Point>(), checked_value<unsigned int>(), checked_value<String>(), true);
  label->setProperty<unsigned int>("Color", dialog->getPaletteColor(String("DialogTextColor")).value_or(0u));
  return label;
}

SaffronEditBox* createNameEditBox(Frame* frame, Window* dialog, const String& text) {
  auto* edit = new SaffronEditBox(frame, dialog, String("Project Name Edit Box"), text, SaffronEditBox::Normal, false);
  edit->setProperty<unsigned int>("Background Color",
                                  dialog->getPaletteColor(String("DialogFieldArea")).value_or(0u));
  return edit;
}

void setShortenedText(Text* label, const String& text, int width) {
  if (!label) return;
  label->setText(label->ellipsize(text, width, EllipsisMode::Middle));
  label->setFixedWidth(width);
}

void applyNameRule(SaffronEditBox* edit, String& name) {
  if (!edit) return;
  const String typed = edit->getText();
  if (UIControllers::isUsableFileName(typed))
    name = typed;
  else
    edit->setText(name);
}

}  // namespace Dialog
}  // namespace UI
