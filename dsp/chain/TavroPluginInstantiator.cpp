#include "dsp/chain/TavroPluginInstantiator.h"

#include "dsp/chain/AutoDSPSet.h"
#include "dsp/chain/CompositeElement.h"
#include "dsp/chain/TavroPluginHost.h"

TavroPluginInstantiator::TavroPluginInstantiator(DSP::AutoDSPSet* set, DSP::ElementHost* host,
                                                 std::unique_ptr<DSP::PluginHostingLayer> hostingLayer)
    : set_(set), host_(host), layer_(std::move(hostingLayer)) {
  if (set_ && set_->GetSerialChainController()) {
    InstallFactory();
    set_->SerialChainControllerCreated().connect(this, [this]() { InstallFactory(); });
  }
}

TavroPluginInstantiator::~TavroPluginInstantiator() {
  layer_.reset();
  changed_.reset();
}

void TavroPluginInstantiator::InstallFactory() {
  if (DSP::SerialChainController* controller = set_->GetSerialChainController())
    controller->setElementFactory([this](const String& name) { return CreateElementForName(name); });
}

Signal<void>& TavroPluginInstantiator::PluginChanged() {
  if (!changed_) changed_.reset(new Signal<void>());
  return *changed_;
}

bool TavroPluginInstantiator::instantiate(DSP::PluginInstantiatorHandler& handler) {
  if (!host_ || host_->IsNotProcessingThread()) handler.instantiate(*this);
  else handler.requestOnMainThread(true);
  return true;
}

void TavroPluginInstantiator::release(DSP::PluginInstantiatorHandler& handler) {
  if (!host_ || host_->IsNotProcessingThread()) handler.release();
  else handler.requestOnMainThread(false);
}

std::shared_ptr<DSP::CompositeElement> TavroPluginInstantiator::AddHosted(
    const std::shared_ptr<DSP::ElementDispatcher>& hosted, const String& name, const String& identity,
    DSP::AutoDSPSet* target) {
  DSP::ElementDescription description;
  description.Name = target->GetUniqueElementName(name);
  description.HasBypass = checked_value<bool>(true);
  description.HasSoloMute = checked_value<bool>(true);
  description.HasAutoGain = checked_value<bool>(true);
  description.IsPluginElement = checked_value<bool>(true);
  description.PluginIdentity = identity;
  auto composite = std::make_shared<DSP::CompositeElement>(hosted, description);
  composite->EnableInputCapture(true);
  target->AddElementToChain(DSP::kUIThread, composite);
  return composite;
}

std::shared_ptr<DSP::CompositeElement> TavroPluginInstantiator::CreatePluginElement(const String& identity,
                                                                                    const String& name,
                                                                                    DSP::AutoDSPSet* target) {
  if (!target) target = set_;
  if (!target) return nullptr;
  auto hosted = std::make_shared<Tavro::TavroPluginHost>(host_, target->GetChannelConfig(), this,
                                                         target->GetSampleRate());
  hosted->setPluginID(identity, true);
  if (!hosted->HasPluginInstance()) return CreatePlaceholderElement(name, target);
  if (Controller::FloatParam* dirty = hosted->GetFloatController(String("Dirty Flag")))
    dirty->valueChanged.connect(this, [this](const float&) { PluginChanged()(); });
  String elementName = name;
  if (elementName.IsEmpty() && layer_) elementName = layer_->GetPluginName(identity);
  return AddHosted(hosted, elementName, identity, target);
}

std::shared_ptr<DSP::CompositeElement> TavroPluginInstantiator::CreatePlaceholderElement(const String& name,
                                                                                         DSP::AutoDSPSet* target) {
  if (!target) target = set_;
  if (!target) return nullptr;
  auto hosted = std::make_shared<Tavro::TavroPluginHost>(host_, target->GetChannelConfig(), this,
                                                         target->GetSampleRate());
  return AddHosted(hosted, name, String(), target);
}

std::shared_ptr<DSP::Element> TavroPluginInstantiator::CreateElementForName(const String& name) {
  if (!set_) return nullptr;
  String identity;
  if (auto* manager = dynamic_cast<DSP::TavroElementChainManager*>(set_->GetElement(String("ElementChain")).get()))
    identity = manager->GetPluginIdentity(name);
  if (identity.IsEmpty() && layer_) {
    for (const String& known : layer_->GetKnownPluginIdentities())
      if (layer_->GetPluginName(known) == name) {
        identity = known;
        break;
      }
  }
  const bool valid = layer_ && !identity.IsEmpty() && layer_->IsValidIdentity(identity);
  if (!valid) {
    CreatePlaceholderElement(name, set_);
    return nullptr;
  }
  return CreatePluginElement(identity, name, nullptr);
}
