/*
 * Builds the tag form and carries values between its boxes and the controller. A committed edit
 * goes to a controller setter, and a controller signal writes the text back into the box; the two
 * number fields pass through parseNumber and formatNumber on the way. Turning on all tracks
 * disables and empties the title and track number, which differ from track to track. The key
 * handlers share one flag that tells a Tab pressed in the dialog from one that an inline editor
 * took, so that the user can tab from box to box while typing.
 */
#include "app/dialogs/FileTagDialog.h"

#include <functional>
#include <limits>
#include <vector>

#include "app/controllers/FileTagDialogController.h"
#include "app/dialogs/DialogWidgets.h"
#include "controller/ParamMemory.h"
#include "ui/core/Frame.h"
#include "ui/core/KeyCodes.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/product/TavroComboBox.h"
#include "ui/widgets/product/TavroPushButton.h"
#include "ui/widgets/saffron/SaffronEditBox.h"

namespace UI {
namespace Dialog {

namespace {

constexpr unsigned kTabKey = 9;
constexpr unsigned kReturnKey = 13;
// Compared with the whole modifier value in onKeyUp, so Shift together with another modifier does
// not match.
constexpr unsigned kShiftAlone = 16;

// Covers the six characters that isspace accepts in the C locale. Unlike isspace, it is also
// defined for a negative char, as a byte of non-ASCII text can be.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

// Trims both ends, drops one plus sign and then accepts digits only. " +07 " gives 7, while "+",
// "-3", "1 2" and "+ 5" are unset, since blanks are skipped only before the sign.
checked_value<unsigned int> FileTagDialog::parseNumber(const String& text) {
  unsigned begin = 0, end = text.Length();
  while (begin < end && isBlank(text[begin])) ++begin;
  while (end > begin && isBlank(text[end - 1])) --end;
  if (begin < end && text[begin] == '+') ++begin;
  if (begin == end) return checked_value<unsigned int>();
  // Wider than the result, so that a value just past the unsigned range can still be seen. The
  // test after each digit keeps the value within 32 bits before the next multiplication, so even a
  // very long text cannot overflow it: 4294967295 passes and 4294967296 is unset.
  unsigned long long value = 0;
  for (unsigned i = begin; i < end; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return checked_value<unsigned int>();
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > std::numeric_limits<unsigned int>::max()) return checked_value<unsigned int>();
  }
  return checked_value<unsigned int>(static_cast<unsigned int>(value));
}

// Writes the plain form of a number, so text that went through parseNumber comes back without
// blanks, sign or leading zeros: " +07 " returns as "7".
String FileTagDialog::formatNumber(const checked_value<unsigned int>& number) {
  return number.valid() ? String("%1").Arg(number.get()) : String("");
}

FileTagDialog::FileTagDialog(Frame* frame, Window* parent, UIControllers::FileTagDialogController* controller)
    : TavroDialog(frame, parent, String("File Tag Dialog"), String("Track Info")), controller_(controller) {
  // The widgets come first: setupTabOrder lists them, onAllTracksChanged uses two of the boxes
  // without a null check, and loadLayout runs once all of them exist.
  createButtons();
  createEditBoxes();
  createGenreComboBox();
  setupTabOrder();
  controller_->allTracksChanged.connect(this, [this](bool all) { onAllTracksChanged(all); });
  setFixedSize(kWidth, kHeight);
  setProperty<Size>("Dark Background Size", Size(568, 296));
  setLayoutName(String("Layout_FileTagDialog"));
  setDynamicLayout(LayoutFactoryMade);
  loadLayout();
}

FileTagDialog::~FileTagDialog() = default;

void FileTagDialog::createButtons() {
  acceptButton_ = createButton(getFrame(), this, String("Accept Button"), String("Export"), ButtonOptionCheck);
  cancelButton_ = createButton(getFrame(), this, String("Cancel Button"), String("Cancel"), ButtonOptionCross);
  helpButton_ = createButton(getFrame(), this, String("Help Button"), String("Help"), ButtonOptionHelp);
  acceptButton_->clicked.forwardTo(acceptRequested);
  cancelButton_->clicked.forwardTo(cancelRequested);
  helpButton_->clicked.forwardTo(helpRequested);
}

SaffronEditBox* FileTagDialog::createEditBox(const char* name, const char* label, const String& text) {
  // The caption's name is derived from the box's name, "Title Edit Box" giving "Title Label". A
  // box name without "Edit Box" in it would give both widgets the same name.
  auto* caption = new Text(getFrame(), this, String(name).Replace(String("Edit Box"), String("Label")), String(label),
                           checked_value<unsigned int>(), LayoutFactoryMade, checked_value<Point>(),
                           checked_value<unsigned int>(), checked_value<String>(), true);
  // Without a palette entry the caption keeps the colour it was made with.
  if (const checked_value<unsigned int> c = getPaletteColor(String("DialogTextColor")); c.valid())
    caption->setProperty<unsigned int>("Color", c.get());
  auto* box = new SaffronEditBox(getFrame(), this, String(name), text, SaffronEditBox::Normal, false);
  showAsField(box, this);
  return box;
}

void FileTagDialog::createEditBoxes() {
  using Controller = UIControllers::FileTagDialogController;
  Controller* c = controller_;
  // One row describes a text field in full, so a new text tag needs a row here, its box pointer
  // and a place in the tab order. The rows live only until this method returns.
  struct TextRow {
    SaffronEditBox** box;
    const char* name;
    const char* label;
    String text;
    std::function<void(const String&)> set;
    Signal<String>* changed;
  };
  const TextRow rows[] = {
      {&titleBox_, "Title Edit Box", "Title:", c->getTitle(), [c](const String& s) { c->setTitle(s); },
       &c->titleChanged},
      {&artistBox_, "Artist Edit Box", "Artist:", c->getArtist(), [c](const String& s) { c->setArtist(s); },
       &c->artistChanged},
      {&albumBox_, "Album Edit Box", "Album:", c->getAlbum(), [c](const String& s) { c->setAlbum(s); },
       &c->albumChanged},
      {&commentBox_, "Comment Edit Box", "Comment:", c->getComment(), [c](const String& s) { c->setComment(s); },
       &c->commentChanged},
  };
  for (const TextRow& row : rows) {
    SaffronEditBox* box = createEditBox(row.name, row.label, row.text);
    *row.box = box;
    // The lambda copies the setter and the box pointer because it outlives the row. Capturing the
    // row by reference would leave it dangling after this method.
    box->editCommitted.connect(this, [box, set = row.set]() { set(box->getText()); });
    row.changed->connect(this, [box](const String& text) { box->setText(text); });
  }

  struct NumberRow {
    SaffronEditBox** box;
    const char* name;
    const char* label;
    // Unset is a value of its own here, kept apart from 0: unset shows as empty text, 0 as "0".
    checked_value<unsigned int> value;
    std::function<void(const checked_value<unsigned int>&)> set;
    Signal<checked_value<unsigned int>>* changed;
  };
  const NumberRow numbers[] = {
      {&trackNumberBox_, "Track Number Edit Box", "Track Number:", c->getTrackNumber(),
       [c](const checked_value<unsigned int>& v) { c->setTrackNumber(v); }, &c->trackNumberChanged},
      {&yearBox_, "Year Edit Box", "Year:", c->getYear(), [c](const checked_value<unsigned int>& v) { c->setYear(v); },
       &c->yearChanged},
  };
  for (const NumberRow& row : numbers) {
    SaffronEditBox* box = createEditBox(row.name, row.label, formatNumber(row.value));
    *row.box = box;
    // Text that is no number reaches the controller as unset, so typing "abc" as the year clears
    // the year instead of keeping the former one.
    box->editCommitted.connect(this, [box, set = row.set]() { set(parseNumber(box->getText())); });
    row.changed->connect(this,
                         [box](const checked_value<unsigned int>& value) { box->setText(formatNumber(value)); });
  }
}

void FileTagDialog::createGenreComboBox() {
  Controller::EnumParamMemory* genre = controller_->getGenreParam();
  genreBox_ = new TavroComboBox(getFrame(), this, String("Genre Combobox"), String("Genre:"), genre);
  // The combo box is made even when the controller has no genre parameter; there is then nothing
  // to listen to. Otherwise each change of the parameter, from whatever source, passes its index
  // to setGenre.
  if (genre) genre->valueChanged.connect(this, [this](const unsigned int& index) { controller_->setGenre(index); });
}

void FileTagDialog::onAllTracksChanged(bool allTracks) {
  titleBox_->setEnabled(!allTracks);
  trackNumberBox_->setEnabled(!allTracks);
  // Going back to a single track only enables the boxes. Their text returns through titleChanged
  // and trackNumberChanged, not from here.
  if (!allTracks) return;
  titleBox_->setText(String(""));
  trackNumberBox_->setText(String(""));
}

// The Help button is left out of the order.
void FileTagDialog::setupTabOrder() {
  setTabOrder({titleBox_, artistBox_, albumBox_, commentBox_, genreBox_, trackNumberBox_, yearBox_, cancelButton_,
               acceptButton_});
}

// Gives null when there is no frame, no focus or a focused widget of another kind. It asks the
// frame, so the answer is not limited to the boxes of this dialog.
SaffronEditBox* FileTagDialog::focusedEditBox() const {
  return getFrame() ? dynamic_cast<SaffronEditBox*>(getFrame()->getFocusWindow()) : nullptr;
}

bool FileTagDialog::onKeyDown(unsigned key, unsigned, bool) {
  if (key == kTabKey) {
    // Only noted here. Returning false leaves the key unhandled, so the usual focus move still
    // takes place, and onKeyUp then knows not to move a second time.
    tabPressSeen_ = true;
    return false;
  }
  if (key != kReturnKey) return false;
  SaffronEditBox* box = focusedEditBox();
  // With the focus on a button or the genre box, Return is left to that widget.
  if (!box) return false;
  box->beginInlineEdit();
  return true;
}

bool FileTagDialog::onKeyUp(unsigned key, unsigned modifiers) {
  if (key != kTabKey) {
    // Releasing another key forgets the Tab press, so the flag holds only for a Tab release that
    // comes before any other release.
    tabPressSeen_ = false;
    return false;
  }
  // Press and release both came to the dialog, so the focus has already moved. Without this test
  // one Tab would skip a widget.
  if (tabPressSeen_) {
    tabPressSeen_ = false;
    return false;
  }
  if (!focusedEditBox()) return false;
  // The press went to the inline editor, which ended the edit: move on as
  // the frame's own Tab would, then open the box that took the focus.
  Frame* frame = getFrame();
  const bool backwards = modifiers == kShiftAlone;
  frame->emitTabSignal(backwards);
  frame->showFocusIndicator();
  backwards ? frame->focusPrevious() : frame->focusNext();
  // From Title the focus goes to Artist, which opens for typing. From Comment it goes to the genre
  // box, which is no edit box, so nothing opens.
  if (SaffronEditBox* next = focusedEditBox()) next->beginInlineEdit();
  return true;
}

}  // namespace Dialog
}  // namespace UI
