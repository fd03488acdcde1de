#pragma once

#include <cstdint>
#include <memory>

#include "TsBase/Util/String.h"

namespace DSP {
class Element;
}
class Plugin;
struct PluginKeyEvent;
struct PluginMouseEvent;

// The native window an editor leaves behind: when the plug-in core rebuilds
// the editor it keeps a copy, and the next editor attaches to the same
// window. The editor's library derives the state; the core only holds it.
class PluginEditorWindowState {
 public:
  virtual ~PluginEditorWindowState() = default;
};
using PluginEditorNativeState = std::shared_ptr<PluginEditorWindowState>;

// The custom event through which the core's posted work reaches the editor.
constexpr unsigned kPluginEditorEventId = 1238721;

// Sub-events of the editor's custom event.
enum : unsigned {
  // The instance's state changed; at most one is pending.
  kEditorEventRefresh = 0,
  // The processing state; the data word holds the bool.
  kEditorEventProcessingState = 3,
};

// The event word carries the sub-event in its top byte and the data in the
// other 56 bits, so that posting allocates nothing. False when the sub-event
// or the data does not fit.
inline bool PackEditorEvent(unsigned kind, uint64_t data, uint64_t& word) {
  constexpr uint64_t kDataMask = (uint64_t(1) << 56) - 1;
  if (kind > 0xFF || (data & ~kDataMask) != 0) return false;
  word = (uint64_t(kind) << 56) | data;
  return true;
}

inline void UnpackEditorEvent(uint64_t word, unsigned& kind, uint64_t& data) {
  kind = unsigned(word >> 56);
  data = word & ((uint64_t(1) << 56) - 1);
}

// What the plug-in core asks of an open editor. The UI layer's plug-in main
// window implements it; the build's factory creates it. UI thread only,
// except where noted.
class PluginEditor {
 public:
  virtual ~PluginEditor() = default;

  // Right after the factory returned the editor.
  virtual void finishInstantiation() = 0;
  // The last step of opening.
  virtual void onAttached() = 0;
  // Makes the editor's window visible.
  virtual void show() = 0;

  // The value of the open request, kept on the native window.
  virtual void setHostValue(uint32_t value, bool flag) = 0;
  virtual uint32_t getHostValue() const = 0;
  // The open request's flag, passed on to the editor's frame.
  virtual void setFrameFlag(bool flag) = 0;
  virtual bool getFrameFlag() const = 0;

  // The view the host gave (may be null) and the editor's own native view
  // (null when it has none).
  virtual void* getParentView() const = 0;
  virtual void* getOwnNativeView() const = 0;
  virtual const PluginEditorNativeState& getNativeState() const = 0;

  // The editor's origin within the parent view.
  virtual void getFrameOrigin(int32_t& x, int32_t& y) const = 0;
  virtual void setFrameOrigin(int32_t x, int32_t y) = 0;
  // The content size the host asks for.
  virtual void resizeEditor(int32_t width, int32_t height) = 0;
  // Marks the whole editor for redrawing.
  virtual void invalidate() = 0;

  // Operation 5's answer for the request block.
  virtual bool answerUIQuery(void* block) = 0;
  // A host message that the transform declined; true when handled.
  virtual bool handleHostMessage(uint32_t code, uint32_t size, void* data) = 0;
  // Keys and mouse events that the host forwards; true when handled.
  virtual bool forwardKeyEvent(const PluginKeyEvent& event) = 0;
  virtual bool forwardMouseEvent(const PluginMouseEvent& event) = 0;

  // Notices of the core.
  virtual void onParamChanged(DSP::Element* element, const String& param) = 0;
  virtual void willRestoreState() = 0;
  virtual void didRestoreState() = 0;
  virtual void notifyProcessingState(bool value, bool flag) = 0;
  // Any thread: the value reaches the editor on the UI thread.
  virtual void postProcessingState(bool value) = 0;
};

// The UI half that the core creates through the factory at the first opening
// of the editor and keeps until the instance ends: the canvas and the
// services that need the platform.
class PluginEditorCanvas {
 public:
  virtual ~PluginEditorCanvas() = default;
  // Any thread: posts the editor's custom event with the word to a native
  // view; a view that has gone drops it.
  virtual void postEvent(void* nativeView, uint64_t word) = 0;
  // A message box over the editor.
  virtual void showMessage(const String& title, const String& text) = 0;
  // The host's idle pump: the editor's pending work once, without waiting
  // (posted events, due timers such as the editor's idle tick, window-system
  // events). Inside a host nothing else runs the editor's loop.
  virtual void pump() {}
};
