#pragma once

#include <vector>

#include "TsBase/Util/Signal.h"
#include "ui/panels/modules/BaseView.h"

namespace DSP {
class AutoDSPSet;
class DSPSetBase;
}  // namespace DSP

namespace UI {
namespace View {

// The codec preview module's page: the layout's format, bit-rate and
// artifacts buttons with the inactive overlay; no reset button. A change of
// the artifacts button's parameter raises the session's dirty flag.
class CodecPreviewView : public BaseView {
 public:
  CodecPreviewView(Frame* frame, Window* parent, const String& name, DSP::DSPSetBase* set);
  ~CodecPreviewView() override;

  void OnLayoutLoaded() override;
  void appendFocusChain(std::vector<Window*>& chain) override;
  // Nothing to reset: the reset button is hidden.
  void resetToDefaults() override;

 private:
  DSP::AutoDSPSet* set = nullptr;
  ScopedConnection artifactsConnection;
};

}  // namespace View
}  // namespace UI
