#include "Varnel/plugin/src/VarnelPlugin/DSP/Transform.h"

#include <cstring>

#include "PluginCore/Plugin.h"
#include "TsBase/Util/ResourceManager.h"
#include "TsBase/Util/Thread.h"

namespace DSP {
inline namespace VarnelPlugin {

namespace {

const unsigned kMono[] = {0};
const unsigned kStereo[] = {0, 1};
const unsigned kLRC[][3] = {{0, 1, 2}, {0, 2, 1}};
const unsigned kQuad[] = {0, 1, 2, 3};
const unsigned k50[][5] = {{0, 2, 1, 3, 4}, {0, 1, 2, 3, 4}, {0, 1, 4, 2, 3}};
const unsigned k51[][6] = {{0, 2, 1, 5, 3, 4}, {0, 1, 2, 3, 4, 5}, {0, 1, 4, 5, 2, 3}};

}  // namespace

const char* const Transform::kParamListResource = "DSP/AutomatableParamList.txt";

Transform::Transform(Plugin* plugin, PresetHubOps hubOps) : TransformBase(plugin), set_(new DSPSet(plugin)) {
  Preset::PresetHubRenewal<Preset::PresetHub>::Ops ops;
  if (hubOps.make) ops.make = [this, make = std::move(hubOps.make)] { return make(getPlugin()); };
  ops.retire = std::move(hubOps.retire);
  ops.takeOver = std::move(hubOps.takeOver);
  hubs_.setOps(std::move(ops));
  for (auto& buffer : buffers_) buffer.reserve(kMaxFrames);
  reconfigure(ChannelConfig(plugin->GetChannelConfig()), plugin->GetSampleRate());
  constructed_ = true;
}

Transform::~Transform() { hubs_.clear(); }

void Transform::initialize() {
  if (hubs_.current() || !hubs_.canMake()) return;
  hubOwed_ = true;
  // The hub ticks on the run loop of the thread that makes it and takes that
  // thread for the UI's: never the processing thread's.
  if (!getPlugin() || getPlugin()->GetInitializeSlot() == kPluginUISlot) getPresetHub();
}

void Transform::idle(unsigned) {
  getPresetHub();
  // An editor the core has still to rebuild may show a replaced hub.
  hubs_.releaseRetired(isEditorStale());
}

bool Transform::isEditorStale() const { return getPlugin() && getPlugin()->IsEditorStale(); }

Preset::PresetHub* Transform::getPresetHub() {
  if (hubOwed_ && !hubs_.current() && hubs_.canMake()) {
    // The core has still to rebuild the editor and restore the state around
    // a change off the UI thread; a hub made now would take that restore for
    // edits. An editor opened meanwhile, rebuilt then too, works on the
    // replaced hub.
    if (isEditorStale() && hubs_.newestRetired()) return hubs_.newestRetired();
    hubs_.makeCurrent();
  }
  hubOwed_ = false;
  return hubs_.current();
}

void Transform::renewPresetHub() {
  // Before the first initialise there is no hub to renew.
  if (!hubs_.canMake() || (!hubs_.current() && !hubOwed_)) return;
  hubs_.retireCurrent();
  if (!Util::Thread::IsMainThread() || isEditorStale()) {
    // The hub takes the thread that makes it for the UI's. An editor that
    // stays open shows the replaced hub until the core rebuilds it and
    // restores the state, also after a change on the UI thread meanwhile.
    hubOwed_ = true;
    return;
  }
  // On the UI thread the core closed the editor before the rebuild: nothing
  // shows a replaced hub any more.
  hubOwed_ = false;
  hubs_.makeCurrent();
  hubs_.releaseRetired(false);
}

const unsigned* Transform::InternalOrder(unsigned channels, unsigned item) {
  switch (channels) {
    case 1:
      return kMono;
    case 2:
      return kStereo;
    case 3:
      return kLRC[item < 2 ? item : 0];
    case 4:
      return kQuad;
    case 5:
      return k50[item < 3 ? item : 0];
    case 6:
      return k51[item < 3 ? item : 0];
    default:
      return nullptr;
  }
}

void Transform::onAudioConfigurationChanged(int32_t channelConfig, float sampleRate) {
  reconfigure(ChannelConfig(channelConfig), sampleRate);
}

void Transform::reconfigure(ChannelConfig config, float sampleRate) {
  params_.Clear();
  set_->Build(config, sampleRate);
  const Util::ResourceManager::Resource list =
      Util::ResourceManager::GetInstance().GetResource(String(kParamListResource));
  if (list.data && list.size) {
    // A text that is no three-column table leaves the host without parameters.
    try {
      params_.AddParamList(*set_, list.data, list.size);
    } catch (...) {
      params_.Clear();
    }
  }
  if (constructed_) renewPresetHub();
}

int Transform::getTransportState() const { return transportQuery_ ? getPlugin()->GetTransportState() : 0; }

void Transform::processBlock(uint32_t frames, float** channels) {
  // The core hands at most the identity's 1024 frames; a longer block is
  // measured in pieces of that size all the same.
  for (uint32_t done = 0; done < frames;) {
    const uint32_t n = frames - done < kMaxFrames ? frames - done : kMaxFrames;
    processPiece(done, n, channels);
    done += n;
  }
}

void Transform::processPiece(uint32_t offset, uint32_t frames, float** channels) {
  const unsigned count = getPlugin()->GetChannelCount();
  const unsigned n = count < kMaxChannels ? count : kMaxChannels;
  for (unsigned c = 0; c < n; ++c) {
    std::vector<float>& buffer = buffers_[c];
    buffer.resize(frames);
    const float* source = channels && channels[c] ? channels[c] + offset : nullptr;
    if (source) std::memcpy(buffer.data(), source, frames * sizeof(float));
    else std::memset(buffer.data(), 0, frames * sizeof(float));
  }

  Varnel::Varnel& global = *set_->GetGlobal();
  float* none[kMaxChannels] = {};
  global.Process(0, none);

  DSPSet::LevelElement& level = *set_->GetLevel();
  const unsigned forced = Varnel::Varnel::ForcedBufferFrames(
      global.GetEnumParam(kDSPThread, Varnel::Varnel::kLevelForcedBufferSize));
  if (level.GetFixedBlockSize() != forced) {
    level.SetFixedBlockSize(forced);
    level.Reset();
  }

  unsigned item = 0;
  if (n == 3) item = global.GetEnumParam(kDSPThread, Varnel::Varnel::kLRCInputFormat);
  else if (n == 5) item = global.GetEnumParam(kDSPThread, Varnel::Varnel::kInput50Format);
  else if (n == 6) item = global.GetEnumParam(kDSPThread, Varnel::Varnel::kInput51Format);
  const unsigned* order = InternalOrder(n, item);
  for (unsigned c = 0; c < kMaxChannels; ++c) ordered_[c] = order && c < n ? buffers_[order[c]].data() : nullptr;

  const int transport = getTransportState();
  const bool manualOnly = global.GetBoolParam(kDSPThread, Varnel::Varnel::kLevelManualResetOnly);
  if (!manualOnly && previousTransport_ == 1 && transport == 2) level.MarkResetPending(0);
  previousTransport_ = transport;
  if (!(transport == 1 && !level.IsResetPending(0) && manualOnly)) {
    level.SelectStream(0);
    level.Process(frames, ordered_);
  }

  set_->GetSpectrum()->Process(frames, ordered_);
  set_->GetSpectrogram()->Process(frames, ordered_);
  set_->GetAudioStreamer()->Process(frames, ordered_);
  set_->GetPhase()->Process(frames, ordered_);
  set_->GetSpectrumState()->Process(frames, ordered_);
}

}  // namespace VarnelPlugin
}  // namespace DSP
