/*
 * Turns a plug-in identity or a stored element name into a composite element in a set's chain. A
 * name is looked up in the chain's stored identities, then among the manager's known plug-ins, and
 * goes on to CreatePluginElement; a failed lookup or load ends in a placeholder, and both kinds
 * join the chain through AddHosted. Load and release requests take a separate path through Run,
 * which picks the route by calling thread. Construction wires the dispatcher, the manager and the
 * chain's factory to this object, and the destructor undoes the first two before the members go.
 */
#include "dsp/chain/TavroPluginInstantiator.h"

#include "Vodove/Hosting/PluginManager.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/chain/CompositeElement.h"
#include "dsp/chain/MainThreadDispatcher.h"
#include "dsp/chain/TavroPluginHost.h"

TavroPluginInstantiator::TavroPluginInstantiator(DSP::AutoDSPSet* set, DSP::ElementHost* host,
                                                 Util::ConfigFile* config, Tasks::TaskMaster* taskMaster)
    : TavroPluginInstantiator(set, host, std::unique_ptr<Vodove::PluginManager>(
                                             new Vodove::PluginManager(config, taskMaster))) {}

// Members initialise in the order the class declares them, so the dispatcher and manager are both
// in place when Start uses them. A null manager is accepted; lookups then find nothing.
TavroPluginInstantiator::TavroPluginInstantiator(DSP::AutoDSPSet* set, DSP::ElementHost* host,
                                                 std::unique_ptr<Vodove::PluginManager> manager)
    : set_(set), host_(host), dispatcher_(new DSP::MainThreadDispatcher()), manager_(std::move(manager)) {
  Start();
}

void TavroPluginInstantiator::Start() {
  // The handler pointer travels as the message's data word, which needs unsigned long to be as
  // wide as a pointer. The kinds compared here are the Request values that Run sends.
  dispatcher_->SetHandler([this](unsigned kind, unsigned long data) -> unsigned long {
    auto* handler = reinterpret_cast<Vodove::PluginInstantiatorHandler*>(data);
    if (kind == kInstantiate)
      handler->instantiate(this);
    else
      handler->releasePlugin();
    return 1;
  });
  if (manager_) {
    manager_->setOutOfProcess(true);
    manager_->setPluginKindEnabled(Vodove::PluginID::AU, false);
    manager_->setPluginKindEnabled(Vodove::PluginID::VST, true);
    manager_->setPluginKindEnabled(Vodove::PluginID::DX, false);
    manager_->setPluginKindEnabled(Vodove::PluginID::LV2, true);
    manager_->setInstantiator(this);
  }
  // A set without a controller at this point gets neither the factory nor the signal connection.
  if (set_ && set_->GetSerialChainController()) {
    InstallFactory();
    // Each time the signal fires, the factory goes onto whatever controller the set returns then,
    // so a replacement controller can also build elements by name.
    set_->SerialChainControllerCreated().connect(this, [this]() { InstallFactory(); });
  }
}

// The dispatcher's handler captures this object and the manager holds a pointer to it, so both are
// cut off before any member is destroyed.
TavroPluginInstantiator::~TavroPluginInstantiator() {
  dispatcher_->Close();
  if (manager_) manager_->setInstantiator(nullptr);
  manager_.reset();
  changed_.reset();
}

void TavroPluginInstantiator::InstallFactory() {
  if (DSP::SerialChainController* controller = set_->GetSerialChainController())
    controller->setElementFactory([this](const String& name) { return CreateElementForName(name); });
}

// Creates the signal on first use. The reference stays valid until the destructor resets it, and
// later calls return the same signal.
Signal<void>& TavroPluginInstantiator::PluginChanged() {
  if (!changed_) changed_.reset(new Signal<void>());
  return *changed_;
}

void TavroPluginInstantiator::Run(Request request, Vodove::PluginInstantiatorHandler* handler) {
  if (!handler) return;
  // With no host there is no processing thread to ask about, so the request runs at once on the
  // calling thread.
  if (!host_ || host_->IsNotProcessingThread()) {
    if (request == kInstantiate)
      handler->instantiate(this);
    else
      handler->releasePlugin();
    return;
  }
  // The processing thread never waits for the main thread: a chain element
  // leaves the request for the main thread's next idle step.
  if (auto* chainHost = dynamic_cast<Tavro::TavroPluginHost*>(handler)) {
    chainHost->DeferToMainThread(request == kInstantiate);
    return;
  }
  // Any other handler (not run by an audio device): the main thread performs
  // it while this thread waits.
  dispatcher_->Send(request, reinterpret_cast<unsigned long>(handler));
}

void TavroPluginInstantiator::requestInstantiation(Vodove::PluginInstantiatorHandler* handler) {
  Run(kInstantiate, handler);
}

void TavroPluginInstantiator::requestRelease(Vodove::PluginInstantiatorHandler* handler) { Run(kRelease, handler); }

// Empty for three reasons: no manager, text that does not parse, or an identity of kind None.
String TavroPluginInstantiator::GetPluginName(const String& identity) const {
  Vodove::PluginID id;
  if (!manager_ || !Vodove::PluginID::FromString(id, identity) || id.kind == Vodove::PluginID::None) return String();
  return manager_->getPluginInfo(id).text;
}

String TavroPluginInstantiator::FindPluginIdentity(const String& name) const {
  if (!manager_ || name.IsEmpty()) return String();
  // Display texts need not be unique; the first match in the manager's order wins.
  for (const Vodove::PluginID& id : manager_->getKnownPluginIDs())
    if (manager_->getPluginInfo(id).text == name) return id.ToString();
  return String();
}

std::shared_ptr<DSP::CompositeElement> TavroPluginInstantiator::AddHosted(
    const std::shared_ptr<DSP::ElementDispatcher>& hosted, const String& name, const String& identity,
    DSP::AutoDSPSet* target) {
  DSP::ElementDescription description;
  // The set may alter the requested name to keep names unique, so callers should read the final
  // name from the composite and not assume their own.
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
  Vodove::PluginID id;
  if (!Vodove::PluginID::FromString(id, identity) || !id.IsValid()) return CreatePlaceholderElement(name, target);
  const String vendor = manager_ ? manager_->getHostVendor() : String();
  const String product = manager_ ? manager_->getHostProduct() : String();
  auto hosted = std::make_shared<Tavro::TavroPluginHost>(host_, target->GetChannelConfig(), this,
                                                         target->GetSampleRate(), vendor, product);
  // The outcome is tested straight after this call, so a plug-in that has not loaded by then is
  // replaced by a placeholder and this host object is dropped.
  hosted->setPluginID(id, true);
  // The placeholder of a plug-in that did not load keeps why, for its box.
  if (!hosted->HasPluginInstance()) return CreatePlaceholderElement(name, target, hosted->getLoadFailureReason());
  // Connected after the load, so changes of the flag during loading are not announced here. The
  // new value is ignored: setting and clearing both emit PluginChanged.
  if (Controller::FloatParam* dirty = hosted->GetFloatController(String("Dirty Flag")))
    dirty->valueChanged.connect(this, [this](const float&) { PluginChanged()(); });
  // The name falls back in steps: the caller's, then the manager's display text, then the one the
  // loaded plug-in reports.
  String elementName = name;
  if (elementName.IsEmpty()) elementName = GetPluginName(identity);
  if (elementName.IsEmpty() && hosted->getPlugin()) elementName = hosted->getPlugin()->getName();
  // Stores the parsed identity written back as text, not the caller's string.
  return AddHosted(hosted, elementName, id.ToString(), target);
}

std::shared_ptr<DSP::CompositeElement> TavroPluginInstantiator::CreatePlaceholderElement(const String& name,
                                                                                         DSP::AutoDSPSet* target,
                                                                                         const String& failure) {
  if (!target) target = set_;
  if (!target) return nullptr;
  // No plug-in is set on this host, so it only passes audio. The empty identity given to AddHosted
  // marks the element as standing for none.
  auto hosted = std::make_shared<Tavro::TavroPluginHost>(host_, target->GetChannelConfig(), this,
                                                         target->GetSampleRate());
  hosted->keepLoadFailureReason(failure);
  return AddHosted(hosted, name, String(), target);
}

std::shared_ptr<DSP::Element> TavroPluginInstantiator::CreateElementForName(const String& name) {
  if (!set_) return nullptr;
  String identity;
  // The identity stored with the chain takes precedence over a search by display text, which could
  // pick another plug-in of the same name. A missing or different element makes the cast null and
  // leaves the identity empty.
  if (auto* chain = dynamic_cast<DSP::TavroElementChainManager*>(set_->GetElement(String("ElementChain")).get()))
    identity = chain->GetPluginIdentity(name);
  if (identity.IsEmpty()) identity = FindPluginIdentity(name);
  Vodove::PluginID id;
  if (identity.IsEmpty() || !Vodove::PluginID::FromString(id, identity) || !id.IsValid()) {
    // AddHosted has already put the placeholder into the chain, so it is present there although
    // the caller receives null.
    CreatePlaceholderElement(name, set_);
    return nullptr;
  }
  return CreatePluginElement(identity, name, nullptr);
}
