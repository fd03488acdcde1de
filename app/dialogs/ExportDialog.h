/*
 * Declares a dialog that gathers all export settings around one controller, which it reaches
 * through a plain pointer. The widget pointers start as null and the getters return them as they
 * stand, so a getter gives null until its widget has been made. The two static functions turn an
 * item index into a rate or a depth and need no dialog to do so. No field holds a chosen value, so
 * current settings have to be read from the widgets or the controller.
 */
#pragma once

// The export dialog: which tracks, the file name or the text added to each
// track's name, folder, format, rate, depth, bit rate and dither. It keeps
// no setting: every widget hands a user change to the controller at once,
// and every controller signal sets the widgets from code.

#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "ui/panels/progress/TavroDialog.h"

namespace UIControllers {
class ExportDialogController;
}

namespace UI {

class ButtonGroup;
class MultiText;
class SaffronEditBox;
class TavroCheckBox;
class TavroComboBox;
class TavroPushButton;
class Text;

namespace Dialog {

class ExportDialog : public TavroDialog {
 public:
  static constexpr int kWidth = 446;
  static constexpr int kHeight = 444;
  // With 8 rates the valid indices are 0 to 7, and index 8 already gives 0 Hz. The count, the
  // table behind sampleRateOfIndex and the items of the box have to change together.
  static constexpr unsigned kSampleRateCount = 8;
  static constexpr unsigned kBitDepthCount = 3;

  // The controller is not owned and must outlive the dialog.
  ExportDialog(Frame* frame, Window* parent, UIControllers::ExportDialogController* controller);
  ~ExportDialog() override;

  // The rates of the sample rate items, in Hz, and the depths of the bit
  // depth items; 0 past the last item.
  static float sampleRateOfIndex(unsigned index);
  // The result 0 marks an index of kBitDepthCount or more, so a caller tests for it before using
  // the answer as a depth: 0 to 2 are items, 3 is not.
  static unsigned bitDepthOfIndex(unsigned index);

  // Declared here because the base dialog's accept, cancel and help signals do not cover it. It
  // carries no argument.
  Signal<> ditherHelpRequested;

  // ---- Dialog answers ---------------------------------------------------------------
  void aboutToShow() override;
  void setupTabOrder() override;

  // The getters are const but return pointers to non-const objects, so a caller can change a
  // widget through a const dialog.
  UIControllers::ExportDialogController* getController() const { return controller_; }
  SaffronEditBox* getFilenameBox() const { return filenameBox_; }
  SaffronEditBox* getAppendTextBox() const { return appendTextBox_; }
  TavroComboBox* getSampleRateBox() const { return sampleRateBox_; }
  TavroComboBox* getAppendTextPositionBox() const { return appendPositionBox_; }
  TavroComboBox* getBitDepthBox() const { return bitDepthBox_; }
  TavroComboBox* getFormatBox() const { return formatBox_; }
  TavroComboBox* getBitRateBox() const { return bitRateBox_; }
  TavroPushButton* getCurrentTrackButton() const { return currentTrackButton_; }
  TavroPushButton* getAllTracksButton() const { return allTracksButton_; }
  TavroPushButton* getSetSavePathButton() const { return setSavePathButton_; }
  TavroPushButton* getSaveButton() const { return saveButton_; }
  TavroPushButton* getCancelButton() const { return cancelButton_; }
  TavroPushButton* getHelpButton() const { return helpButton_; }
  TavroPushButton* getDitherHelpButton() const { return ditherHelpButton_; }
  TavroCheckBox* getDitherBox() const { return ditherBox_; }
  TavroCheckBox* getTrackNumbersBox() const { return trackNumbersBox_; }
  Text* getFilenameLabel() const { return filenameLabel_; }
  Text* getAppendTextLabel() const { return appendTextLabel_; }
  Text* getAppendTextExample() const { return appendTextExample_; }
  Text* getSavePathText() const { return savePathText_; }
  MultiText* getMessage() const { return message_; }
  ButtonGroup* getTrackSelection() const { return trackSelection_; }

 private:
  Text* createLabel(const char* name, const char* text);
  void createTrackSelection();
  void createFilenameRow();
  void createAppendTextComboBox();
  void createAppendTextRow();
  void createExportFormatComboBox();
  void createSavePathRow();
  void createSampleRateComboBox();
  void createDitherRow();
  void createBitDepthComboBox();
  void createBitRateComboBox();
  void createButtons();

  void onFilenameCommitted();
  void onAppendTextCommitted();
  void onSetPathClicked();
  void onSampleRateChanged();
  void onDitherEnabledChanged(bool enabled);
  // The depth arrives as a float here, while selectedBitDepth and bitDepthOfIndex use unsigned.
  // Small whole numbers convert exactly in both directions.
  void onBitDepthChanged(float bits);
  void onFormatChanged(unsigned format);
  void updateTrackMode(bool allTracks);
  void updateAppendTextExample();
  void updateDitherNote();
  void updateSampleRateComboBox();
  // Takes the same plain unsigned as onFormatChanged; the type does not keep a format apart from
  // an item index or a bit depth.
  void enableFormatDependents(unsigned format);
  unsigned selectedBitDepth() const;

  // Has no default value, unlike the widget pointers below, so the constructor must set it.
  UIControllers::ExportDialogController* controller_;
  // Code that runs while the dialog is still being built can meet a null in these pointers, so the
  // order of the create calls matters to whatever uses them.
  SaffronEditBox* filenameBox_ = nullptr;
  SaffronEditBox* appendTextBox_ = nullptr;
  TavroComboBox* sampleRateBox_ = nullptr;
  TavroComboBox* appendPositionBox_ = nullptr;
  TavroComboBox* bitDepthBox_ = nullptr;
  TavroComboBox* formatBox_ = nullptr;
  TavroComboBox* bitRateBox_ = nullptr;
  TavroPushButton* currentTrackButton_ = nullptr;
  TavroPushButton* allTracksButton_ = nullptr;
  TavroPushButton* setSavePathButton_ = nullptr;
  TavroPushButton* saveButton_ = nullptr;
  TavroPushButton* cancelButton_ = nullptr;
  TavroPushButton* helpButton_ = nullptr;
  TavroPushButton* ditherHelpButton_ = nullptr;
  TavroCheckBox* ditherBox_ = nullptr;
  TavroCheckBox* trackNumbersBox_ = nullptr;
  Text* filenameLabel_ = nullptr;
  Text* appendTextLabel_ = nullptr;
  Text* appendTextExample_ = nullptr;
  Text* savePathText_ = nullptr;
  MultiText* message_ = nullptr;
  ButtonGroup* trackSelection_ = nullptr;
};

}  // namespace Dialog
}  // namespace UI
