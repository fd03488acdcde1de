#pragma once

// What the new project, save session and save project copy dialogs share:
// the rule for a name typed into their name field, the folder they start in
// and the labels and name field in the dialogs' colours.
#include "TsBase/Util/Path.h"
#include "TsBase/Util/String.h"

namespace Util {
class ConfigFile;
}

namespace UI {

class Frame;
class SaffronEditBox;
class Text;
class Window;

namespace Dialog {

// Where the last accepted project folder was chosen (a folder text ending
// in '/').
extern const char* const kLastProjectSaveFolderKey;

// The given store, else the application's (null without an application).
Util::ConfigFile* preferencesOrApplication(Util::ConfigFile* preferences);

// The documents folder, or the folder stored under kLastProjectSaveFolderKey
// when that is not empty (whether or not it still exists).
Util::FolderPath initialSaveFolder(const Util::ConfigFile* preferences);

// A label in "DialogTextColor": no font, position or colour given, made by
// the factory's rules, sized to its text.
Text* createDialogText(Frame* frame, Window* dialog, const String& name, const String& text);

// The one-line name field on "DialogFieldArea".
SaffronEditBox* createNameEditBox(Frame* frame, Window* dialog, const String& text);

// Shows the text shortened in the middle with "…" to the width, and keeps
// the label that wide (a label sized to its text would narrow with each
// shortened text).
void setShortenedText(Text* label, const String& text, int width);

// The name rule of a confirmed edit: a text usable as a file name
// (UIControllers::isUsableFileName; blanks alone are one) becomes the name;
// any other puts the name back into the field.
void applyNameRule(SaffronEditBox* edit, String& name);

}  // namespace Dialog
}  // namespace UI
