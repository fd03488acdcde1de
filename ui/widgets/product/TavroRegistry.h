#pragma once

namespace UI {

class WindowFactory;

// Adds the product widgets' layout type names to the factory; a name that
// is already registered keeps its earlier creator.
void registerTavroWindowTypes(WindowFactory& factory);

}  // namespace UI
