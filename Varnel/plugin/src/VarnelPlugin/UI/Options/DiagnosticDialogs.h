#pragma once

// The metering plug-in's two diagnostic dialogs, opened from the General
// options tab: the buffer-size viewer (help topic 8) and the host-sync
// viewer (help topic 9), in the metering look. The frameworks' bases hold
// their logic; these give the widgets, colours and the value rows' spacing.
#include "ui/panels/dialogs/BufferSizeDialog.h"
#include "ui/panels/dialogs/HostSyncViewer.h"

namespace UI {
namespace Varnel {

class BufferSizeDialog : public Dialog::BufferSizeBase {
 public:
  static constexpr unsigned int kHelpTopic = 8;

  BufferSizeDialog(Frame* frame, Window* parent, Plugin* plugin);
  ~BufferSizeDialog() override;

  // Once, after the layout: the frame in the dialog colours and the list's
  // label in "TextColor". A later palette change recolours only the frame.
  void applyDialogColors();
  ListBox* createListBox(Frame* frame, Window* parent, const String& name) override;
  PushButton* createPushButton(Frame* frame, Window* parent, const String& name, const String& caption) override;
  // Shown and hidden at once, without the dialog's entrance.
  void open();
  void close();
};

class HostSyncDialog : public Dialog::HostSyncViewerBase {
 public:
  static constexpr unsigned int kHelpTopic = 9;

  HostSyncDialog(Frame* frame, Window* parent, Plugin* plugin);
  ~HostSyncDialog() override;

  // The base's layout, then the value texts stacked from (13, 36), each the
  // size of the first with one empty pixel row between them.
  void layoutChildren() override;
  // Once, after the layout: the frame in the dialog colours and the value
  // texts in "TextColor".
  void applyDialogColors();
  PushButton* createPushButton(Frame* frame, Window* parent, const String& name, const String& caption) override;
  void open();
  void close();
};

// The frame of a dialog in "DialogForegroundColor" and its interior in
// "DialogBackgroundColor" at that colour's alpha, every colour opaque; a
// colour the palette lacks is black (and an interior of alpha 0).
void applyDialogFrameColors(Dialog::Base& dialog);

}  // namespace Varnel
}  // namespace UI
