#pragma once

#include "TsBase/Util/String.h"

namespace UI {

class Frame;
class Window;
namespace Dialog {
class Base;
}

// What the frame asks of dialogs and layout files, kept in one place.
namespace detail {

Window* dialogAsWindow(Dialog::Base* pDialog);
// Null when the window is not a dialog.
Dialog::Base* windowAsDialog(Window* pWindow);
// 0 hidden, 1 appearing, 2 visible, 3 disappearing.
int dialogState(Dialog::Base* pDialog);
// Whether mouse hit testing is limited to the dialog's subtree.
bool dialogIsMouseExclusive(Dialog::Base* pDialog);
void dialogDismissNow(Dialog::Base* pDialog);
bool dialogModalKeyDown(Dialog::Base* pDialog, unsigned uKey, unsigned uFlags, bool bRepeat);
bool dialogModalKeyUp(Dialog::Base* pDialog, unsigned uKey, unsigned uFlags);

// The frame's own layout file under a path relative to the layout folder:
// from the resource override folder first, then from the resources.
bool loadFrameLayout(Frame* pFrame, const String& relativePath);
// Into the resource override folder only; false without one.
bool saveFrameLayout(Frame* pFrame, const String& relativePath);

}  // namespace detail
}  // namespace UI
