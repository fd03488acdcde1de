#include "ui/widgets/InlineEdit.h"

namespace UI {

namespace {

// The platform layer offers no inline editor yet: its edits end as cancels.
bool platformEditor(InlineEdit&) { return false; }

InlineEditor& installedEditor() {
  static InlineEditor editor;
  return editor;
}

}  // namespace

bool editTextInline(InlineEdit& edit) {
  const InlineEditor& editor = installedEditor();
  return editor ? editor(edit) : platformEditor(edit);
}

InlineEditor setInlineEditor(InlineEditor editor) {
  InlineEditor previous = installedEditor();
  installedEditor() = std::move(editor);
  return previous;
}

}  // namespace UI
