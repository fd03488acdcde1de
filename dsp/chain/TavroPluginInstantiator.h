#pragma once

#include <memory>

#include "TsBase/Util/Signal.h"
#include "TsBase/Util/Trackable.h"
#include "Vodove/Hosting/PluginHost.h"
#include "dsp/element/ElementHost.h"

namespace DSP {
class AutoDSPSet;
class CompositeElement;
class ElementDispatcher;
class Element;
class MainThreadDispatcher;
}  // namespace DSP

namespace Tasks {
class TaskMaster;
}
namespace Util {
class ConfigFile;
}
namespace Vodove {
class PluginManager;
}

// Brings outside plug-ins into the module chain: builds hosted elements inside
// composites, names the elements a stored chain lacks, and runs every
// instantiation and release on the main thread: at once when the caller is not
// the processing thread; asked on the processing thread, a chain element does
// it at the main thread's next idle step (the processing thread never waits),
// any other handler through the main-thread dispatcher. Owns the plug-in manager, which scans out of process with VST
// and LV2 enabled and Audio Unit and DirectX disabled.
class TavroPluginInstantiator : public Vodove::PluginInstantiator, public Trackable {
 public:
  // Constructed on the main thread.
  TavroPluginInstantiator(DSP::AutoDSPSet* set, DSP::ElementHost* host, Util::ConfigFile* config,
                          Tasks::TaskMaster* taskMaster);
  // With a manager made by the caller (tests hand in one of their own); it is
  // switched and attached the same way.
  TavroPluginInstantiator(DSP::AutoDSPSet* set, DSP::ElementHost* host, std::unique_ptr<Vodove::PluginManager> manager);
  ~TavroPluginInstantiator() override;

  Vodove::PluginManager* GetPluginManager() const { return manager_.get(); }
  // The main loop polls its descriptor and drains it.
  DSP::MainThreadDispatcher* GetMainThreadDispatcher() const { return dispatcher_.get(); }

  // Vodove::PluginInstantiator
  void requestInstantiation(Vodove::PluginInstantiatorHandler* handler) override;
  void requestRelease(Vodove::PluginInstantiatorHandler* handler) override;

  std::shared_ptr<DSP::CompositeElement> CreatePluginElement(const String& identity, const String& name,
                                                             DSP::AutoDSPSet* target);
  // `failure`: why the plug-in it stands for did not load, when known.
  std::shared_ptr<DSP::CompositeElement> CreatePlaceholderElement(const String& name, DSP::AutoDSPSet* target,
                                                                  const String& failure = String());
  std::shared_ptr<DSP::Element> CreateElementForName(const String& name);
  // The known plug-in's display text; empty for an unknown identity.
  String GetPluginName(const String& identity) const;
  // The identity text of the known plug-in with that display text; empty when none.
  String FindPluginIdentity(const String& name) const;

  Signal<void>& PluginChanged();

 private:
  enum Request : unsigned { kInstantiate = 0, kRelease = 1 };

  std::shared_ptr<DSP::CompositeElement> AddHosted(const std::shared_ptr<DSP::ElementDispatcher>& hosted,
                                                   const String& name, const String& identity,
                                                   DSP::AutoDSPSet* target);
  void InstallFactory();
  void Start();
  void Run(Request request, Vodove::PluginInstantiatorHandler* handler);

  std::unique_ptr<Signal<void>> changed_;
  DSP::AutoDSPSet* set_;
  DSP::ElementHost* host_;
  std::unique_ptr<DSP::MainThreadDispatcher> dispatcher_;
  std::unique_ptr<Vodove::PluginManager> manager_;
};
