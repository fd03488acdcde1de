#include "Vodove/Hosting/ElementPlugin.h"

#include <cmath>
#include <exception>

#include "TsBase/Util/ByteStream.h"
#include "TsBase/Util/DynamicLibrary.h"
#include "Vodove/Hosting/ElementHostImpl.h"
#include "dsp/element/Element.h"

namespace Vodove {

const char kElementFactoryCreateName[] = "ElementFactory_Create";
const char kElementFactoryDestroyName[] = "ElementFactory_Destroy";

namespace {

constexpr uint32_t kMaxExtraBytes = 100000000;
const PluginParamInfo kEmptyRange{0, 1.0f, 0.0f, 0.0f};

}  // namespace

struct ElementPlugin::ParamTable {
  struct Entry {
    String name;
    uint32_t kind = 0;
    DSP::ElementParamImplBase<float>* floatParam = nullptr;
    DSP::ElementParamImplBase<bool>* boolParam = nullptr;
    DSP::ElementParamEnumImplBase* enumParam = nullptr;
  };
  std::vector<Entry> entries;
  // The state block's bytes of the values.
  uint32_t valueBytes = 0;

  const Entry* at(uint32_t index) const { return index < entries.size() ? &entries[index] : nullptr; }
};

ElementPlugin::ElementPlugin(DSP::Element* e, DSP::ElementHost* h)
    : Plugin(e ? e->GetChannelConfig() : DSP::ChannelConfig(0), e ? e->GetSampleRate() : 0.0f), element(e), host(h) {
  if (element) buildParamTable();
}

ElementPlugin::ElementPlugin(DSP::ChannelConfig config, DSP::ElementHost* h, float rate)
    : Plugin(config, rate), host(h) {}

ElementPlugin::ElementPlugin(const Util::FilePath& bundle, unsigned index, DSP::ChannelConfig config,
                             DSP::ElementHost* h, float rate)
    : Plugin(config, rate), host(h) {
  try {
    library.reset(new Util::DynamicLibrary(bundle));
    if (!library->Load()) return;
    auto create = reinterpret_cast<ElementFactoryCreateFunction>(library->GetSymbol(kElementFactoryCreateName));
    auto destroy = reinterpret_cast<ElementFactoryDestroyFunction>(library->GetSymbol(kElementFactoryDestroyName));
    if (!create || !destroy) return;
    DSP::Element* made = create(index, host, config, rate);
    if (!made) return;
    element = made;
    destroyFunction = destroy;
    buildParamTable();
  } catch (const std::exception&) {
    // A bundle that cannot be opened leaves the plug-in unloaded.
  }
}

ElementPlugin::~ElementPlugin() {
  if (element && ownsElement) {
    if (destroyFunction)
      destroyFunction(element);
    else
      delete element;
  }
  element = nullptr;
  paramTable.reset();
  library.reset();
}

void ElementPlugin::attachElement(DSP::Element* e, bool owns) {
  if (element || !e) return;
  element = e;
  ownsElement = owns;
  buildParamTable();
}

void ElementPlugin::buildParamTable() {
  struct Visitor : boost::static_visitor<void> {
    ParamTable::Entry& entry;
    explicit Visitor(ParamTable::Entry& e) : entry(e) {}
    void operator()(const DSP::ElementParam<float>& p) const {
      entry.kind = 0;
      entry.floatParam = p.GetImpl();
    }
    void operator()(const DSP::ElementParam<bool>& p) const {
      entry.kind = 1;
      entry.boolParam = p.GetImpl();
    }
    void operator()(const DSP::ElementParamEnum& p) const {
      entry.kind = 2;
      entry.enumParam = p.GetEnumImpl();
    }
  };
  std::unique_ptr<ParamTable> table(new ParamTable);
  for (const auto& named : element->GetParamMap()) {
    ParamTable::Entry entry;
    entry.name = named.first;
    boost::apply_visitor(Visitor(entry), named.second);
    table->valueBytes += entry.kind == 1 ? 1 : 4;
    table->entries.push_back(entry);
  }
  paramTable = std::move(table);
}

String ElementPlugin::getName() { return element ? element->GetName() : String(); }

uint32_t ElementPlugin::getLatency(DSP::ElementThreadID thread) { return element ? element->GetLatency(thread) : 0; }

void ElementPlugin::idle() {
  if (element) element->UpdateUI();
}

uint32_t ElementPlugin::getNumParameters() {
  return paramTable ? static_cast<uint32_t>(paramTable->entries.size()) : 0;
}

String ElementPlugin::getParameterName(uint32_t index) {
  const ParamTable::Entry* e = paramTable ? paramTable->at(index) : nullptr;
  return e ? e->name : String();
}

PluginParamInfo ElementPlugin::getParameterInfo(uint32_t index) {
  const ParamTable::Entry* e = paramTable ? paramTable->at(index) : nullptr;
  if (!e) return kEmptyRange;
  PluginParamInfo info;
  info.kind = e->kind;
  if (e->floatParam) {
    const value_range<float> r = e->floatParam->GetRange();
    info.minimum = r.min;
    info.maximum = r.max;
    info.defaultValue = e->floatParam->GetDefault();
  } else if (e->boolParam) {
    info.minimum = 0.0f;
    info.maximum = 1.0f;
    info.defaultValue = e->boolParam->GetDefault() ? 1.0f : 0.0f;
  } else if (e->enumParam) {
    const value_range<unsigned> r = e->enumParam->GetRange();
    info.minimum = float(r.min);
    info.maximum = float(r.max);
    info.defaultValue = float(e->enumParam->GetDefault());
  } else {
    return kEmptyRange;
  }
  return info;
}

String ElementPlugin::getParameterLabel(uint32_t index) {
  const ParamTable::Entry* e = paramTable ? paramTable->at(index) : nullptr;
  return e && e->floatParam ? e->floatParam->GetAttributes().GetUnits() : String();
}

bool ElementPlugin::getParameterFlag(uint32_t index) {
  const ParamTable::Entry* e = paramTable ? paramTable->at(index) : nullptr;
  return e && e->floatParam ? e->floatParam->GetAttributes().GetFlag() : false;
}

String ElementPlugin::getParameterValueName(uint32_t index, uint32_t value) {
  const ParamTable::Entry* e = paramTable ? paramTable->at(index) : nullptr;
  return e && e->enumParam ? e->enumParam->GetLabel(value) : String();
}

float ElementPlugin::getParameterValue(DSP::ElementThreadID thread, uint32_t index) {
  const ParamTable::Entry* e = paramTable ? paramTable->at(index) : nullptr;
  if (!e) return 0.0f;
  if (e->floatParam) return e->floatParam->GetValue(thread);
  if (e->boolParam) return e->boolParam->GetValue(thread) ? 1.0f : 0.0f;
  if (e->enumParam) return float(e->enumParam->GetValue(thread));
  return 0.0f;
}

void ElementPlugin::setParameterValue(DSP::ElementThreadID thread, uint32_t index, float x) {
  const ParamTable::Entry* e = paramTable ? paramTable->at(index) : nullptr;
  if (!e) return;
  // A value of the side it is set on, so that parameters bound to it follow
  // on that side too.
  const DSP::ParamValueSource ownSide(DSP::kSourceOrdinary, thread);
  if (e->floatParam) {
    e->floatParam->SetValue(thread, x, ownSide);
  } else if (e->boolParam) {
    e->boolParam->SetValue(thread, x >= 0.5f, ownSide);
  } else if (e->enumParam) {
    // Half away from zero; nothing below the first value number exists.
    const double r = std::round(double(x));
    const unsigned v = r <= 0.0 ? 0u : (r >= 4294967295.0 ? 0xFFFFFFFFu : unsigned(r));
    e->enumParam->SetValue(thread, v, ownSide);
  }
}

void ElementPlugin::saveState(DSP::ElementThreadID thread, std::vector<uint8_t>& out) {
  out.clear();
  if (!element || !paramTable) return;
  try {
    Util::ByteStream s;
    s.SetByteOrder(Util::DataStream::LittleEndian);
    for (const ParamTable::Entry& e : paramTable->entries) {
      if (e.floatParam)
        s.WriteValue(e.floatParam->GetValue(thread));
      else if (e.boolParam)
        s.WriteValue(uint8_t(e.boolParam->GetValue(thread) ? 1 : 0));
      else if (e.enumParam)
        s.WriteValue(uint32_t(e.enumParam->GetValue(thread)));
      else
        s.WriteValue(uint32_t(0));
    }
    const unsigned n = element->GetExtraBytesSize();
    if (n > kMaxExtraBytes) return;
    s.WriteValue(uint32_t(n));
    std::vector<uint8_t> extra(n, 0);
    if (n) element->GetExtraBytes(extra.data());
    if (n) s.WriteBytes(n, extra.data());
    out = s.GetBuffer();
  } catch (const Util::Exception::DataStreamIO&) {
    out.clear();
  }
}

bool ElementPlugin::restoreState(DSP::ElementThreadID thread, uint32_t size, const uint8_t* bytes) {
  if (!element || !paramTable) return false;
  const uint32_t p = paramTable->valueBytes;
  const bool variable = element->HasExtraBytes();
  if (variable) {
    if (size < p) return false;
  } else if (uint64_t(size) != uint64_t(p) + 4 + element->GetExtraBytesSize()) {
    return false;
  }
  if (size && !bytes) return false;
  const DSP::ParamValueSource ownSide(DSP::kSourceOrdinary, thread);
  try {
    Util::ByteStream s(size, bytes);
    s.SetByteOrder(Util::DataStream::LittleEndian);
    for (const ParamTable::Entry& e : paramTable->entries) {
      if (e.floatParam) {
        float v = 0.0f;
        s.ReadValue(v);
        e.floatParam->SetValue(thread, v, ownSide);
      } else if (e.boolParam) {
        uint8_t v = 0;
        s.ReadValue(v);
        e.boolParam->SetValue(thread, v != 0, ownSide);
      } else {
        uint32_t v = 0;
        s.ReadValue(v);
        if (e.enumParam) e.enumParam->SetValue(thread, v, ownSide);
      }
    }
    std::vector<uint8_t> extra;
    bool useDefault = true;
    if (s.GetRemaining() > 0) {
      uint32_t n = 0;
      s.ReadValue(n);
      if (n > kMaxExtraBytes) return false;
      if (variable || n == element->GetExtraBytesSize()) {
        extra.resize(n);
        if (n) s.ReadBytes(n, extra.data());
        useDefault = false;
      }
    }
    if (useDefault) {
      extra.assign(element->GetDefaultExtraBytesSize(), 0);
      if (!extra.empty()) element->GetDefaultExtraBytes(extra.data());
    }
    element->SetExtraBytes(extra.empty() ? nullptr : extra.data(), static_cast<unsigned>(extra.size()));
    return true;
  } catch (const Util::Exception::DataStreamIO&) {
    return false;
  }
}

void ElementPlugin::reset() {
  if (element) element->Reset();
}

bool ElementPlugin::isRealtimeCapable() { return element ? element->IsRealtimeCapable() : false; }

void ElementPlugin::render(uint32_t frames, uint32_t /*channels*/, float** buffers) {
  if (element) element->Process(frames, buffers);
}

bool ElementPlugin::isOfflineCapable() { return element ? element->IsRenderCapable() : false; }

bool ElementPlugin::processRegions(DSP::ElementOfflineHost& offline) {
  return element ? element->ProcessOffline(offline) : false;
}

void ElementPlugin::onTransport(const TransportInfo& transport) {
  if (ElementHostImpl* engine = dynamic_cast<ElementHostImpl*>(host)) engine->setTransport(transport);
}

}  // namespace Vodove
