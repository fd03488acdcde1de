#include "dsp/modules/GlobalElement.h"

#include <algorithm>

namespace DSP {
namespace GlobalBase {

namespace {
const char* const kHistoryLabels[] = {"50", "100", "500", "Unlimited"};
const char* const kKeyboardLabels[] = {"None", "Minimal", "Full"};
const char* const kIndicatorLabels[] = {"Solid", "Blinking"};
}  // namespace

GlobalBase::GlobalBase(ElementHost* host, ChannelConfig config, unsigned filterGraphIndexCount,
                       bool finishRegistration, float sampleRate)
    : ElementDispatcher(host, String("GlobalBase"), config, 0, 0, sampleRate, 1),
      indexCount_(filterGraphIndexCount),
      uiIndices_(filterGraphIndexCount, 0u),
      dspIndices_(filterGraphIndexCount, 0u) {
  registerFloatParam(kOpacity, String("Global Opacity"), value_range<float>(20.0f, 100.0f), 100.0f, &opacity_)
      .SerializeToConfig();
  registerFloatParam(kFPS, String("Global FPS"), value_range<float>(5.0f, 60.0f), 30.0f, &fps_).SerializeToConfig();
  registerFloatParam(kDirtyFlag, String("Global Dirty Flag"), value_range<float>(0.0f, 1.0f), 0.0f, &dirty_)
      .SetSerializeMode(ParamAttributes::kSaveWithState);
  registerBoolParam(kBypass, String("Global Bypass"), false, &bypass_, [this](bool on) { OnBypass(on); })
      .SetSerializeMode(ParamAttributes::kSaveWithState)
      .SetUnitKind(0);
  registerBoolParam(kEnableMeters, String("Global Enable Meters"), true, &enableMeters_).SerializeToConfig();
  registerBoolParam(kEnableTooltips, String("Global Enable Tooltips"), true, &enableTooltips_).SerializeToConfig();
  registerBoolParam(kLowLatencyBuffers, String("Global Enable Low Latency Buffers"), false, &lowLatencyBuffers_)
      .SerializeToConfig();
  registerBoolParam(kInactiveOverlay, String("Global Show Panel Inactive Overlay"), true, &inactiveOverlay_)
      .SerializeToConfig();
  registerEnumParam(kHistoryDepth, String("Global History Depth"), value_range<unsigned>(0, 3), 1, kHistoryLabels,
                    &historyDepth_)
      .SerializeToConfig();
  registerEnumParam(kKeyboardSupport, String("Global Keyboard Support"), value_range<unsigned>(0, 2), 1,
                    kKeyboardLabels, &keyboardSupport_)
      .SerializeToConfig();
  registerEnumParam(kSoloIndicatorMode, String("Global Solo Bypass Indicator Mode"), value_range<unsigned>(0, 1), 1,
                    kIndicatorLabels, &soloIndicatorMode_)
      .SerializeToConfig();
  if (finishRegistration) finishParamRegistration();
}

GlobalBase::~GlobalBase() = default;

void GlobalBase::OnBypass(bool on) {
  if (ElementHost* host = GetHost()) host->NotifyProcessingSideChange();
  if (bypassListener_) (*bypassListener_)(on);
}

void GlobalBase::SetGlobalBypassListener(BypassListener listener) {
  PostCommand(new SetBypassListenerCommand(this, std::move(listener)));
}

bool SetBypassListenerCommand::ExecuteDSP() {
  std::swap(element_->bypassListener_, listener_);
  return false;
}

void GlobalBase::SetFilterGraphIndices(const std::vector<unsigned>& indices) {
  if (indices.size() != indexCount_) return;
  std::vector<unsigned> sorted(indices);
  std::sort(sorted.begin(), sorted.end());
  for (unsigned i = 0; i < indexCount_; ++i)
    if (sorted[i] != i) return;
  uiIndices_ = indices;
  PostCommand(new SetFilterGraphIndicesCommand(this, indices));
}

void GlobalBase::GetFilterGraphIndices(std::vector<unsigned>& out) const {
  if (out.size() == uiIndices_.size()) out = uiIndices_;
}

bool SetFilterGraphIndicesCommand::ExecuteDSP() {
  if (indices_.size() == element_->dspIndices_.size())
    std::copy(indices_.begin(), indices_.end(), element_->dspIndices_.begin());
  return false;
}

}  // namespace GlobalBase
}  // namespace DSP
