#pragma once

#include "ui/core/CreationHooks.h"

namespace UI {

// The product's creators of the framework's common widgets, built when the
// program is loaded and never changed afterwards.
const CreationHooks& getTavroCreationHooks();

// The application's start-up: every hook of the product's record replaces
// the canvas's, empty ones included.
void installTavroApplicationCreationHooks(CreationHooks& canvasHooks);
// The plug-ins' editor: only the focus indicator, scroll bar and combo box
// popup hooks are the product's; the others keep the canvas's.
void installTavroPluginCreationHooks(CreationHooks& canvasHooks);

}  // namespace UI
