#pragma once

#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/UIGeometry.h"

namespace UI {
class Frame;

namespace Native {

// What a widget asks of the inline text editor: a single-line field over
// itself, run modally until the user commits or cancels.
struct InlineEditRequest {
  Frame* frame = nullptr;
  // Centre of the field in frame coordinates.
  Point centre;
  // The initial text; the final text when the edit was committed.
  String text;
  // Points; 100 when unset.
  checked_value<int> width;
  // Key presses that type one of these characters do nothing.
  std::vector<char> rejected;
  bool flag = false;
  // 0 left, 1 centre, 2 right.
  int alignment = 0;
  // Set by the editor: Return or Enter committed the edit, which a field
  // that acts on that key acts on at once.
  bool committedByReturn = false;
};

// The editor's field as the running edit shows it; null while none runs.
// For tests and accessibility: the field's rectangle in frame coordinates
// and its current text.
bool getInlineEditorState(Rect& fieldRect, String& text);

// The inline editor of this system, drawn in the frame: Escape cancels;
// Return, Enter, Tab, a press outside the field (which then reaches its
// window) or the window losing key status commit; an edit whose window is
// torn down ends as a cancel. True when committed.
bool runInlineEditor(InlineEditRequest& request);

}  // namespace Native
}  // namespace UI
