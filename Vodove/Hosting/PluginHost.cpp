#include "Vodove/Hosting/PluginHost.h"

#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

#include "TsBase/Util/ByteStream.h"
#include "Vodove/Hosting/ElementHostImpl.h"
#include "Vodove/Hosting/LV2Plugin.h"
#include "Vodove/Hosting/VSTPlugin.h"
#include "app-frame/AppLog.h"

namespace Vodove {

namespace {

constexpr uint32_t kMaxIdentityTextBytes = 200000;

std::mutex& factoryMutex() {
  static std::mutex m;
  return m;
}

TestableDSPPluginFactory& testableFactory() {
  static TestableDSPPluginFactory f;
  return f;
}

struct Made {
  std::unique_ptr<Plugin> plugin;
  PluginLoadResult result = Failed;
};

// A VST plug-in and the load result its failure stands for.
Made makeVST(const Util::FilePath& path, DSP::ChannelConfig config, bool scanOnly, unsigned maxBlock,
             const String& vendor, float rate, const String& product) {
  Made m;
  {
    std::unique_ptr<VSTPlugin> p(
        new VSTPlugin(path, config, scanOnly, checked_value<uint32_t>(maxBlock), vendor, rate, product));
    const checked_value<bool> editor = p->hasEditor();
    if (p->isLoaded())
      m.result = Loaded;
    else if (p->getExportsPluginCore())
      m.result = OwnPlugin;
    else if (p->getAskedShellCategory())
      m.result = ShellPlugin;
    else if (editor.valid() && !editor.get())
      m.result = NoEditor;
    else if (p->isArchitectureCompatible())
      m.result = Failed;
    else
      m.result = IncompatibleArchitecture;
    m.plugin = std::move(p);
  }
  return m;
}

// An LV2 plug-in and the load result of its failure stage.
Made makeLV2(const String& uri, DSP::ChannelConfig config, bool scanOnly, float rate, unsigned maxBlock) {
  Made m;
  {
    std::unique_ptr<LV2Plugin> p(new LV2Plugin(uri, config, scanOnly, rate, checked_value<uint32_t>(maxBlock)));
    if (p->isLoaded())
      m.result = Loaded;
    else if (p->getFailureStage() == 1)
      m.result = NotFound;
    else if (p->getFailureStage() == 2)
      m.result = UnsupportedChannels;
    else if (p->getFailureStage() == 3)
      m.result = Refused;
    else
      m.result = Failed;
    m.plugin = std::move(p);
  }
  return m;
}

}  // namespace

PluginHost::PluginHost(DSP::ElementHost* host, DSP::ChannelConfig config, PluginPathResolver* resolver,
                       PluginInstantiator* inst, const String& vendor, float sampleRate, const String& product)
    : DSP::ElementDispatcher(host, String("PluginHost"), config, 0, 0, sampleRate, 1),
      pathResolver(resolver),
      instantiator(inst),
      vendorName(vendor),
      productName(product),
      pluginLock(String("PluginHost Plugin Critical Section")),
      engineHost(dynamic_cast<ElementHostImpl*>(host)) {
  registerFloatParam(0, "Dirty Flag", value_range<float>(0.0f, 1.0f), 0.0f, &dirtyFlag);
  finishParamRegistration();
}

PluginHost::~PluginHost() {
  if (instantiator)
    instantiator->requestRelease(this);
  else
    releasePlugin();
  plugin.reset();
}

void PluginHost::setTestableDSPPluginFactory(TestableDSPPluginFactory factory) {
  std::lock_guard<std::mutex> hold(factoryMutex());
  testableFactory() = std::move(factory);
}

void PluginHost::setPluginID(const PluginID& id, bool fullLoad) {
  if (id == pluginID) return;
  pluginID = id;
  requestInstantiation(!fullLoad);
}

void PluginHost::requestInstantiation(bool trialOnly) {
  Atomic::ScopedLock hold(pluginLock);
  scanOnly = trialOnly;
  requestInProgress = true;
  loadResult = Loaded;
  loadResultValid = false;
  loadFailureReason = String();
  if (plugin) {
    if (instantiator)
      instantiator->requestRelease(this);
    else
      releasePlugin();
  }
  if (instantiator)
    instantiator->requestInstantiation(this);
  else
    instantiate(nullptr);
  noteLatencyChange();
  scanOnly = false;
  requestInProgress = false;
}

void PluginHost::replacePlugin(std::unique_ptr<Plugin> next) {
  std::unique_ptr<Plugin> old;
  // During a request the requester holds the plug-in lock, possibly on another
  // thread that waits for this one: the processing thread is kept out already.
  Atomic::ScopedLock hold(requestInProgress ? nullptr : &pluginLock);
  old = std::move(plugin);
  plugin = std::move(next);
  initialState.clear();
}

void PluginHost::fail(PluginLoadResult result, const String& reason) {
  loadResult = result;
  loadResultValid = true;
  replacePlugin(nullptr);
  if (scanOnly) return;
  if (!reason.IsEmpty()) {
    // Its own words, which it has written to the log already.
    loadFailureReason = reason;
    return;
  }
  switch (result) {
    case NotFound: loadFailureReason = String("it is not installed"); break;
    case IncompatibleArchitecture: loadFailureReason = String("it is built for another processor"); break;
    case UnsupportedChannels: loadFailureReason = String("its inputs and outputs do not fit the chain's channels"); break;
    case Refused: loadFailureReason = String("it is refused"); break;
    case ShellPlugin: loadFailureReason = String("it is a shell of several plug-ins"); break;
    case NoEditor: loadFailureReason = String("it has no editor"); break;
    case OwnPlugin: loadFailureReason = String("it is a plug-in of this suite"); break;
    default: loadFailureReason = String("it could not be made"); break;
  }
  AppLog::writef("plug-in", "%s: not loaded: %s", pluginID.ToString().CStr(), loadFailureReason.CStr());
}

void PluginHost::instantiate(PluginInstantiator* provider) {
  try {
    const DSP::ChannelConfig config = GetChannelConfig();
    const float rate = GetSampleRate();
    switch (pluginID.kind) {
      case PluginID::AU:
        // No Audio Unit component is ever found on this platform.
        replacePlugin(nullptr);
        fail(NotFound);
        return;
      case PluginID::VST: {
        Util::FilePath path = pluginID.vstPath;
        if (path.IsEmpty() && pathResolver)
          path = pathResolver->resolve(pluginID.vstPath, pluginID.vstPathText, pluginID.vstUniqueID);
        if (path.IsEmpty()) {
          fail(NotFound);
          return;
        }
        replacePlugin(nullptr);
        Made made = makeVST(path, config, scanOnly, GetMaxBlockSize(), vendorName, rate, productName);
        replacePlugin(std::move(made.plugin));
        if (made.result == Loaded) break;
        fail(made.result);
        return;
      }
      case PluginID::LV2: {
        replacePlugin(nullptr);
        Made made = makeLV2(pluginID.lv2URI, config, scanOnly, rate, GetMaxBlockSize());
        String reason;
        if (made.result != Loaded && made.plugin) reason = static_cast<LV2Plugin*>(made.plugin.get())->getFailureReason();
        replacePlugin(std::move(made.plugin));
        if (made.result == Loaded) break;
        fail(made.result, reason);
        return;
      }
      case PluginID::TDSP: {
        UI::Canvas* canvas = provider ? provider->getCanvas() : nullptr;
        TestableDSPPluginFactory factory;
        {
          std::lock_guard<std::mutex> hold(factoryMutex());
          factory = testableFactory();
        }
        DSP::ElementHost* host = GetHost();
        replacePlugin(factory && host ? factory(pluginID.tdsp, rate, config, *host, canvas) : nullptr);
        if (plugin && plugin->isLoaded()) break;
        fail(Failed);
        return;
      }
      default:
        return;
    }
    loadResult = Loaded;
    loadResultValid = true;
    if (!scanOnly && plugin) plugin->saveState(DSP::kUIThread, initialState);
  } catch (const std::exception&) {
    fail(Failed);
  } catch (...) {
    fail(Failed);
  }
}

void PluginHost::releasePlugin() { replacePlugin(nullptr); }

void PluginHost::restoreInitialState() {
  if (!plugin || initialState.empty()) return;
  plugin->restoreState(DSP::kUIThread, static_cast<uint32_t>(initialState.size()), initialState.data());
}

std::vector<uint8_t> PluginHost::writeExtraBytes() {
  Util::ByteStream out;
  out.SetByteOrder(Util::DataStream::LittleEndian);
  try {
    const String text = pluginID.ToString();
    out.WriteValue(static_cast<uint32_t>(text.Length()));
    out.WriteBytes(text.Length(), text.CStr());
    if (plugin) {
      std::vector<uint8_t> state;
      plugin->saveState(DSP::kUIThread, state);
      if (!state.empty()) out.WriteBytes(static_cast<unsigned>(state.size()), state.data());
    }
  } catch (const Util::Exception::DataStreamIO&) {
    // What was written stands.
  }
  return out.GetBuffer();
}

unsigned PluginHost::GetExtraBytesSize() {
  lastExtraBytesSize = static_cast<unsigned>(writeExtraBytes().size());
  return lastExtraBytesSize;
}

void PluginHost::GetExtraBytes(uint8_t* buffer) {
  if (!buffer) return;
  const std::vector<uint8_t> bytes = writeExtraBytes();
  // A state that changed size since the size was asked for would not fit.
  if (bytes.size() != lastExtraBytesSize) return;
  if (!bytes.empty()) std::memcpy(buffer, bytes.data(), bytes.size());
}

void PluginHost::GetDefaultExtraBytes(uint8_t* /*buffer*/) {
  // The default extra bytes are empty: there is nothing to fill.
}

void PluginHost::SetExtraBytes(const uint8_t* buffer, unsigned size) {
  if (!buffer || size == 0) {
    pluginID = PluginID();
    requestInstantiation(false);
    return;
  }
  try {
    Util::ByteStream in(size, buffer);
    in.SetByteOrder(Util::DataStream::LittleEndian);
    uint32_t length = 0;
    in.ReadValue(length);
    if (length > kMaxIdentityTextBytes || length > in.GetRemaining()) return;
    std::string text(length, '\0');
    if (length) in.ReadBytes(length, &text[0]);
    PluginID id;
    if (!PluginID::FromString(id, String(text))) return;
    if (id != pluginID) {
      pluginID = id;
      requestInstantiation(false);
    }
    const unsigned remaining = in.GetRemaining();
    if (remaining && plugin) {
      std::vector<uint8_t> state(remaining);
      in.ReadBytes(remaining, state.data());
      plugin->restoreState(DSP::kUIThread, remaining, state.data());
    }
  } catch (const Util::Exception::DataStreamIO&) {
    // A short or damaged block changes nothing further.
  }
}

bool PluginHost::ProcessRegions(DSP::ElementOfflineHost& host) {
  if (!plugin) return false;
  if (plugin->isOfflineCapable()) return plugin->processRegions(host);
  return DSP::ElementDispatcher::ProcessRegions(host);
}

checked_value<uint32_t> PluginHost::getOptionalValue() {
  return plugin ? plugin->getOptionalValue() : checked_value<uint32_t>();
}

unsigned PluginHost::ComputeLatency(DSP::ElementThreadID thread) {
  if (thread == DSP::kDSPThread) {
    // The processing side never waits for a swap of the plug-in.
    Atomic::ScopedTryLock hold(pluginLock);
    if (!hold.IsLocked() || !plugin) return 0;
    return plugin->getLatency(thread);
  }
  // The UI side waits out a block in progress, which holds the lock briefly,
  // but not a request: its requester may be waiting for this thread.
  for (;;) {
    {
      Atomic::ScopedTryLock hold(pluginLock);
      if (hold.IsLocked()) return plugin ? plugin->getLatency(thread) : 0;
    }
    if (requestInProgress.load()) return 0;
    std::this_thread::yield();
  }
}

void PluginHost::ResetDSP() {
  Atomic::ScopedTryLock hold(pluginLock);
  if (hold.IsLocked() && plugin) plugin->reset();
}

TransportInfo PluginHost::currentTransport() {
  if (engineHost) return engineHost->getTransport();
  DSP::TransportInfo info;
  GetTransportInfo(info);
  TransportInfo t;
  if (info.kind != 0 || info.valid) t.running = info.playing ? 1u : 0u;
  if (info.valid) t.position = static_cast<uint64_t>(info.samplePosition);
  return t;
}

void PluginHost::noteLatencyChange() {
  if (DSP::ElementHost* host = GetHost()) host->NotifyParamChange(DSP::kUIThread);
  processingLatencyNotice.store(true, std::memory_order_release);
}

void PluginHost::processAudio(unsigned frames, float** channels) {
  // The processing side's readers hear of a change from its next block, as
  // of any element's processing-side change (read first: almost every block
  // finds nothing).
  if (processingLatencyNotice.load(std::memory_order_relaxed) &&
      processingLatencyNotice.exchange(false, std::memory_order_acq_rel))
    if (DSP::ElementHost* host = GetHost()) host->NotifyProcessingSideChange();
  Atomic::ScopedTryLock hold(pluginLock);
  if (!hold.IsLocked() || !plugin) return;
  plugin->process(currentTransport());
  plugin->render(frames, GetNumChannels(), channels);
}

void PluginHost::OnAfterUpdateUI() {
  if (!plugin) return;
  plugin->idle();
  // A latency the plug-in changed by itself reaches the latency readers as
  // a swap's does.
  if (plugin->takeLatencyChanged()) noteLatencyChange();
  if (!plugin->hasChanged()) return;
  // A value equal to the current one would be dropped as no change.
  const float current = GetFloatParam(DSP::kUIThread, 0);
  float next = random.NextFloat();
  for (int i = 0; i < 4 && next == current; ++i) next = random.NextFloat();
  if (next == current) next = current < 0.5f ? current + 0.5f : current - 0.5f;
  SetFloatParam(DSP::kUIThread, 0, next);
  plugin->clearChanged();
}

}  // namespace Vodove
