/*
 * Loads one plug-in in a temporary host and turns the outcome into a state in its record. The
 * task's execute takes the instantiator pointer under a lock and then runs Examine without holding
 * it. Detaching clears the pointer under the same lock and waits for a running examination, so the
 * instantiator is out of use once that call returns.
 */
#include "Vodove/Hosting/ScanOnePluginTask.h"

#include "Vodove/Hosting/ElementHostImpl.h"
#include "Vodove/Hosting/LV2Plugin.h"
#include "Vodove/Hosting/PluginHost.h"
#include "Vodove/Hosting/VSTPlugin.h"

namespace Vodove {

ScanOnePluginTask::ScanOnePluginTask(PluginRecord record, PluginInstantiator* instantiator, String hostVendor,
                                     String hostProduct, std::set<PluginID> filteredIDs)
    : Tasks::TaskImpl(String("Vodove Scan One Plugin Task"), 1.0f),
      record(std::move(record)),
      instantiator(instantiator),
      hostVendor(std::move(hostVendor)),
      hostProduct(std::move(hostProduct)),
      filteredIDs(std::move(filteredIDs)) {}

ScanOnePluginTask::~ScanOnePluginTask() = default;

String ScanOnePluginTask::KindName(int32_t kind) {
  switch (kind) {
    case PluginID::None: return String("None");
    case PluginID::AU: return String("Audio Unit");
    case PluginID::VST: return String("VST");
    case PluginID::DX: return String("DirectX");
    case PluginID::TDSP: return String("TestableDSP");
    case PluginID::LV2: return String("LV2");
    default: return String("?");
  }
}

PluginInfo::State ScanOnePluginTask::Examine(PluginRecord& record, PluginInstantiator* instantiator,
                                             const String& hostVendor, const String& hostProduct,
                                             const std::set<PluginID>& filteredIDs) {
  // Failed is the starting value, so each path below that recognises no outcome returns it.
  record.state = PluginInfo::Failed;
  if (!instantiator) return record.state;
  // Declared before the host, which receives its address, and therefore destroyed after it.
  ElementHostImpl elementHost;
  bool resultValid = false;
  PluginLoadResult result = Loaded;
  {
    PluginHost host(&elementHost, DSP::ChannelConfig(0), nullptr, instantiator, hostVendor, 44100.0f, hostProduct);
    host.setPluginID(record.id, false);
    result = host.getLoadResult(resultValid);
    Plugin* plugin = host.getPlugin();
    if (record.id.kind == PluginID::VST) {
      auto* vst = dynamic_cast<VSTPlugin*>(plugin);
      if (vst && vst->isLoaded()) {
        record.text = vst->getName();
        // The loaded plug-in's own id replaces the one found by the folder scan, so the filter
        // below compares the real one.
        record.id = vst->getPluginID();
        uint32_t inputs = 0, outputs = 0;
        vst->getIOCounts(inputs, outputs);
        // A plug-in with 2 inputs and 0 outputs is NotAnEffect even if it doesn't call itself an
        // instrument.
        record.state = vst->getIsInstrument() || outputs == 0 ? PluginInfo::NotAnEffect : PluginInfo::Usable;
      } else if (resultValid) {
        switch (result) {
          case PluginLoadResult::IncompatibleArchitecture: record.state = PluginInfo::IncompatibleArchitecture; break;
          case PluginLoadResult::ShellPlugin: record.state = PluginInfo::ShellPlugin; break;
          case PluginLoadResult::NoEditor: record.state = PluginInfo::NoEditor; break;
          case PluginLoadResult::OwnPlugin: record.state = PluginInfo::OwnPluginRefused; break;
          default: break;
        }
      }
    } else if (record.id.kind == PluginID::LV2) {
      auto* lv2 = dynamic_cast<LV2Plugin*>(plugin);
      if (lv2 && lv2->isLoaded()) {
        uint32_t inputs = 0, outputs = 0;
        lv2->getIOCounts(inputs, outputs);
        record.state = lv2->isInstrument() || outputs == 0 ? PluginInfo::NotAnEffect : PluginInfo::Usable;
      }
    }
    // Tested after both kinds, so a refusal overrides whatever state they set.
    if (resultValid && result == PluginLoadResult::Refused) record.state = PluginInfo::Refused;
  }
  // Filtering replaces any other state, even Failed. It runs after the host is gone, as it needs
  // only the record.
  if (record.state != PluginInfo::OwnPluginRefused && record.id.IsValid())
    for (const PluginID& denied : filteredIDs)
      if (record.id == denied) {
        record.state = PluginInfo::Filtered;
        break;
      }
  return record.state;
}

void ScanOnePluginTask::execute() {
  String name = record.text;
  if (name.IsEmpty()) name = record.path.GetFileNameWithoutExtension();
  if (name.IsEmpty() && record.id.kind == PluginID::VST) name = record.id.vstPath.GetFileNameWithoutExtension();
  setStatusText(String("Scanning plug-in %1 (%2)").Arg(name).Arg(KindName(static_cast<int32_t>(record.id.kind))));
  PluginInstantiator* active = nullptr;
  {
    // Reading the pointer and raising the flag form one step: a detach that comes earlier leaves
    // null here, which Examine answers with Failed, and one that comes later sees the flag and
    // waits.
    std::lock_guard<std::mutex> lock(instantiatorLock);
    active = instantiator;
    examining = true;
  }
  // Ends the examination however Examine leaves.
  struct Ended {
    ScanOnePluginTask* task;
    ~Ended() {
      {
        // The flag changes under the lock, so a waiter can't miss the change between testing it
        // and going to sleep.
        std::lock_guard<std::mutex> lock(task->instantiatorLock);
        task->examining = false;
      }
      task->examinationEnded.notify_all();
    }
  } ended{this};
  Examine(record, active, hostVendor, hostProduct, filteredIDs);
}

void ScanOnePluginTask::detachInstantiator() {
  std::unique_lock<std::mutex> lock(instantiatorLock);
  // Cleared before waiting, so an execute that starts later can't pick the pointer up. The wait
  // releases the lock while it sleeps, which lets Ended take it.
  instantiator = nullptr;
  examinationEnded.wait(lock, [this] { return !examining; });
}

}  // namespace Vodove
