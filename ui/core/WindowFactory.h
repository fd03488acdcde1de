#pragma once

#include <map>
#include <typeindex>
#include <typeinfo>

#include <boost/function.hpp>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"

namespace UI {

class Frame;
class Window;

// Makes windows by the type names that layout files use, and tells the type
// name of a window when a layout is written. A name or a class is
// registered once; the first registration wins.
class WindowFactory {
 public:
  // Constructs the window under the parent (at the top level of the frame for
  // a null parent); null when it cannot.
  using Creator = boost::function<Window*(Frame*, Window*, const String&)>;
  using CreatorMap = std::map<String, Creator>;

  WindowFactory() = default;
  WindowFactory(const WindowFactory&) = delete;
  WindowFactory& operator=(const WindowFactory&) = delete;

  // False when the name or the type is taken.
  bool registerType(const String& name, const Creator& creator, const std::type_info& type);
  // Registers W under the name with a creator that calls W (frame, parent, name).
  template <typename W>
  bool registerType(const String& name) {
    return registerType(
        name, [](Frame* frame, Window* parent, const String& windowName) -> Window* {
          return new W(frame, parent, windowName);
        },
        typeid(W));
  }
  bool isRegistered(const String& name) const { return m_creators.count(name) != 0; }
  // Null for an unknown name. The window made is marked as made by the
  // factory, with dynamic layout 0. An empty creator throws.
  Window* create(const String& typeName, Frame* frame, Window* parent, const String& windowName) const;
  // The name registered for the window's most derived class.
  checked_value<String> getTypeName(const Window* window) const;
  const CreatorMap& getTypeNames() const { return m_creators; }

 private:
  CreatorMap m_creators;
  std::map<std::type_index, String> m_typeNames;
};

// The framework's own window types and the plain skin's, each registered
// only when its name is free.
void registerSimpleWindowTypes(WindowFactory& factory);

// A widget library's plain-skin registrations; registerSimpleWindowTypes
// runs them, in the order they were added, after its own.
using WindowTypeRegistry = void (*)(WindowFactory& factory);
void addSimpleWindowTypeRegistry(WindowTypeRegistry registry);

}  // namespace UI
