#pragma once

#include <functional>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/UIGeometry.h"

namespace UI {

class Frame;

// One edit of the platform's single-line inline editor over a frame.
struct InlineEdit {
  Frame* frame = nullptr;
  // Centre of the field, frame coordinates.
  Point centre;
  // The initial text; the final one after a commit.
  String text;
  // Field width; the editor's default when unset.
  checked_value<int> width;
  // Characters the editor refuses.
  std::vector<char> rejected;
  bool flag = false;
  // 0 left, 1 centre, 2 right.
  int alignment = 0;
};

// Runs the inline editor modally; true when the edit was committed.
bool editTextInline(InlineEdit& edit);

// The editor that editTextInline runs; tests install a scripted one. An
// empty function restores the platform's. Returns the previous editor.
using InlineEditor = std::function<bool(InlineEdit&)>;
InlineEditor setInlineEditor(InlineEditor editor);

}  // namespace UI
