#pragma once

namespace UI {

class WindowFactory;

// Adds the styled family's layout type names to the factory. A name that is
// already registered keeps its earlier creator; a class that is already
// registered under another name leaves its row out. A second call changes
// nothing.
void registerSaffronWindowTypes(WindowFactory& factory);

}  // namespace UI
