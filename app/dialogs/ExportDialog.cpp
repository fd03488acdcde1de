#include "app/dialogs/ExportDialog.h"

#include <vector>

#include "TsBase/Util/Path.h"
#include "app/controllers/ExportDialogController.h"
#include "app/dialogs/DialogWidgets.h"
#include "controller/ParamMemory.h"
#include "ui/cocoa/FilePanels.h"
#include "ui/core/Frame.h"
#include "ui/widgets/ButtonGroup.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/MultiText.h"
#include "ui/widgets/product/TavroCheckBox.h"
#include "ui/widgets/product/TavroComboBox.h"
#include "ui/widgets/product/TavroPushButton.h"
#include "ui/widgets/saffron/SaffronEditBox.h"

namespace UI {
namespace Dialog {

namespace {

using Controller_ = UIControllers::ExportDialogController;

const float kSampleRates[ExportDialog::kSampleRateCount] = {11025.0f, 22050.0f,  44100.0f,  48000.0f,
                                                             88200.0f, 96000.0f, 176400.0f, 192000.0f};
const unsigned kBitDepths[ExportDialog::kBitDepthCount] = {16, 24, 32};
constexpr unsigned kNoDitherDepthIndex = 2;

std::vector<String> texts(std::initializer_list<const char*> items) {
  std::vector<String> out;
  for (const char* item : items) out.emplace_back(item);
  return out;
}

bool holdsSeparatorOrNul(const String& text) {
  for (unsigned i = 0; i < text.Length(); ++i)
    if (text[i] == '/' || text[i] == '\0') return true;
  return false;
}

checked_value<unsigned> indexOfBitDepth(unsigned bits) {
  for (unsigned i = 0; i < ExportDialog::kBitDepthCount; ++i)
    if (kBitDepths[i] == bits) return checked_value<unsigned>(i);
  return checked_value<unsigned>();
}

}  // namespace

float ExportDialog::sampleRateOfIndex(unsigned index) { return index < kSampleRateCount ? kSampleRates[index] : 0.0f; }

unsigned ExportDialog::bitDepthOfIndex(unsigned index) { return index < kBitDepthCount ? kBitDepths[index] : 0; }

ExportDialog::ExportDialog(Frame* frame, Window* parent, UIControllers::ExportDialogController* controller)
    : TavroDialog(frame, parent, String("Export Audio"), String("Export Audio")), controller_(controller) {
  createTrackSelection();
  createFilenameRow();
  createAppendTextComboBox();
  createAppendTextRow();
  createExportFormatComboBox();
  createSavePathRow();
  createSampleRateComboBox();
  message_ = new MultiText(frame, this, String("Message"), String(""), checked_value<unsigned int>(), false,
                           JustificationLeft, LayoutFactoryMade, checked_value<unsigned int>());
  if (const checked_value<unsigned int> c = getPaletteColor(String("DialogTextColor")); c.valid())
    message_->setProperty<unsigned int>("Color", c.get());
  createDitherRow();
  updateAppendTextExample();
  createBitDepthComboBox();
  createBitRateComboBox();
  createButtons();
  updateTrackMode(controller_->getExportAllTracks());

  setProperty<Size>("Dark Background Size", Size(436, 389));
  setFixedSize(kWidth, kHeight);
  setLayoutName(String("Layout_ExportDialog"));
  setDynamicLayout(LayoutFactoryMade);
  loadLayout();
}

ExportDialog::~ExportDialog() = default;

// ---- Construction -------------------------------------------------------------------------

Text* ExportDialog::createLabel(const char* name, const char* text) {
  auto* label = new Text(getFrame(), this, String(name), String(text), checked_value<unsigned int>(), LayoutFactoryMade,
                         checked_value<Point>(), checked_value<unsigned int>(), checked_value<String>(), true);
  if (const checked_value<unsigned int> c = getPaletteColor(String("DialogTextColor")); c.valid())
    label->setProperty<unsigned int>("Color", c.get());
  return label;
}

void ExportDialog::createTrackSelection() {
  currentTrackButton_ = createButton(getFrame(), this, String("Current Track Button"), String(""), ButtonOptionNone);
  allTracksButton_ = createButton(getFrame(), this, String("All Tracks Button"), String(""), ButtonOptionNone);
  trackSelection_ = new ButtonGroup(getFrame(), this, String("Track Selection Button Group"), true);
  adopt(trackSelection_);
  trackSelection_->addButton(currentTrackButton_, checked_value<unsigned int>(0u));
  trackSelection_->addButton(allTracksButton_, checked_value<unsigned int>(1u));
  trackSelection_->selected.connect(this, [this](unsigned id) { controller_->setExportAllTracks(id == 1); });
  controller_->exportAllTracksChanged.connect(this, [this](bool all) {
    trackSelection_->select(all ? 1u : 0u);
    updateTrackMode(all);
  });
  trackSelection_->select(controller_->getExportAllTracks() ? 1u : 0u);
}

void ExportDialog::createFilenameRow() {
  filenameLabel_ = createLabel("Filename Label", "Filename:");
  filenameBox_ = new SaffronEditBox(getFrame(), this, String("Filename Edit Box"), controller_->getFilename(),
                                    SaffronEditBox::Normal, false);
  showAsField(filenameBox_, this);
  filenameBox_->editCommitted.connect(this, [this]() { onFilenameCommitted(); });
  controller_->filenameChanged.connect(this, [this](const String& name) { filenameBox_->setText(name); });
}

void ExportDialog::createAppendTextComboBox() {
  appendPositionBox_ = createComboBox(getFrame(), this, String("Append Text Combobox"), String(""));
  appendPositionBox_->setParam(createOwnedEnumParam(this, 0, texts({"After File Names", "Before File Names"})));
  appendPositionBox_->setEditable(false);
  appendPositionBox_->setSelection(checked_value<unsigned int>(controller_->getAppendTextBeforeName() ? 1u : 0u));
  appendPositionBox_->userSelectedIndex.connect(this,
                                                [this](unsigned i) { controller_->setAppendTextBeforeName(i == 1); });
  controller_->appendTextPositionChanged.connect(this, [this](bool before) {
    appendPositionBox_->setSelection(checked_value<unsigned int>(before ? 1u : 0u));
    updateAppendTextExample();
  });
}

void ExportDialog::createAppendTextRow() {
  appendTextLabel_ = createLabel("Append Text Label", "Append Text:");
  appendTextBox_ = new SaffronEditBox(getFrame(), this, String("Append Text Edit Box"), controller_->getAppendText(),
                                      SaffronEditBox::Normal, false);
  showAsField(appendTextBox_, this);
  appendTextBox_->editCommitted.connect(this, [this]() { onAppendTextCommitted(); });
  controller_->appendTextChanged.connect(this, [this](const String& text) {
    appendTextBox_->setText(text);
    updateAppendTextExample();
  });
  appendTextExample_ = createLabel("Append Text Example", "");
  appendTextExample_->setFont(checked_value<unsigned int>(2u));
  // The example keeps the room the layout gives it: sized to its text, it
  // would shrink to a short example (again at every scale change) and cut
  // the next, longer one to that width.
  appendTextExample_->setAutoSize(false);
  appendTextExample_->setFixedWidth(326);
}

void ExportDialog::createExportFormatComboBox() {
  formatBox_ = createComboBox(getFrame(), this, String("Export Format ComboBox"), String(""));
  formatBox_->setParam(createOwnedEnumParam(this, 0, texts({"WAV", "AIFF", "MP3", "AAC"})));
  formatBox_->userSelectedIndex.connect(this, [this](unsigned i) { controller_->setFormat(i); });
  controller_->formatChanged.connect(this, [this](unsigned format) { onFormatChanged(format); });
}

void ExportDialog::createSavePathRow() {
  createLabel("Save Path Label", "Save Path:");
  setSavePathButton_ = createButton(getFrame(), this, String("Set Save Path Button"), String("Set path..."),
                                    ButtonOptionNone);
  setSavePathButton_->clicked.connect(this, [this]() { onSetPathClicked(); });
  savePathText_ = createLabel("Save Path Text", "");
  savePathText_->setText(controller_->getSavePathText());
  savePathText_->setFixedWidth(300);
  controller_->savePathChanged.connect(this, [this](const Util::FolderPath& folder) {
    setTruncatedText(savePathText_, folder.GetPathString(), EllipsisMode::Start);
  });
}

void ExportDialog::createSampleRateComboBox() {
  sampleRateBox_ = createComboBox(getFrame(), this, String("Sample Rate Combobox"), String("Sample Rate:"));
  sampleRateBox_->setParam(createOwnedEnumParam(
      this, 0, texts({"11025", "22050", "44100", "48000", "88200", "96000", "176400", "192000"})));
  sampleRateBox_->setEditable(false);
  sampleRateBox_->valueRange = value_range<float>(1000.0f, 1000000.0f);
  sampleRateBox_->decimals = 0;
  sampleRateBox_->userSelectedIndex.connect(this, [this](unsigned) { onSampleRateChanged(); });
  controller_->sampleRateChanged.connect(this, [this](float) { updateSampleRateComboBox(); });
  updateSampleRateComboBox();
}

void ExportDialog::createDitherRow() {
  ditherBox_ = new TavroCheckBox(getFrame(), this, String("Enable Dither Checkbox"), String("Enable Dither"),
                                 static_cast<Controller::BoolParam*>(nullptr), SaffronProperCheckBox::Traits(),
                                 TavroCheckBox::TavroCheckBoxColorDefault);
  ditherBox_->setChecked(controller_->getDitherEnabled());
  ditherBox_->userToggled.connect(this, [this]() { controller_->toggleDither(); });
  controller_->ditherEnabledChanged.connect(this, [this](bool on) { onDitherEnabledChanged(on); });

  trackNumbersBox_ = new TavroCheckBox(getFrame(), this, String("Write Track Numbers Checkbox"),
                                       String("Write Track Numbers"), static_cast<Controller::BoolParam*>(nullptr),
                                       SaffronProperCheckBox::Traits(), TavroCheckBox::TavroCheckBoxColorDefault);
  if (const checked_value<unsigned int> c = getPaletteColor(String("DialogTextColor")); c.valid())
    trackNumbersBox_->setProperty<unsigned int>("Color", c.get());
  trackNumbersBox_->setChecked(controller_->getWriteTrackNumbers());
  trackNumbersBox_->userToggled.connect(this, [this]() {
    controller_->setWriteTrackNumbers(trackNumbersBox_->isChecked());
    updateAppendTextExample();
  });
}

void ExportDialog::createBitDepthComboBox() {
  bitDepthBox_ = createComboBox(getFrame(), this, String("Bit Depth Combobox"), String("Bit Depth:"));
  bitDepthBox_->setParam(createOwnedEnumParam(this, 0, texts({"16 bit", "24 bit", "32 bit"})));
  bitDepthBox_->userSelectedIndex.connect(this, [this](unsigned i) { controller_->setBitDepth(bitDepthOfIndex(i)); });
  controller_->setBitDepth(selectedBitDepth());
  bitDepthBox_->setEnabled(Controller_::isLosslessFormat(controller_->getFormat()));
  controller_->bitDepthChanged.connect(this, [this](float bits) { onBitDepthChanged(bits); });
  const checked_value<unsigned> index = indexOfBitDepth(controller_->getBitDepth());
  if (index.valid()) bitDepthBox_->setSelection(index);
  updateDitherNote();
  ditherBox_->setEnabled(controller_->getBitDepth() != 32);
}

void ExportDialog::createBitRateComboBox() {
  bitRateBox_ = new TavroComboBox(getFrame(), this, String("Bit Rate Combobox"), String("Bit Rate (Constant):"),
                                  controller_->getBitRateParam());
  bitRateBox_->setEnabled(Controller_::isLossyFormat(controller_->getFormat()));
}

void ExportDialog::createButtons() {
  saveButton_ = createButton(getFrame(), this, String("Save Button"), String("Export"), ButtonOptionCheck);
  cancelButton_ = createButton(getFrame(), this, String("Cancel Button"), String("Cancel"), ButtonOptionCross);
  helpButton_ = createButton(getFrame(), this, String("Help Button"), String("Help"), ButtonOptionHelp);
  ditherHelpButton_ = createButton(getFrame(), this, String("Dither Help Button"), String(""), ButtonOptionNone);
  saveButton_->clicked.forwardTo(acceptRequested);
  cancelButton_->clicked.forwardTo(cancelRequested);
  helpButton_->clicked.forwardTo(helpRequested);
  ditherHelpButton_->clicked.forwardTo(ditherHelpRequested);
}

// ---- User changes ---------------------------------------------------------------------------

void ExportDialog::onFilenameCommitted() { controller_->setFilename(filenameBox_->getText()); }

void ExportDialog::onAppendTextCommitted() {
  const String text = appendTextBox_->getText();
  // The text becomes part of every file name: a folder separator or a NUL
  // would put the files elsewhere or cut their names, so the stored text
  // comes back instead.
  if (holdsSeparatorOrNul(text)) {
    controller_->setAppendText(controller_->getAppendText());
    return;
  }
  controller_->setAppendText(text);
}

void ExportDialog::onSetPathClicked() {
  const Util::FolderPath start(controller_->getSavePathText());
  void* parentView = getFrame() ? static_cast<void*>(getFrame()->getNativeView()) : nullptr;
  const Util::FolderPath chosen = Native::chooseFolder(start, String("Export Save Path"), parentView);
  if (!chosen.IsEmpty()) controller_->setSavePath(chosen);
}

void ExportDialog::onSampleRateChanged() {
  const checked_value<float> value = sampleRateBox_->getSelectedValue();
  if (value.valid()) {
    controller_->setSampleRate(value.get());
    return;
  }
  const checked_value<unsigned int> selection = sampleRateBox_->getSelection();
  if (selection.valid()) controller_->setSampleRate(sampleRateOfIndex(selection.get()));
}

// ---- Controller changes --------------------------------------------------------------------

void ExportDialog::onDitherEnabledChanged(bool enabled) {
  ditherBox_->setChecked(enabled);
  updateDitherNote();
}

void ExportDialog::onBitDepthChanged(float bits) {
  const unsigned whole = static_cast<unsigned>(bits);
  const checked_value<unsigned> index = indexOfBitDepth(whole);
  if (index.valid()) bitDepthBox_->setSelection(index);
  updateDitherNote();
  ditherBox_->setEnabled(whole != 32);
}

void ExportDialog::onFormatChanged(unsigned format) {
  formatBox_->setSelection(checked_value<unsigned int>(format));
  enableFormatDependents(format);
}

void ExportDialog::enableFormatDependents(unsigned format) {
  if (!bitDepthBox_ || !sampleRateBox_ || !bitRateBox_) return;
  const bool lossless = Controller_::isLosslessFormat(format);
  bitDepthBox_->setEnabled(lossless);
  sampleRateBox_->setEnabled(lossless);
  bitRateBox_->setEnabled(Controller_::isLossyFormat(format));
}

void ExportDialog::updateTrackMode(bool allTracks) {
  for (Window* w : std::vector<Window*>{filenameBox_, filenameLabel_}) allTracks ? w->hide() : w->show();
  for (Window* w : std::vector<Window*>{appendTextBox_, appendTextLabel_, appendPositionBox_, appendTextExample_,
                                        trackNumbersBox_})
    allTracks ? w->show() : w->hide();
  setupTabOrder();
}

void ExportDialog::updateAppendTextExample() {
  const String prefix = controller_->getWriteTrackNumbers() ? String("01 ") : String("");
  const String name = controller_->getCurrentTrackName();
  const String append = controller_->getAppendText();
  const String example = controller_->getAppendTextBeforeName() ? prefix + append + name : prefix + name + append;
  setTruncatedText(appendTextExample_, String("Example: %1.wav").Arg(example), EllipsisMode::Middle);
}

void ExportDialog::updateDitherNote() {
  if (!bitDepthBox_ || !message_) return;
  String note;
  if (!controller_->getDitherEnabled())
    note = String("Dither is currently disabled and will not be applied during export.");
  else if (bitDepthBox_->getSelection().valid() && bitDepthBox_->getSelection().get() == kNoDitherDepthIndex)
    note = String("Dither is disabled when set to %1.").Arg(bitDepthBox_->getSelectedText());
  else
    note = String("Dither bit depth will be automatically set to %1 during export.").Arg(bitDepthBox_->getSelectedText());
  message_->setText(note);
}

void ExportDialog::updateSampleRateComboBox() {
  sampleRateBox_->setSelection(checked_value<unsigned int>());
  const float rate = controller_->getSampleRate();
  for (unsigned i = 0; i < kSampleRateCount; ++i) {
    if (rate == kSampleRates[i]) {
      sampleRateBox_->setSelection(checked_value<unsigned int>(i));
      return;
    }
  }
  sampleRateBox_->setFreeText(String("%1").Arg(rate, 0));
}

unsigned ExportDialog::selectedBitDepth() const {
  const checked_value<unsigned int> selection = bitDepthBox_->getSelection();
  return bitDepthOfIndex(selection.valid() ? selection.get() : 0);
}

// ---- Dialog answers -----------------------------------------------------------------------

void ExportDialog::setupTabOrder() {
  const std::vector<Window*> order = {currentTrackButton_, allTracksButton_,  trackNumbersBox_,  filenameBox_,
                                      appendTextBox_,      appendPositionBox_, formatBox_,        bitRateBox_,
                                      setSavePathButton_,  sampleRateBox_,     bitDepthBox_,      ditherBox_,
                                      cancelButton_,       saveButton_};
  std::vector<Window*> shown;
  for (Window* w : order)
    if (w && w->isVisible()) shown.push_back(w);
  setTabOrder(shown);
}

void ExportDialog::aboutToShow() {
  updateTrackMode(controller_->getExportAllTracks());
  controller_->setWriteTrackNumbers(trackNumbersBox_->isChecked());
  updateAppendTextExample();
  if (controller_->getFilename().IsEmpty()) controller_->setFilename(controller_->getCurrentTrackName());
  controller_->offerUnusedFilename();
  updateDitherNote();
  controller_->setDitherEnabled(controller_->isDitherModuleActive());
  controller_->setBitDepth(selectedBitDepth());
  invalidate();
}

}  // namespace Dialog
}  // namespace UI
