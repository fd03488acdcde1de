#pragma once

// The application's keyboard handler: the suite's bindings plus the File,
// Edit, Transport and Audio commands of the application, always at full
// keyboard support.
#include "TsBase/Util/String.h"
#include "ui/panels/main-window/TavroKeyboardHandler.h"

namespace Command {

// Tags of the menu items that run named commands; menuCommandId gives each
// tag's command id.
enum MenuCommandIndex : unsigned int {
  kMenuNewProject = 0,
  kMenuOpenProject = 1,
  kMenuClearRecentProjects = 2,
  kMenuSaveProject = 3,
  kMenuSaveProjectAs = 4,
  kMenuSaveSessionAs = 5,
  kMenuImportAudio = 6,
  kMenuExportAudio = 7,
  kMenuCloseProject = 8,
  kMenuExitApplication = 9,
  kMenuPreferences = 10,
  kMenuUndo = 11,
  kMenuRedo = 12,
  kMenuCommandCount = 13,
};

// The command id of a menu command index; empty beyond the table.
String menuCommandId(unsigned int index);

class TavroAppKeyboardHandler : public TavroKeyboardHandler {
 public:
  TavroAppKeyboardHandler(UI::Native::HostWindow* host, Controller::EnumParam* keyboardSupport);
  ~TavroAppKeyboardHandler() override;

  // Full, whatever "Global Keyboard Support" says.
  unsigned getKeyboardSupportLevel() override;

  // The packed key of the first binding (in key order) whose command is the
  // index's command; 0 when none.
  unsigned keyBindingForMenuCommand(unsigned int index) const;
};

}  // namespace Command
