#pragma once

// The application's page of the options dialog: whether the waveform's
// segmentation overlay shows, and whether the play head follows playback.
//
// The overlay box writes "SegmentationOverlay" and raises "Enable
// Segmentation Overlay" at each click; Cancel only puts the box back, Reset
// checks it and stores true. The play-head box is bound to the
// Controller::BoolParam the canvas holds under "PlayheadFollowsPlayback";
// without one (or with an object of another type there) the box keeps a value
// of its own and the page lists no parameter.
#include <vector>

#include "ui/panels/dialogs/OptionTabBase.h"

namespace Util {
class ConfigFile;
}

namespace UI {

class TavroCheckBox;

namespace Dialog {
namespace OptionTab {

class AppTab : public Base {
 public:
  static constexpr const char* kOverlayKey = "SegmentationOverlay";
  static constexpr const char* kPlayheadKey = "PlayheadFollowsPlayback";
  static constexpr const char* kLayoutName = "Layout_AppOptionTab";
  // Check-box slots.
  enum : unsigned { kOverlayBox = 0, kPlayheadBox = 1 };

  AppTab(Frame* frame, Window* dialog, Util::ConfigFile* preferences);
  ~AppTab() override;

  // ---- Tab operations ----------------------------------------------------------------
  // Adds nothing to the dialog's Tab order.
  void appendFocusChain(std::vector<Window*>& chain) override;
  // The play-head parameter; none when the box is unbound.
  ParamList getParams() override;
  // Remembers the overlay box's state.
  void onSnapshotSaved(Util::ByteStream& stream) override;
  // Puts the overlay box back; neither the preference nor the overlay follows.
  void onSnapshotRestored(Util::ByteStream& stream) override;
  // Checks the overlay box and stores true; no command is raised.
  void onResetToDefaults() override;

  // The user clicked the overlay box.
  void onSegmentationToggled();

  TavroCheckBox* overlayBox() const;
  TavroCheckBox* playheadBox() const;
  Controller::BoolParam* getPlayheadParam() const { return playheadParam; }

  // How many tabs were made without a Controller::BoolParam under
  // "PlayheadFollowsPlayback" (their play-head box unbound).
  static unsigned getUnboundPlayheadCount() { return unboundPlayhead; }

 private:
  Util::ConfigFile* preferences;
  Controller::BoolParam* playheadParam = nullptr;
  bool savedOverlay = true;
  static unsigned unboundPlayhead;
};

}  // namespace OptionTab
}  // namespace Dialog
}  // namespace UI
