#pragma once

#include <cstddef>
#include <typeinfo>

#include "ui/core/WindowFactory.h"

namespace UI {
namespace window_types {

// One row of a table of layout type names: the name, its creator and the
// class the creator makes.
struct Row {
  const char* name;
  WindowFactory::Creator creator;
  const std::type_info& type;
};

template <typename W>
Row row(const char* name, Window* (*make)(Frame*, Window*, const String&)) {
  return Row{name, WindowFactory::Creator(make), typeid(W)};
}

// Registers each row whose name the factory does not know yet; a known name
// keeps its earlier creator.
template <std::size_t N>
void registerMissing(WindowFactory& factory, const Row (&rows)[N]) {
  for (const Row& r : rows) {
    if (factory.isRegistered(r.name)) continue;
    factory.registerType(r.name, r.creator, r.type);
  }
}

}  // namespace window_types
}  // namespace UI
