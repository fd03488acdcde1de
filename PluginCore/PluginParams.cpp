/*
 * Answers the host's parameter calls: it counts and describes the parameters, reads and writes
 * their values, and sends notices about them back to the host. There are two lists with separate
 * indexes, the host list from GetParamSet() and elementParams_, and an element record says whether
 * the same parameter also stands in the host list. Values cross as floats whatever kind the
 * parameter has. Slot 0 works on the processing side and any other slot on the UI side. A write
 * goes through SetValue and then AfterSet, which takes care of refreshes and pending latency work.
 */
#include <cmath>
#include <cstring>

#include "PluginCore/Plugin.h"
#include "TsBase/Util/DenormalGuard.h"
#include "TsBase/Util/Thread.h"

namespace {

// Cuts the text to fit and ends it with a zero: with a width of 8, a text of 10 bytes gives 7
// bytes and the zero at field[7]. The width must be at least 1, since width - 1 is unsigned.
void CopyText(char* field, size_t width, const String& text) {
  const size_t n = std::min<size_t>(text.Length(), width - 1);
  std::memcpy(field, text.CStr(), n);
  field[n] = 0;
}

// The registration of a thread as the processing thread for one call.
class ProcessingThreadScope {
 public:
  // When inactive, as for UI slots, the scope leaves the registration alone at both ends.
  ProcessingThreadScope(bool active, std::atomic<std::thread::id>& slot) : active_(active), slot_(slot) {
    if (active_) {
      saved_ = slot_;
      slot_ = std::this_thread::get_id();
    }
  }
  // Puts back what was there before instead of clearing it, so a call made from inside a running
  // block does not wipe out that block's own registration.
  ~ProcessingThreadScope() {
    if (active_) slot_ = saved_;
  }
  ProcessingThreadScope(const ProcessingThreadScope&) = delete;
  ProcessingThreadScope& operator=(const ProcessingThreadScope&) = delete;

 private:
  bool active_;
  std::atomic<std::thread::id>& slot_;
  std::thread::id saved_;
};

DSP::ElementThreadID Side(uint32_t slot) { return slot == 0 ? DSP::kDSPThread : DSP::kUIThread; }

// Fields shared by both record kinds.
struct RecordFields {
  // The index of the alternative held by the handle: 0 float, 1 bool, otherwise enum. It goes into
  // the record unchanged.
  uint32_t type = 0;
  float minimum = 0, maximum = 0, defaultValue = 0;
  String labels;
  // Borrowed from the described handle. Both list calls use it in the same loop pass, while the
  // handle is still in place.
  const DSP::ParamAttributes* attributes = nullptr;
};

// Brings the three kinds of parameter to one float form, so that FillCommon need not know the
// kind. A bool becomes 0 or 1, and an enum becomes its number.
RecordFields Describe(const DSP::ElementParamHandle& handle) {
  RecordFields r;
  r.type = uint32_t(handle.which());
  switch (handle.which()) {
    case 0: {
      const auto& p = boost::get<DSP::ElementParam<float>>(handle);
      r.minimum = p.GetRange().min;
      r.maximum = p.GetRange().max;
      r.defaultValue = p.GetDefault();
      r.attributes = &p.GetAttributes();
      break;
    }
    case 1: {
      const auto& p = boost::get<DSP::ElementParam<bool>>(handle);
      r.minimum = p.GetRange().min ? 1.0f : 0.0f;
      r.maximum = p.GetRange().max ? 1.0f : 0.0f;
      r.defaultValue = p.GetDefault() ? 1.0f : 0.0f;
      r.attributes = &p.GetAttributes();
      break;
    }
    default: {
      const auto& p = boost::get<DSP::ElementParamEnum>(handle);
      const value_range<unsigned> range = p.GetRange();
      r.minimum = float(range.min);
      r.maximum = float(range.max);
      r.defaultValue = float(p.GetDefault());
      r.attributes = &p.GetAttributes();
      // One string carries all the labels, separated by tabs in value order: a range of 0 to 2
      // gives three labels and two tabs. An inverted range leaves the string empty.
      if (range.max >= range.min) {
        std::vector<String> labels;
        for (unsigned i = range.min; i <= range.max; ++i) labels.push_back(p.GetLabel(i));
        if (labels.size() == size_t(range.max - range.min) + 1) r.labels = String::Join(String("\t"), labels);
      }
      break;
    }
  }
  return r;
}

// Works for both record types, as they share these field names. What differs between them is
// filled in by the callers. The attributes pointer must be set, which Describe does in every
// branch.
template <typename Record>
void FillCommon(Record& rec, const String& name, const RecordFields& f) {
  CopyText(rec.name, sizeof rec.name, name);
  CopyText(rec.units, sizeof rec.units, f.attributes->GetUnits());
  CopyText(rec.labels, sizeof rec.labels, f.labels);
  rec.type = f.type;
  rec.persistence = uint32_t(f.attributes->GetSerializeMode());
  rec.zero = 0;
  rec.minimum = f.minimum;
  rec.maximum = f.maximum;
  rec.defaultValue = f.defaultValue;
  rec.flag = f.attributes->GetFlag() ? 1 : 0;
  const int unit = f.attributes->GetUnitKind();
  // Codes 0 to 24 pass through and everything else shares 25, so -1 and 30 both arrive as 25.
  rec.unitCode = unit >= 0 && unit <= 24 ? uint32_t(unit) : 25u;
}

// The name alone would not do, because two elements can each have a parameter of the same name.
// The element has to match as well.
bool SameParam(const DSP::ElementParamHandle& a, const DSP::ElementParamHandle& b) {
  return a.which() == b.which() && DSP::GetHandleElement(a) == DSP::GetHandleElement(b) &&
         DSP::GetHandleName(a) == DSP::GetHandleName(b);
}

}  // namespace

int32_t Plugin::GetParameterCount(void* block) {
  *static_cast<uint32_t*>(block) = uint32_t(GetParamSet().GetParams().size());
  return kPluginDone;
}

// Sums over the live elements, while GetElementParameterList compares the count with
// elementParams_.size(). The table therefore has to be rebuilt whenever the set of elements
// changes, or the list call refuses the number given here.
int32_t Plugin::GetElementParameterCount(void* block) {
  unsigned count = 0;
  for (const auto& entry : GetDSPSet().GetElements()) count += entry.second->GetNumParams();
  *static_cast<uint32_t*>(block) = count;
  return kPluginDone;
}

int32_t Plugin::GetParameterList(uint32_t count, void* records) {
  const std::vector<DSP::HostParamEntry>& params = GetParamSet().GetParams();
  // The count must match exactly, so a caller holding a count from before a change is refused
  // before anything is written. A null pointer is accepted when there is nothing to list.
  if (count != params.size() || (count && !records)) return kPluginRefused;
  auto* out = static_cast<PluginParameterInfo*>(records);
  for (uint32_t i = 0; i < count; ++i) {
    const RecordFields f = Describe(params[i].param);
    FillCommon(out[i], params[i].hostName, f);
    out[i].one1 = 1;
    out[i].one2 = 1;
  }
  return kPluginDone;
}

int32_t Plugin::GetElementParameterList(uint32_t count, void* records) {
  if (count != elementParams_.size() || (count && !records)) return kPluginRefused;
  const std::vector<DSP::HostParamEntry>& hostParams = GetParamSet().GetParams();
  auto* out = static_cast<PluginElementParameterInfo*>(records);
  for (uint32_t i = 0; i < count; ++i) {
    const DSP::ElementParamHandle& handle = elementParams_[i];
    const RecordFields f = Describe(handle);
    DSP::ElementDispatcher* element = DSP::GetHandleElement(handle);
    // Parameter names can repeat between elements, so the element's name goes in front. A handle
    // without an element gets an empty first part.
    const String name =
        String("%1 %2").Arg(element ? element->GetName() : String()).Arg(DSP::GetHandleName(handle));
    FillCommon(out[i], name, f);
    out[i].isHostParameter = 0;
    out[i].isHostParameter2 = 0;
    // Searches the host list for the same parameter. hostIndex is written on a match alone, so it
    // has a meaning just when the two flags are 1.
    for (uint32_t h = 0; h < hostParams.size(); ++h) {
      if (SameParam(hostParams[h].param, handle)) {
        out[i].isHostParameter = 1;
        out[i].isHostParameter2 = 1;
        out[i].hostIndex = h;
        break;
      }
    }
  }
  return kPluginDone;
}

int32_t Plugin::GetValue(uint32_t slot, const DSP::ElementParamHandle& handle, float& out) const {
  const DSP::ElementThreadID side = Side(slot);
  switch (handle.which()) {
    case 0:
      out = boost::get<DSP::ElementParam<float>>(handle).GetValue(side);
      break;
    case 1:
      out = boost::get<DSP::ElementParam<bool>>(handle).GetValue(side) ? 1.0f : 0.0f;
      break;
    default:
      out = float(boost::get<DSP::ElementParamEnum>(handle).GetValue(side));
      break;
  }
  return kPluginDone;
}

// Returns whether the value really changed. Setting the value already held does nothing and spares
// AfterSet the refresh.
bool Plugin::SetValue(uint32_t slot, const DSP::ElementParamHandle& handle, float value) {
  const DSP::ElementThreadID side = Side(slot);
  const DSP::ParamValueSource source(DSP::kSourceHost, side);
  switch (handle.which()) {
    case 0: {
      const auto& p = boost::get<DSP::ElementParam<float>>(handle);
      if (p.GetValue(side) == value) return false;
      p.SetValue(side, value, source);
      return true;
    }
    case 1: {
      const auto& p = boost::get<DSP::ElementParam<bool>>(handle);
      // The host sends a float for a switch as well: 0.5 and above is on, 0.49 is off.
      const bool v = value >= 0.5f;
      if (p.GetValue(side) == v) return false;
      p.SetValue(side, v, source);
      return true;
    }
    default: {
      const auto& p = boost::get<DSP::ElementParamEnum>(handle);
      // Rounds to the nearest number, halves away from zero, so 1.5 selects 2. Anything that
      // rounds to zero or below becomes 0, which keeps a negative value out of the unsigned
      // conversion.
      const float rounded = std::round(value);
      const unsigned v = rounded <= 0 ? 0u : unsigned(rounded);
      if (p.GetValue(side) == v) return false;
      p.SetValue(side, v, source);
      return true;
    }
  }
}

// Follows each write, changed or not, because latency work may be waiting from earlier. The
// processing side leaves a mark and runs its own pending latency; the UI side applies the changes
// at once.
void Plugin::AfterSet(uint32_t slot, bool changed) {
  if (changed) {
    if (slot == 0) MarkParametersChanged();
    else RequestEditorRefresh();
  }
  if (slot == 0) {
    RunPendingProcessingLatency();
    return;
  }
  int32_t expected = 1;
  GetDSPSet().ApplyPendingChanges();
  // RunIdle tests the same flag. The exchange from 1 to 0 lets one of the two do the update, and
  // the other finds 0 and passes on.
  if (latencyPending_[1].compare_exchange_strong(expected, 0)) UpdateLatency(1, true);
}

int32_t Plugin::GetParameter(uint32_t slot, void* block) {
  auto& b = *static_cast<PluginValueRequest*>(block);
  const std::vector<DSP::HostParamEntry>& params = GetParamSet().GetParams();
  if (b.index >= params.size()) return kPluginRefused;
  ProcessingThreadScope scope(slot == 0, processThread_);
  return GetValue(slot, params[b.index].param, b.value);
}

int32_t Plugin::SetParameter(uint32_t slot, void* block) {
  auto& b = *static_cast<PluginValueRequest*>(block);
  std::vector<DSP::HostParamEntry>& params = GetParamSet().GetParams();
  if (b.index >= params.size()) return kPluginRefused;
  // The interceptor may take over the write by returning 1; then neither SetValue nor AfterSet
  // runs. It gets the list itself, which is indexed again below, so with any other answer entry
  // b.index must still be there.
  if (interceptor_ && interceptor_(interceptorUser_, slot, b.index, params) == 1) return kPluginDone;
  // Declared before the write so that it lasts through AfterSet, where the processing side's
  // latency work runs.
  ProcessingThreadScope scope(slot == 0, processThread_);
  Util::DenormalGuard guard;
  const bool changed = SetValue(slot, params[b.index].param, b.value);
  AfterSet(slot, changed);
  return kPluginDone;
}

int32_t Plugin::GetElementParameter(uint32_t slot, void* block) {
  auto& b = *static_cast<PluginValueRequest*>(block);
  if (b.index >= elementParams_.size()) return kPluginRefused;
  ProcessingThreadScope scope(slot == 0, processThread_);
  return GetValue(slot, elementParams_[b.index], b.value);
}

int32_t Plugin::SetElementParameter(uint32_t slot, void* block) {
  auto& b = *static_cast<PluginValueRequest*>(block);
  if (b.index >= elementParams_.size()) return kPluginRefused;
  ProcessingThreadScope scope(slot == 0, processThread_);
  Util::DenormalGuard guard;
  const bool changed = SetValue(slot, elementParams_[b.index], b.value);
  AfterSet(slot, changed);
  return kPluginDone;
}

// ---- Notices to the wrapper ----

void Plugin::SendNotice(uint32_t kind, DSP::Element* element, const String& param) {
  // While a configuration change runs, elements are being replaced and values restored, and the
  // host is not told of those as if they were edits.
  if (configChangeRunning_ || reconfiguring_ || !transform_) return;
  // Kinds 0 and 2 frame a gesture and are dropped without an open editor. Kind 1, a changed value,
  // goes out either way.
  if (kind != 1 && !IsEditorOpen()) return;
  auto* dispatcher = dynamic_cast<DSP::ElementDispatcher*>(element);
  const checked_value<unsigned> index = GetParamSet().FindParam(dispatcher, param);
  // A parameter that is not in the host list has no index the host could use, so nothing is sent.
  if (!index.valid()) return;
  float value = 0;
  GetValue(kPluginUISlot, GetParamSet().GetParams()[index.get()].param, value);
  PluginParameterNotice notice{kind, index.get(), value};
  // The editor is told on the main thread alone; from other threads the notice still reaches the
  // host.
  if (PluginEditor* editor = Util::Thread::IsMainThread() ? LiveEditor() : nullptr) editor->onParamChanged(element, param);
  CallHost(kHostParameterNotice, kPluginUISlot, &notice);
}

void Plugin::BeginParamGesture(DSP::Element* element, const String& param) { SendNotice(0, element, param); }
void Plugin::EndParamGesture(DSP::Element* element, const String& param) { SendNotice(2, element, param); }
void Plugin::ParamValueChanged(DSP::Element* element, const String& param) { SendNotice(1, element, param); }
