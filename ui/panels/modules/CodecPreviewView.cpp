/*
 * Sets up the codec preview page in two stages. The constructor resolves the DSP set and adds an
 * inactive overlay bound to the codec element's bypass; OnLayoutLoaded then looks up the layout's
 * children by window name and connects the artifacts parameter to the dirty-flag command. A child
 * that is not found is skipped without a log entry, so names here must match the layout.
 */
#include "ui/panels/modules/CodecPreviewView.h"

#include <exception>

#include "app-frame/CommandManager.h"
#include "controller/Param.h"
#include "dsp/chain/AutoDSPSet.h"
#include "ui/core/Canvas.h"
#include "ui/core/ParamView.h"
#include "ui/panels/equalizer/PanelBinding.h"
#include "ui/panels/modules/base/PanelInactiveOverlay.h"

namespace UI {
namespace View {

namespace {

const char* const kElement = "Codec Preview";
const char* const kDirtyCommand = "Session.Update Global Dirty Flag";

}  // namespace

CodecPreviewView::CodecPreviewView(Frame* frame, Window* parent, const String& name, DSP::DSPSetBase* dspSet)
    : BaseView(frame, parent, name) {
  setResetButtonVisible(false);
  // Gives null both for a null argument and for a set of another type; the view then lives on
  // without an overlay.
  set = dynamic_cast<DSP::AutoDSPSet*>(dspSet);
  if (!set) {
    Panel::logBindingFailure(String("The view \"%1\" has no DSP set").Arg(name));
    return;
  }
  if (DSP::Element* codec = set->GetElementPointer(String(kElement)))
    new PanelInactiveOverlay(frame, this, String("%1 Inactive Overlay").Arg(name), set,
                             codec->GetBoolController(String("Bypass")));
}

CodecPreviewView::~CodecPreviewView() = default;

void CodecPreviewView::OnLayoutLoaded() {
  // The set is tested first because the constructor may have left it null.
  if (set && set->GetChannelConfig() == DSP::kChannelConfigMono)
    if (Window* separator = findChild(String("Separator 7"))) separator->hide();
  auto* button = dynamic_cast<ParamView<bool>*>(findChild(String("SoloArtifactsButton")));
  if (!button || button->hasDefaultController()) return;
  Controller::Param<bool>* param = button->getParamBase();
  if (!param) return;
  // What the command throws ends here, logged.
  artifactsConnection = param->valueChanged.connect(this, [this](const bool&) {
    try {
      // Looked up afresh at each change, so a view that has no canvas at that moment just skips
      // the command.
      Canvas* canvas = getCanvas();
      if (Command::CommandManager* commands = canvas ? canvas->getCommandManager() : nullptr)
        commands->invokeCommand(String(kDirtyCommand), nullptr);
    } catch (const std::exception& e) {
      Panel::logBindingFailure(String("Codec preview view, dirty flag: %1").Arg(String(e.what())));
    } catch (...) {
      Panel::logBindingFailure(String("Codec preview view, dirty flag: failed"));
    }
  });
}

void CodecPreviewView::appendFocusChain(std::vector<Window*>& chain) {
  // Eleven names in all: format button 1 ahead of 0, the artifacts button, then bit rates 0 to 7.
  // The sequence counts, since appendChildrenByName is declared to append in the order of the
  // names.
  std::vector<String> names{String("Codec Format Button Group 1 Button"), String("Codec Format Button Group 0 Button"),
                            String("SoloArtifactsButton")};
  for (unsigned i = 0; i < 8; ++i) names.push_back(String("Bit Rate Button Group %1 Button").Arg(i));
  appendChildrenByName(names, chain, this);
}

void CodecPreviewView::resetToDefaults() {}

}  // namespace View
}  // namespace UI
