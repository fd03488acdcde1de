/*
 * Gives the two diagnostic dialogs their widgets, colours and visibility, leaving what they
 * display to their base classes. Each constructor has the base build its controls, then paints the
 * frame through the shared applyDialogFrameColors and the dialog's own texts in a second palette
 * colour. The create overrides supply the widget classes the dialogs use. The host-sync dialog
 * also restacks its value rows after the base's layout.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/Options/DiagnosticDialogs.h"

#include "ui/panels/dialogs/DiagnosticDialogSupport.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/saffron/SaffronProperListBox.h"
#include "ui/widgets/saffron/SaffronProperPushButton.h"

namespace UI {
namespace Varnel {

namespace {

// The dialog kind whose caption text and caption line show.
constexpr int kCaptionedDialog = 3;

// A name the palette lacks yields 0, which is black with zero alpha, so callers need no separate
// missing-colour case.
unsigned paletteColor(const Window& window, const char* name) {
  return window.getPaletteColor(String(name)).value_or(0u);
}

// Forces the alpha byte to FF, so 0x80202020 is set as 0xFF202020. A null window is skipped, which
// lets callers pass optional parts unchecked.
void setOpaqueColor(Window* window, unsigned color) {
  if (window) window->setProperty<unsigned int>("Color", color | 0xFF000000u);
}

}  // namespace

void applyDialogFrameColors(Dialog::Base& dialog) {
  const unsigned foreground = paletteColor(dialog, "DialogForegroundColor");
  const unsigned background = paletteColor(dialog, "DialogBackgroundColor");
  setOpaqueColor(dialog.getBorderBox(), foreground);
  setOpaqueColor(dialog.getTopBox(), foreground);
  if (Window* interior = dialog.getInteriorBox()) {
    setOpaqueColor(interior, background);
    // The palette alpha becomes the window's alpha, since the colour itself was just made opaque.
    // A background of 0x80202020 gives colour 0xFF202020 and alpha 128.
    interior->setAlpha(static_cast<unsigned char>(background >> 24));
  }
  setOpaqueColor(dialog.getCaptionText(), foreground);
  setOpaqueColor(dialog.getCaptionLine(), foreground);
}

// ---- Buffer sizes -------------------------------------------------------------------------

BufferSizeDialog::BufferSizeDialog(Frame* frame, Window* parent, Plugin* plugin)
    : BufferSizeBase(frame, parent, kCaptionedDialog, plugin, kHelpTopic) {
  // Runs in this constructor's body because virtual calls made from here reach this class's create
  // overrides; from the base constructor they would not. The controls must exist before they can
  // be coloured.
  createControls();
  applyDialogColors();
}

BufferSizeDialog::~BufferSizeDialog() = default;

void BufferSizeDialog::applyDialogColors() {
  applyDialogFrameColors(*this);
  setOpaqueColor(m_pLabel, paletteColor(*this, "TextColor"));
}

ListBox* BufferSizeDialog::createListBox(Frame* frame, Window* parent, const String& name) {
  return new SaffronProperListBox(frame, parent, name, false, checked_value<unsigned int>(),
                                  checked_value<unsigned int>(), checked_value<unsigned int>(),
                                  checked_value<unsigned int>(), SaffronProperListBox::Normal);
}

PushButton* BufferSizeDialog::createPushButton(Frame* frame, Window* parent, const String& name,
                                               const String& caption) {
  return new SaffronProperPushButton(frame, parent, name, caption);
}

void BufferSizeDialog::open() { Dialog::openDialog(*this); }
void BufferSizeDialog::close() { Dialog::closeDialog(*this); }

// ---- Host sync ----------------------------------------------------------------------------

HostSyncDialog::HostSyncDialog(Frame* frame, Window* parent, Plugin* plugin)
    : HostSyncViewerBase(frame, parent, kCaptionedDialog, plugin, kHelpTopic) {
  createControls();
  applyDialogColors();
}

HostSyncDialog::~HostSyncDialog() = default;

void HostSyncDialog::layoutChildren() {
  HostSyncViewerBase::layoutChildren();
  // The last row placed, not the last array entry, so a null entry leaves no gap and the first
  // text present becomes the anchor.
  Text* previous = nullptr;
  for (Text* text : m_texts) {
    if (!text) continue;
    if (!previous)
      text->setBounds(13, 36, text->getWidth(), text->getHeight());
    else
      text->setBounds(previous->getRect().left, previous->getRect().bottom + 2, previous->getWidth(),
                      previous->getHeight());
    // Set after the move, so the next row is measured from this row's new position and takes over
    // its left edge, width and height.
    previous = text;
  }
}

void HostSyncDialog::applyDialogColors() {
  applyDialogFrameColors(*this);
  const unsigned text = paletteColor(*this, "TextColor");
  for (Text* t : m_texts) setOpaqueColor(t, text);
}

PushButton* HostSyncDialog::createPushButton(Frame* frame, Window* parent, const String& name,
                                             const String& caption) {
  return new SaffronProperPushButton(frame, parent, name, caption);
}

void HostSyncDialog::open() { Dialog::openDialog(*this); }
void HostSyncDialog::close() { Dialog::closeDialog(*this); }

}  // namespace Varnel
}  // namespace UI
