/*
 * Maps menu indexes to command ids and adds the application's key bindings to the inherited
 * keyTable. keyBindingForMenuCommand joins the two: it turns an index into an id, then searches
 * the table for a key bound to that id. The id strings are the only link, so an id must be spelled
 * alike in both tables.
 */
#include "app/session/TavroAppKeyboardHandler.h"

namespace Command {

namespace {

// The order must match MenuCommandIndex, since the enum value is the subscript.
const char* const kMenuCommandIds[kMenuCommandCount] = {
    "File.NewProject",    "File.OpenProject", "File.ClearRecentProjects", "File.SaveProject",
    "File.SaveProjectAs", "File.SaveSessionAs", "File.ImportAudio",       "File.ExportAudio",
    "File.CloseProject",  "File.ExitApplication", "Edit.Preferences", "Edit.Undo", "Edit.Redo",
};

}  // namespace

String menuCommandId(unsigned int index) {
  return index < kMenuCommandCount ? String(kMenuCommandIds[index]) : String();
}

TavroAppKeyboardHandler::TavroAppKeyboardHandler(UI::Native::HostWindow* host, Controller::EnumParam* keyboardSupport)
    : TavroKeyboardHandler(host, keyboardSupport) {
  const struct {
    unsigned code;
    const char* command;
  } rows[] = {
      {kCommand | 'N', "File.NewProject"},
      {kCommand | 'O', "File.OpenProject"},
      {kCommand | 'S', "File.SaveProject"},
      {kShift | kCommand | 'S', "File.SaveProjectAs"},
      {kShift | kOption | kCommand | 'S', "File.SaveSessionAs"},
      {kCommand | 'I', "File.ImportAudio"},
      {kCommand | 'W', "File.CloseProject"},
      {kCommand | 188, "Edit.Preferences"},
      {kCommand | 'E', "File.ExportAudio"},
      {kCommand | 'Z', "Edit.Undo"},
      {kShift | kCommand | 'Z', "Edit.Redo"},
      {kCommand | 'Q', "File.ExitApplication"},
      {32, "Transport.PlayPause"},
      {13, "Transport.Stop"},
      {'N', "Transport.TogglePlayheadFollow"},
      {219, "Transport.SkipBack"},
      {221, "Transport.SkipForward"},
      {'L', "Transport.ToggleTrackLoop"},
      {kCommand | 'D', "Audio.Show Dither"},
  };
  // Assigning by key code means a row here replaces a base class binding on the same code.
  for (const auto& row : rows) keyTable[row.code] = String(row.command);
}

TavroAppKeyboardHandler::~TavroAppKeyboardHandler() = default;

unsigned TavroAppKeyboardHandler::getKeyboardSupportLevel() { return kSupportFull; }

unsigned TavroAppKeyboardHandler::keyBindingForMenuCommand(unsigned int index) const {
  const String command = menuCommandId(index);
  // An index of 13 or more gives an empty id and stops here, before it could match a table entry.
  // Index 3 gives File.SaveProject, which the constructor binds to kCommand | 'S'.
  if (command.IsEmpty()) return 0;
  for (const auto& [code, id] : keyTable)
    if (id == command) return code;
  return 0;
}

}  // namespace Command
