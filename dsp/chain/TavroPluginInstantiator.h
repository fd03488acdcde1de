#pragma once

#include <memory>

#include "TsBase/Util/Signal.h"
#include "TsBase/Util/Trackable.h"
#include "dsp/chain/PluginHosting.h"
#include "dsp/element/ElementHost.h"

namespace DSP {
class AutoDSPSet;
class CompositeElement;
class ElementDispatcher;
class Element;
}  // namespace DSP

// Brings external plug-ins into the module chain: builds hosted elements
// inside composites, names the elements a stored chain lacks, and runs
// every load and unload off the audio thread. A request made on the audio
// thread is never waited for there: the element passes audio through until
// its UI side performs the request on the main thread.
class TavroPluginInstantiator : public DSP::PluginInstantiator, public Trackable {
 public:
  TavroPluginInstantiator(DSP::AutoDSPSet* set, DSP::ElementHost* host,
                          std::unique_ptr<DSP::PluginHostingLayer> hostingLayer);
  ~TavroPluginInstantiator() override;

  DSP::PluginHostingLayer* GetPluginManager() const { return layer_.get(); }
  DSP::PluginHostingLayer* GetHostingLayer() override { return layer_.get(); }

  bool instantiate(DSP::PluginInstantiatorHandler& handler) override;
  void release(DSP::PluginInstantiatorHandler& handler) override;

  std::shared_ptr<DSP::CompositeElement> CreatePluginElement(const String& identity, const String& name,
                                                             DSP::AutoDSPSet* target);
  std::shared_ptr<DSP::CompositeElement> CreatePlaceholderElement(const String& name, DSP::AutoDSPSet* target);
  std::shared_ptr<DSP::Element> CreateElementForName(const String& name);

  Signal<void>& PluginChanged();

 private:
  std::shared_ptr<DSP::CompositeElement> AddHosted(const std::shared_ptr<DSP::ElementDispatcher>& hosted,
                                                   const String& name, const String& identity,
                                                   DSP::AutoDSPSet* target);
  void InstallFactory();

  std::unique_ptr<Signal<void>> changed_;
  DSP::AutoDSPSet* set_;
  DSP::ElementHost* host_;
  std::unique_ptr<DSP::PluginHostingLayer> layer_;
};
