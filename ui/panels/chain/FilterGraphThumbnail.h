#pragma once

// The lane's tile of one chain module (and of the "Add Module" tile): the
// module's picture for its selected and bypassed or solo-muted state, remove,
// solo, bypass and preset buttons, and a narrow gain meter. A hosted plug-in
// shows a generic picture and its name.
#include <memory>
#include <vector>

#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "ui/panels/chain/FilterGraphBox.h"

namespace Controller {
class BoolParam;
}

namespace UI {

class DIBits;
class TavroOnOffButton;
class TavroPushButton;
namespace Meter {
class LevelDifferenceView;
}

class FilterGraphThumbnail : public FilterGraphBox {
 public:
  // The parameters may be null and must outlive the thumbnail.
  FilterGraphThumbnail(Frame* frame, Window* parent, String name, String elementName, Controller::BoolParam* bypass,
                       Controller::BoolParam* solo, Controller::BoolParam* presetBrowser, unsigned int index,
                       bool hostedPlugin);
  ~FilterGraphThumbnail() override;

  // ---- Window and box operations --------------------------------------------
  void draw(DrawContext& dc) override;
  void layoutChildren() override;
  void setSelected(bool selected) override;

  // Set the bound parameter as one gesture, without undo step or command.
  void setSoloButtonOn(bool on);
  void setPresetButtonOn(bool on);
  // Points the four picture properties at the element's pictures.
  void applyModuleImages();
  // For a tile without a module picture (the lane's "Add Module"): a plus
  // and the tile's name drawn on the blank picture, so that it says what a
  // click does.
  void showAddCaption();

  // The picture the current state draws (may be null).
  const std::shared_ptr<DIBits>& currentImage() const;

  // The command a solo click invokes, with the thumbnail
  // (FilterGraphThumbnail*) as its data.
  static const char* const kSoloClickedCommand;

  // ---- State -----------------------------------------------------------------
  Signal<unsigned int> removeRequested;
  std::shared_ptr<DIBits> activeImage;
  std::shared_ptr<DIBits> inactiveImage;
  std::shared_ptr<DIBits> bypassedActiveImage;
  std::shared_ptr<DIBits> bypassedImage;
  unsigned int index = 0;
  String elementName;
  TavroPushButton* removeButton = nullptr;
  TavroOnOffButton* soloButton = nullptr;
  TavroOnOffButton* bypassButton = nullptr;
  TavroOnOffButton* presetButton = nullptr;
  Meter::LevelDifferenceView* levelMeter = nullptr;
  bool soloMuted = false;
  bool bypassed = false;
  bool hostedPlugin = false;
  bool addCaption = false;
  // A hosted plug-in's whole name, which its label shows cut to the tile.
  String fullName;

 private:
  void addProperties();
  void onSoloClicked();
  void onBypassClicked();
  void updateLabelColor();
  void onShowChildElementsChanged();
  void onSoloMuteControllerChanged();
  void onMeterStreamChanged(bool input);

  ScopedConnection bypassConnection;
  std::vector<ScopedConnection> soloMuteConnections;
};

}  // namespace UI
