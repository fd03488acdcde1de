#include "ui/widgets/InlineEdit.h"

#include "ui/cocoa/InlineEditor.h"
#include "ui/cocoa/PlatformSupport.h"

namespace UI {

namespace {

bool platformEditor(InlineEdit& edit) {
  Native::InlineEditRequest request;
  request.frame = edit.frame;
  request.centre = edit.centre;
  request.text = edit.text;
  request.width = edit.width;
  request.rejected = edit.rejected;
  request.flag = edit.flag;
  request.alignment = edit.alignment;
  if (!Native::editTextInline(request)) return false;
  edit.text = request.text;
  return true;
}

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
