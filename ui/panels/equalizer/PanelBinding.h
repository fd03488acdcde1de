#pragma once

// Lookups that the panels bind with. None of them throws: a key path that
// does not resolve to the expected type, or a window that is not there,
// yields null and one line in the binding log, and binding goes on.
#include <cstddef>
#include <exception>
#include <vector>

#include <boost/any.hpp>

#include "TsBase/Util/String.h"

namespace UI {
class Window;

namespace Panel {

// Writes the line to stderr and keeps it in the log.
void logBindingFailure(const String& text);

// Runs a reaction of a panel; what it throws ends there, logged as
// "<panel>, <what>: <message>".
template <typename F>
void guardedReaction(const char* panel, const char* what, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    logBindingFailure(String("%1, %2: %3").Arg(String(panel)).Arg(String(what)).Arg(String(e.what())));
  } catch (...) {
    logBindingFailure(String("%1, %2: failed").Arg(String(panel)).Arg(String(what)));
  }
}

// The lines logged since the last clear, the newest 64 of them, and their
// total count.
std::vector<String> bindingFailures();
size_t bindingFailureCount();
void clearBindingFailures();

// The value that the path names through the window's canvas; empty when the
// window has no canvas, the path is empty or the walk fails.
boost::any valueForKeyPath(const Window* window, const String& keyPath);

// The pointer of type T* that the path names, or null (logged).
template <class T>
T* resolveKeyPath(const Window* window, const String& keyPath) {
  const boost::any value = valueForKeyPath(window, keyPath);
  if (T* const* p = boost::any_cast<T*>(&value)) {
    if (*p) return *p;
  }
  logBindingFailure(String("Key path \"%1\" does not name the expected object").Arg(keyPath));
  return nullptr;
}

// The direct child of that name, or null (logged).
Window* findChildWindow(const Window* parent, const String& name);

// The child of that name cast to W, or null (logged when missing or of
// another type).
template <class W>
W* findChildAs(const Window* parent, const String& name) {
  Window* child = findChildWindow(parent, name);
  if (!child) return nullptr;
  W* typed = dynamic_cast<W*>(child);
  if (!typed) logBindingFailure(String("Window \"%1\" is not of the expected type").Arg(name));
  return typed;
}

// Gives the on/off button named name under parent the caption when the
// layout gave it neither a caption nor a picture; nothing when it is absent.
void captionBlankSwitch(const Window* parent, const String& name, const String& caption);

// The band enable buttons of a band enable view ("Band %1 Enable Button")
// without a caption or picture read their band's number.
void captionBandEnableButtons(const Window* bandEnableView, unsigned int bands);

}  // namespace Panel
}  // namespace UI
