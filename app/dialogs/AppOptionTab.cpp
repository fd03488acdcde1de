/*
 * Builds an options page from two check boxes that hold their values in different ways. The
 * overlay box has no parameter, so its state is carried by hand: read from the preferences at
 * construction, written back and sent out as a command on a user's toggle, and held in
 * savedOverlay between a snapshot's save and restore. The play-head box is handed a parameter that
 * is looked up once, during construction.
 */
#include "app/dialogs/AppOptionTab.h"

#include <boost/any.hpp>

#include "TsBase/Util/ConfigFile.h"
#include "app/dialogs/EnableSegmentationCommand.h"
#include "controller/Param.h"
#include "ui/core/Canvas.h"
#include "ui/widgets/product/TavroCheckBox.h"

namespace UI {
namespace Dialog {
namespace OptionTab {

unsigned AppTab::unboundPlayhead = 0;

namespace {

TavroCheckBox* makeBox(Frame* frame, Window* parent, const char* name, const char* label,
                       Controller::BoolParam* param) {
  auto* box = new TavroCheckBox(frame, parent, String(name), String(label), param, SaffronProperCheckBox::Traits(),
                                TavroCheckBox::TavroCheckBoxColorDefault);
  box->setDynamicLayout(Window::LayoutCodeMade);
  return box;
}

// The BoolParam registered under key, or null when the key is missing or
// holds another type.
Controller::BoolParam* registeredBoolParam(Canvas* canvas, const char* key) {
  if (!canvas) return nullptr;
  const boost::any value = canvas->valueForKey(String(key));
  // The pointer form of any_cast returns null for an empty value or another type instead of
  // throwing. The type must match exactly: a stored pointer to a class derived from BoolParam
  // gives null as well.
  Controller::BoolParam* const* param = boost::any_cast<Controller::BoolParam*>(&value);
  return param ? *param : nullptr;
}

}  // namespace

AppTab::AppTab(Frame* frame, Window* dialog, Util::ConfigFile* preferences)
    : Base(frame, dialog, String("App"), 0, 0, 0, 2, 0, 0), preferences(preferences) {
  TavroCheckBox* overlay =
      makeBox(frame, this, "Enabled Segmentation CheckBox", "Enable Waveform Segmentation Overlay", nullptr);
  checkBoxes[kOverlayBox] = overlay;
  overlay->setChecked(preferences ? preferences->GetBool(String(kOverlayKey), true) : true);
  // Taken here so that a restore without an earlier save returns the box to its opening state.
  savedOverlay = overlay->isChecked();
  overlay->userToggled.connect(this, [this]() { onSegmentationToggled(); });

  playheadParam = registeredBoolParam(getCanvas(), kPlayheadKey);
  // Shared by all tabs and never lowered; a tab without a canvas counts too.
  if (!playheadParam) ++unboundPlayhead;
  checkBoxes[kPlayheadBox] =
      makeBox(frame, this, "Playhead Follows CheckBox", "Playhead follows playback", playheadParam);

  setDynamicLayout(LayoutFactoryMade);
  setLayoutName(String(kLayoutName));
  loadLayout();
}

AppTab::~AppTab() = default;

TavroCheckBox* AppTab::overlayBox() const { return static_cast<TavroCheckBox*>(checkBoxes[kOverlayBox]); }
TavroCheckBox* AppTab::playheadBox() const { return static_cast<TavroCheckBox*>(checkBoxes[kPlayheadBox]); }

void AppTab::appendFocusChain(std::vector<Window*>&) {}

ParamList AppTab::getParams() {
  if (!playheadParam) return {};
  return {ParamRef(playheadParam)};
}

// The stream stays untouched: the state lives in this object, so it can be restored only on the
// same tab.
void AppTab::onSnapshotSaved(Util::ByteStream&) { savedOverlay = overlayBox()->isChecked(); }

void AppTab::onSnapshotRestored(Util::ByteStream&) { overlayBox()->setChecked(savedOverlay); }

void AppTab::onResetToDefaults() {
  overlayBox()->setChecked(true);
  if (preferences) preferences->SetBool(String(kOverlayKey), true);
}

void AppTab::onSegmentationToggled() {
  // Read once, so that the preference and the command carry the same value. The preference is
  // written first and is therefore already up to date when the command runs.
  const bool state = overlayBox()->isChecked();
  if (preferences) preferences->SetBool(String(kOverlayKey), state);
  if (Canvas* canvas = getCanvas()) canvas->executeCommand(Command::EnableSegmentationCommand(this, state));
}

}  // namespace OptionTab
}  // namespace Dialog
}  // namespace UI
