#pragma once

// The command objects through which the application's windows reach each
// other: built on the raiser's stack, dispatched through the canvas's command
// manager, read by the handler connected to the id. "Launch Options Dialog"
// is Command::LaunchOptionsCommand (ui/panels/plugins/PluginCommands.h).
//
// Header only (library TsAppCommands): the session view and the dialog views,
// below the main window, raise and handle these too.
#include <utility>

#include "TsBase/Util/String.h"
#include "app-frame/CommandManager.h"

namespace UI {

// Ids shared by the raisers and the handlers.
inline constexpr const char* kEnableMenusCommandId = "Enable Menus";
inline constexpr const char* kLaunchDialogCommandId = "Launch Dialog";
inline constexpr const char* kOpenProjectDialogCommandId = "Open Project Dialog";

// "Enable Menus": 1 enables, 0 disables the application's menus.
class EnableMenusCommand : public Command::CommandInvocation {
 public:
  explicit EnableMenusCommand(int flag) : CommandInvocation(String(kEnableMenusCommandId)), flag(flag) {}
  ~EnableMenusCommand() override = default;

  int flag;
};

// "Launch Dialog": the index of the dialog to show (0 to 10, see DialogViews).
class DialogCommand : public Command::CommandInvocation {
 public:
  enum Index : int {
    kAudioDevices = 0,
    kProjectSettings = 1,
    kNewProject = 2,
    kSaveProjectAs = 3,
    kSaveSessionAs = 4,
    kOverwriteProject = 5,
    kSaveBeforeClosing = 6,
    kRemoveAudio = 7,
    kExport = 8,
    kOpeningProject = 9,
    kFileTag = 10,
  };

  explicit DialogCommand(int dialogIndex) : CommandInvocation(String(kLaunchDialogCommandId)), dialogIndex(dialogIndex) {}
  ~DialogCommand() override = default;

  int dialogIndex;
};

// The number of an application dialog, as "Launch Dialog" carries it.
using DialogIndex = DialogCommand::Index;

// "Open Project Dialog": the project file to open once unsaved changes are
// settled.
class RequestOpenProjectCommand : public Command::CommandInvocation {
 public:
  explicit RequestOpenProjectCommand(String path)
      : CommandInvocation(String(kOpenProjectDialogCommandId)), path(std::move(path)) {}
  ~RequestOpenProjectCommand() override = default;

  String path;
};

}  // namespace UI
