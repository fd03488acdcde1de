#include "PluginCore/Preset/PresetHubBase.h"

#include "PluginCore/Preset/PresetDSPOperations.h"
#include "TsBase/Util/File.h"
#include "devtools/automation/TestAutomation.h"
#include "dsp/chain/PresetState.h"
#include "dsp/element/Element.h"

namespace Preset {
namespace {

bool CategoryAllowed(const PresetData& data, const CategoryFlags& filter, const String& category) {
  auto own = data.categories.find(category);
  if (own != data.categories.end() && !own->second) return false;
  if (filter.empty()) return true;
  auto it = filter.find(category);
  return it != filter.end() && it->second;
}

struct ApplyRecord : boost::static_visitor<void> {
  void operator()(const FloatParamRecord& r) const {
    r.handle.SetValue(DSP::kUIThread, r.value, presetValueSource());
  }
  void operator()(const BoolParamRecord& r) const {
    r.handle.SetValue(DSP::kUIThread, r.value, presetValueSource());
  }
  void operator()(const UIntParamRecord& r) const {
    r.handle.SetValue(DSP::kUIThread, r.value, presetValueSource());
  }
};

struct CaptureRecord : boost::static_visitor<void> {
  void operator()(FloatParamRecord& r) const {
    if (r.handle) r.value = r.handle.GetValue(DSP::kUIThread);
  }
  void operator()(BoolParamRecord& r) const {
    if (r.handle) r.value = r.handle.GetValue(DSP::kUIThread);
  }
  void operator()(UIntParamRecord& r) const {
    if (r.handle) r.value = r.handle.GetValue(DSP::kUIThread);
  }
};

struct RecordValue : boost::static_visitor<double> {
  double operator()(const FloatParamRecord& r) const { return r.value; }
  double operator()(const BoolParamRecord& r) const { return r.value ? 1.0 : 0.0; }
  double operator()(const UIntParamRecord& r) const { return r.value; }
};

}  // namespace

void CaptureCurrentValues(PresetData& data) {
  for (auto& p : data.params) boost::apply_visitor(CaptureRecord(), p.second);
}

bool ArePresetDataEqual(const PresetData& a, const PresetData& b, bool enabledOnly) {
  auto considered = [&](const String& category) {
    if (!enabledOnly) return true;
    auto it = a.categories.find(category);
    return it != a.categories.end() && it->second;
  };
  for (const auto& p : a.params) {
    if (!considered(GetRecordCategory(p.second))) continue;
    auto other = b.params.find(p.first);
    if (other == b.params.end() || other->second.which() != p.second.which()) return false;
    if (boost::apply_visitor(RecordValue(), p.second) != boost::apply_visitor(RecordValue(), other->second))
      return false;
  }
  for (const auto& x : a.extraBytes) {
    if (!considered(x.second.category)) continue;
    auto other = b.extraBytes.find(x.first);
    const std::vector<uint8_t> none;
    if ((other == b.extraBytes.end() ? none : other->second.bytes) != x.second.bytes) return false;
  }
  return true;
}

PresetHubBase::PresetHubBase(PresetFileFactoryBase* factory, PresetDSPInterfaceBase* dspInterface, unsigned moduleSlots)
    : Object(String("PresetHubBase")), factory_(factory), dspInterface_(dspInterface), moduleNames_(moduleSlots) {
  resetCurrentPresetFile();
  if (currentFile_) currentData_ = currentFile_->getData();
}

void PresetHubBase::applyPresetData(const PresetData& data, const CategoryFlags& categories) {
  if (dspInterface_) {
    // The interface restores the module order first when no filter applies.
    if (categories.empty())
      Preset::applyPresetData(*dspInterface_, data);
    else
      Preset::applyPresetData(*dspInterface_, data, categories);
    return;
  }
  for (const auto& p : data.params) {
    if (!CategoryAllowed(data, categories, GetRecordCategory(p.second))) continue;
    boost::apply_visitor(ApplyRecord(), p.second);
  }
}

std::shared_ptr<PresetFileBase> PresetHubBase::loadPresetFile(const String& path) {
  auto cached = fileCache_.find(path);
  if (cached != fileCache_.end()) return cached->second;
  if (!Util::File(Util::FilePath(path)).Exists()) return nullptr;
  try {
    std::shared_ptr<PresetFileBase> file = factory_ ? factory_->createPresetFile() : nullptr;
    if (!file) return nullptr;
    file->readFile(Util::FilePath(path));
    if (!acceptPresetFile(file)) return nullptr;
    fileCache_[path] = file;
    return file;
  } catch (const Exception::Parse& e) {
    lastError_ = e.Message();
    hasError_ = true;
  } catch (const Exception::Value& e) {
    lastError_ = e.Message();
    hasError_ = true;
  } catch (const ::Exception::Base&) {
    lastError_ = String();
    hasError_ = false;
  }
  return nullptr;
}

void PresetHubBase::removePresetFile(const String& path) {
  auto it = fileCache_.find(path);
  if (it != fileCache_.end() && it->second) fileCache_.erase(it);
}

void PresetHubBase::loadPreset(const std::shared_ptr<PresetFileBase>& file, const PresetData& data) {
  loading_ = true;
  if (shouldDeferPreset()) {
    if (!pending_) {
      if (usesChangeBypass()) setChangeBypass(true);
      pending_ = true;
    }
    pendingFile_ = file;
    pendingData_ = data;
    return;
  }
  presetWillApplySignal_();
  applyPresetData(data, categoryFilter_);
  finishLoad(file ? file->getName() : String(""));
}

void PresetHubBase::loadPresetWithCategories(const std::shared_ptr<PresetFileBase>& file, const PresetData& data,
                                             const CategoryFlags& categories) {
  categoryFilter_ = categories;
  loadPreset(file, data);
}

void PresetHubBase::applyModulePreset(unsigned index, const String& path,
                                      const std::shared_ptr<PresetFileBase>& file) {
  if (!file) return;
  (void)index;
  (void)path;
  currentData_ = file->getData();
  statusText_ = String("Loaded preset: %1").Arg(file->getName());
  statusPending_ = true;
  loadPreset(file, currentData_);
  modulePresetChangedSignal_();
}

void PresetHubBase::applyPresetDataNow(const PresetData& data, const CategoryFlags& categories) {
  presetWillApplySignal_();
  applyPresetData(data, categories);
}

void PresetHubBase::cancelPendingPreset() {
  if (!pending_) return;
  pending_ = false;
  pendingFile_.reset();
  pendingData_ = PresetData();
  loading_ = false;
  setChangeBypass(false);
}

void PresetHubBase::takeOver(PresetHubBase& replaced) {
  if (&replaced == this || !replaced.pending_) return;
  pending_ = true;
  loading_ = true;
  pendingFile_ = std::move(replaced.pendingFile_);
  pendingData_ = std::move(replaced.pendingData_);
  if (replaced.statusPending_) {
    statusText_ = replaced.statusText_;
    statusPending_ = true;
  }
  replaced.pending_ = false;
  replaced.loading_ = false;
  replaced.pendingFile_.reset();
  replaced.pendingData_ = PresetData();
  replaced.statusText_ = String();
  replaced.statusPending_ = false;
}

void PresetHubBase::updatePendingPreset() {
  if (pending_ && isReadyForPendingPreset()) completePending();
}

void PresetHubBase::completePending() {
  if (!pendingFile_) return;
  if (!shouldDeferPreset()) return;
  if (usesChangeBypass() && !isReadyForPendingPreset()) return;
  // The records may have been read before a rebuild of the set: they are
  // applied to the elements it holds now.
  if (dspInterface_) bindPresetData(*dspInterface_, pendingData_);
  presetWillApplySignal_();
  applyPresetData(pendingData_, categoryFilter_);
  setChangeBypass(false);
  finishLoad(pendingFile_->getName());
  pending_ = false;
}

void PresetHubBase::finishLoad(const String& name) {
  if (statusPending_) {
    const String text = statusText_;
    statusText_ = String();
    statusPending_ = false;
    statusSignal_(text);
  }
  loading_ = false;
  presetAppliedSignal_();
  TestAutomation::reportEvent(String("PresetLoaded"), name, 0);
}

void PresetHubBase::cachePresetFile(const String& path, const std::shared_ptr<PresetFileBase>& file) {
  fileCache_.emplace(path, file);
}

std::shared_ptr<PresetFileBase> PresetHubBase::getCurrentPresetFile() {
  if (!currentFile_) resetCurrentPresetFile();
  return currentFile_;
}

void PresetHubBase::resetCurrentPresetFile() {
  if (!factory_) return;
  currentFile_ = factory_->createPresetFile();
  if (!currentFile_) return;
  currentFile_->resetToDefaults();
  currentFile_->setName(defaultPresetName_);
  currentFile_->setAttribute(String("Comments"), String("Factory default settings"));
}

void PresetHubBase::refreshCurrentData() { CaptureCurrentValues(currentData_); }

bool PresetHubBase::updatePresetFile(const std::shared_ptr<PresetFileBase>& file,
                                     const boost::optional<String>& comments) {
  refreshCurrentData();
  // A read-only preset is never overwritten.
  if (!file || file->isReadOnly()) return false;
  const CategoryFlags kept = file->getData().categories;
  const CategoryFlags covered = getCategoryFlags();
  PresetData merged = file->getData();
  for (const auto& p : currentData_.params) {
    auto c = covered.find(GetRecordCategory(p.second));
    if (c == covered.end() || !c->second) continue;
    merged.params[p.first] = p.second;
  }
  merged.categories = kept;
  file->setData(merged);
  if (comments) file->setAttribute(String("Comments"), *comments);
  file->touchLastModified();
  file->convertedFromOlderForm = false;
  try {
    file->save(false);
  } catch (const Util::Exception::FileIO&) {
    return false;
  }
  return true;
}

void PresetHubBase::setPresetState(DSP::PresetState::PresetState* presetState) {
  presetState_ = presetState;
  if (!presetState_) return;
  presetState_->defaultStateName = defaultStateName_;
  presetState_->defaultStateEnabled = defaultStateEnabled_;
}

String PresetHubBase::getGlobalPresetName() const { return presetState_ ? presetState_->globalPresetName : globalName_; }

String PresetHubBase::getSecondaryPresetName() const {
  return presetState_ ? presetState_->secondaryPresetName : secondaryName_;
}

void PresetHubBase::setGlobalPreset(const String& name, const std::shared_ptr<PresetFileBase>& file) {
  if (!file) return;
  currentData_ = file->getData();
  globalName_ = name;
  if (presetState_) {
    presetState_->globalPresetName = name;
    presetState_->namesChangedSignal();
  }
  namesChangedSignal_();
  statusText_ = String("Loaded preset: %1").Arg(file->getName());
  statusPending_ = true;
  globalPresetChangedSignal_();
}

void PresetHubBase::clearGlobalPresetName() {
  globalName_ = String("");
  if (presetState_) presetState_->globalPresetName = String("");
  namesChangedSignal_();
}

void PresetHubBase::setSecondaryPreset(const String& name, const std::shared_ptr<PresetFileBase>& file) {
  if (!file) return;
  currentData_ = file->getData();
  secondaryName_ = name;
  if (presetState_) presetState_->secondaryPresetName = name;
  statusText_ = String("Loaded preset: %1").Arg(file->getName());
  statusPending_ = true;
  secondaryPresetChangedSignal_();
}

void PresetHubBase::clearSecondaryPresetName() {
  secondaryName_ = String("");
  if (presetState_) presetState_->secondaryPresetName = String("");
}

String PresetHubBase::getModulePresetName(unsigned index) const {
  if (presetState_) return presetState_->getModulePresetName(index);
  return index < moduleNames_.size() ? moduleNames_[index] : String();
}

void PresetHubBase::setModulePreset(unsigned index, const String& name, const std::shared_ptr<PresetFileBase>& file) {
  if (!file) return;
  currentData_ = file->getData();
  if (index < moduleNames_.size()) moduleNames_[index] = name;
  if (presetState_) presetState_->setModulePresetName(index, name);
  statusText_ = String("Loaded preset: %1").Arg(file->getName());
  statusPending_ = true;
  modulePresetChangedSignal_();
}

void PresetHubBase::clearModulePresetName(unsigned index) {
  if (index < moduleNames_.size()) moduleNames_[index] = String("");
  if (presetState_) presetState_->setModulePresetName(index, String(""));
}

void PresetHubBase::setDefaultStateName(const String& name, bool enabled) {
  defaultStateName_ = name;
  defaultStateEnabled_ = enabled;
  if (presetState_) {
    presetState_->defaultStateName = name;
    presetState_->defaultStateEnabled = enabled;
  }
}

String PresetHubBase::getDefaultStateName() const {
  if (presetState_) return presetState_->defaultStateEnabled ? presetState_->defaultStateName : String("");
  return defaultStateEnabled_ ? defaultStateName_ : String("");
}

}  // namespace Preset
