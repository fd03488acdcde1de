#pragma once

// The file tag dialog of a lossy export: title, artist, album, comment,
// genre, track number and year, each bound both ways to the controller,
// and Export, Cancel and Help.

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"
#include "ui/panels/progress/TavroDialog.h"

namespace UIControllers {
class FileTagDialogController;
}

namespace UI {

class SaffronEditBox;
class TavroComboBox;
class TavroPushButton;

namespace Dialog {

class FileTagDialog : public TavroDialog {
 public:
  static constexpr int kWidth = 578;
  static constexpr int kHeight = 351;

  // The controller is not owned and must outlive the dialog.
  FileTagDialog(Frame* frame, Window* parent, UIControllers::FileTagDialogController* controller);
  ~FileTagDialog() override;

  // A box's text as a tag number: decimal digits with white space around and
  // one leading '+' allowed; anything else, the empty text too, is unset.
  static checked_value<unsigned int> parseNumber(const String& text);
  // The number in decimal, or the empty text when unset.
  static String formatNumber(const checked_value<unsigned int>& number);

  // Return opens the focused edit box; elsewhere it goes to the focused
  // widget. A Tab that ended an inline edit moves on and opens the next box.
  bool onKeyDown(unsigned key, unsigned modifiers, bool isRepeat) override;
  bool onKeyUp(unsigned key, unsigned modifiers) override;
  void setupTabOrder() override;

  UIControllers::FileTagDialogController* getController() const { return controller_; }
  TavroPushButton* getAcceptButton() const { return acceptButton_; }
  TavroPushButton* getCancelButton() const { return cancelButton_; }
  TavroPushButton* getHelpButton() const { return helpButton_; }
  TavroComboBox* getGenreBox() const { return genreBox_; }
  SaffronEditBox* getTitleBox() const { return titleBox_; }
  SaffronEditBox* getArtistBox() const { return artistBox_; }
  SaffronEditBox* getAlbumBox() const { return albumBox_; }
  SaffronEditBox* getCommentBox() const { return commentBox_; }
  SaffronEditBox* getTrackNumberBox() const { return trackNumberBox_; }
  SaffronEditBox* getYearBox() const { return yearBox_; }

 private:
  void createButtons();
  void createEditBoxes();
  void createGenreComboBox();
  SaffronEditBox* createEditBox(const char* name, const char* label, const String& text);
  void onAllTracksChanged(bool allTracks);
  SaffronEditBox* focusedEditBox() const;

  UIControllers::FileTagDialogController* controller_;
  TavroPushButton* acceptButton_ = nullptr;
  TavroPushButton* cancelButton_ = nullptr;
  TavroPushButton* helpButton_ = nullptr;
  TavroComboBox* genreBox_ = nullptr;
  SaffronEditBox* titleBox_ = nullptr;
  SaffronEditBox* artistBox_ = nullptr;
  SaffronEditBox* albumBox_ = nullptr;
  SaffronEditBox* commentBox_ = nullptr;
  SaffronEditBox* trackNumberBox_ = nullptr;
  SaffronEditBox* yearBox_ = nullptr;
  bool tabPressSeen_ = false;
};

}  // namespace Dialog
}  // namespace UI
