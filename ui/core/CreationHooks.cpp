#include "ui/core/CreationHooks.h"

#include "ui/core/FocusIndicator.h"
#include "ui/core/ScrollBar.h"
#include "ui/core/Splitter.h"

namespace UI {

namespace {

CreationHooks makeDefaultCreationHooks() {
  // Only the plain-skin widgets of this library are made here; the other
  // hooks stay empty until a widget family fills them.
  CreationHooks hooks;
  hooks
      .setFocusIndicatorCreator([](Frame* frame, Window* parent) -> FocusIndicator* {
        return new FocusIndicator(frame, parent);
      })
      .setScrollBarCreator([](Frame* frame, Window* parent, String name, Orientation orientation) -> ScrollBar* {
        return new PlainScrollBar(frame, parent, std::move(name), orientation);
      })
      .setSplitterCreator([](Frame* frame, Window* parent, String name, Orientation orientation,
                             bool live) -> Splitter* {
        return new SimpleSplitter(frame, parent, std::move(name), orientation, live);
      });
  return hooks;
}

}  // namespace

CreationHooks& getCreationHooks() {
  static CreationHooks hooks = makeDefaultCreationHooks();
  return hooks;
}

const CreationHooks& getDefaultCreationHooks() { return getCreationHooks(); }

namespace {
// Builds the record at program load; the function-local record also serves
// callers that run earlier in static initialisation.
const CreationHooks& g_loadDefaultCreationHooks = getDefaultCreationHooks();
}  // namespace

}  // namespace UI
