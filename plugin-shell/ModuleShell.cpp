/*
 * Runs one module as a plug-in: builder functions make its elements, a set keeps them both by name
 * and in processing order, and each audio block passes through them in turn on the same channel
 * buffers. The parameter set is filled from resource lists matched against those elements, so
 * elements are built first and parameters second, at construction and again after a change of
 * layout or rate.
 */
#include "plugin-shell/ModuleShell.h"

#include "TsBase/Util/ResourceManager.h"

namespace DSP {

void ElementListDSPSet::Add(std::unique_ptr<ElementDispatcher> element) {
  // The map holds a plain pointer and the vector owns the element, so the pointer is taken before
  // the move empties the argument.
  map_[element->GetName()] = element.get();
  elements_.push_back(std::move(element));
}

void ElementListDSPSet::Clear() {
  // The pointers go before the elements they refer to, which are then destroyed last added first.
  map_.clear();
  while (!elements_.empty()) elements_.pop_back();
}

ModuleTransform::ModuleTransform(Plugin& plugin, std::vector<ElementBuilder> builders, std::vector<String> paramLists)
    : TransformBase(&plugin), plugin_(plugin), builders_(std::move(builders)), paramLists_(std::move(paramLists)) {
  Build(plugin.GetChannelConfig(), plugin.GetSampleRate());
  FillParamSet();
}

void ModuleTransform::Build(int32_t channelConfig, float sampleRate) {
  set_.Clear();
  for (const ElementBuilder& build : builders_) {
    std::unique_ptr<ElementDispatcher> element = build(plugin_, ChannelConfig(channelConfig), sampleRate);
    // A builder may return null to leave its element out for this layout and rate.
    if (element) set_.Add(std::move(element));
  }
}

void ModuleTransform::FillParamSet() {
  Util::ResourceManager& resources = Util::ResourceManager::GetInstance();
  const Util::ResourceManager::Resource full = resources.GetResource(String("DSP/FullParamInfo.paramsettings"));
  if (full.data) {
    params_.RebuildFromParamList(set_, full.data, full.size);
    return;
  }
  // The lists below add up, so the set is emptied once before the loop; a list missing from the
  // resources is skipped.
  params_.Clear();
  for (const String& name : paramLists_) {
    const Util::ResourceManager::Resource list = resources.GetResource(name);
    if (list.data) params_.AddParamList(set_, list.data, list.size);
  }
}

void ModuleTransform::onAudioConfigurationChanged(int32_t channelConfig, float sampleRate) {
  bool reconfigurable = true;
  for (const auto& element : set_.InOrder()) reconfigurable = reconfigurable && element->SupportsAudioConfigurationChange();
  // One element that cannot change in place is enough to have the whole set rebuilt.
  if (reconfigurable) {
    for (const auto& element : set_.InOrder()) element->SetAudioConfiguration(ChannelConfig(channelConfig), sampleRate);
  } else {
    Build(channelConfig, sampleRate);
  }
  FillParamSet();
  // Sends the current flag again, since elements built just now have not received it.
  setPresetChangingBypass(getPresetChangingBypass());
}

void ModuleTransform::processBlock(uint32_t frames, float** channels) {
  for (const auto& element : set_.InOrder()) element->Process(frames, channels);
}

bool ModuleTransform::restoreStateChunk(uint32_t /*word*/, const PluginStateChunk* chunk) {
  if (!chunk) return false;
  const PluginDefinition& definition = plugin_.GetPluginDefinition();
  // Only chunks older than the current state version pass: with the shell's version of 1, version
  // 0 goes on to RestoreState and version 1 returns false.
  if (chunk->identifier != definition.GetNumericID() || chunk->version >= definition.GetStateVersion()) return false;
  return plugin_.RestoreState(chunk->byteCount, chunk->bytes, chunk->version);
}

void ModuleTransform::setPresetChangingBypass(bool flag) {
  TransformBase::setPresetChangingBypass(flag);
  for (const auto& entry : set_.GetElements()) {
    if (entry.first == "Gain Input" || entry.first == "Gain Output" || entry.first == "ElementChain") continue;
    const ElementParamHandle handle = entry.second->GetElementParam(String("Preset Changing Bypass"));
    // boost::get throws when the variant holds another type, so the kind is tested first; the
    // second test skips an empty handle.
    if (handle.which() == kParamBool && boost::get<ElementParam<bool>>(handle))
      boost::get<ElementParam<bool>>(handle).SetValue(kUIThread, flag, ParamValueSource());
  }
}

}  // namespace DSP

uint32_t ModulePluginDefinition::GetHostOption(unsigned option) const {
  switch (option) {
    case 21:
    case 26:
      return 1;
    case 24:
      return 0;
    default:
      return PluginDefinition::GetHostOption(option);
  }
}

std::unique_ptr<DSP::TransformBase> ModulePluginFactory::CreateTransform(Plugin& plugin) {
  // The builders and lists are copied, so the factory can make further transforms.
  return std::unique_ptr<DSP::TransformBase>(new DSP::ModuleTransform(plugin, module_.elements, module_.paramLists));
}
