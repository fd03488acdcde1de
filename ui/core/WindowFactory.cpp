/*
 * Keeps two maps in step, from type name to creator and from C++ class to type name, so that
 * windows can be made by name and named again from a live object. Libraries add callbacks to a
 * list shared by the whole process, and a factory gets their types when registerSimpleWindowTypes
 * runs. A callback added after that run reaches only factories set up later.
 */
#include "ui/core/WindowFactory.h"

#include <vector>

#include "ui/core/Window.h"

namespace UI {

bool WindowFactory::registerType(const String& name, const Creator& creator, const std::type_info& type) {
  if (m_creators.count(name)) return false;
  const std::type_index identity(type);
  // Both checks come before both inserts, so a refused registration changes neither map.
  if (m_typeNames.count(identity)) return false;
  m_creators.emplace(name, creator);
  m_typeNames.emplace(identity, name);
  return true;
}

Window* WindowFactory::create(const String& typeName, Frame* frame, Window* parent, const String& windowName) const {
  auto it = m_creators.find(typeName);
  if (it == m_creators.end()) return nullptr;
  Window* window = it->second(frame, parent, windowName);
  if (window) {
    window->setCreatedByFactory(true);
    window->setDynamicLayout(Window::LayoutFactoryMade);
  }
  return window;
}

checked_value<String> WindowFactory::getTypeName(const Window* window) const {
  if (!window) return checked_value<String>();
  // The lookup is exact: an unregistered subclass of a registered class gives an invalid value,
  // not its base's name.
  auto it = m_typeNames.find(std::type_index(typeid(*window)));
  if (it == m_typeNames.end()) return checked_value<String>();
  return checked_value<String>(it->second);
}

namespace {
std::vector<WindowTypeRegistry>& simpleWindowTypeRegistries() {
  static std::vector<WindowTypeRegistry> registries;
  return registries;
}
}  // namespace

void addSimpleWindowTypeRegistry(WindowTypeRegistry registry) {
  if (registry) simpleWindowTypeRegistries().push_back(registry);
}

void registerSimpleWindowTypes(WindowFactory& factory) {
  // Of the framework's own types only the plain window lives in this
  // library; the plain-skin widget families register their own types.
  if (!factory.isRegistered("Window")) factory.registerType<Window>("Window");
  for (WindowTypeRegistry registry : simpleWindowTypeRegistries()) registry(factory);
}

}  // namespace UI
