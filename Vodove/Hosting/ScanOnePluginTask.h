#pragma once

#include <condition_variable>
#include <mutex>
#include <set>

#include "TsBase/Util/String.h"
#include "Vodove/Hosting/PluginManager.h"
#include "app-frame/Task.h"

namespace Vodove {

class PluginInstantiator;

// Examines one plug-in in this process: loads it in a throw-away plug-in
// host and writes the resulting state (and, for VST, id and name) into its record.
class ScanOnePluginTask : public Tasks::TaskImpl {
 public:
  ScanOnePluginTask(PluginRecord record, PluginInstantiator* instantiator, String hostVendor, String hostProduct,
                    std::set<PluginID> filteredIDs);
  ~ScanOnePluginTask() override;

  const PluginRecord& getRecord() const { return record; }
  // Loads the plug-in of `record` in a throw-away host and sets its state
  // (and, for VST, its id and text); the scanner program runs it too.
  static PluginInfo::State Examine(PluginRecord& record, PluginInstantiator* instantiator, const String& hostVendor,
                                   const String& hostProduct, const std::set<PluginID>& filteredIDs);
  // "None", "Audio Unit", "VST", "DirectX", "TestableDSP", "LV2", else "?".
  static String KindName(int32_t kind);
  // Leaves the instantiator alone from now on and waits for an examination
  // under way to end (the instantiator is going). The instantiator's calls
  // must not wait for the caller's thread.
  void detachInstantiator();

 protected:
  void execute() override;

 private:
  PluginRecord record;
  std::mutex instantiatorLock;
  std::condition_variable examinationEnded;
  bool examining = false;
  PluginInstantiator* instantiator;
  String hostVendor;
  String hostProduct;
  std::set<PluginID> filteredIDs;
};

}  // namespace Vodove
