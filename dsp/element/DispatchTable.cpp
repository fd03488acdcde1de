#include "dsp/element/DispatchTable.h"

namespace DSP {

DispatchTable::~DispatchTable() {
  while (!records_.empty()) records_.pop_back();
}

ParamValue DispatchTable::GetValue(ElementThreadID thread, unsigned index) const {
  DispatchInfoBase* r = GetRecord(index);
  if (!r) return ParamValue(0.0f);
  const bool dsp = IsDSPSide(thread);
  switch (r->GetType()) {
    case kParamFloat: {
      auto* i = static_cast<DispatchInfo<float>*>(r);
      return ParamValue(dsp ? i->GetDSPValue() : i->GetUIValue());
    }
    case kParamBool: {
      auto* i = static_cast<DispatchInfo<bool>*>(r);
      return ParamValue(dsp ? i->GetDSPValue() : i->GetUIValue());
    }
    case kParamEnum: {
      auto* i = static_cast<DispatchInfo<unsigned>*>(r);
      return ParamValue(dsp ? i->GetDSPValue() : i->GetUIValue());
    }
  }
  return ParamValue(0.0f);
}

bool DispatchTable::SetValue(ElementThreadID thread, unsigned index, const ParamValue& value,
                             ParamValueSource source) {
  DispatchInfoBase* r = GetRecord(index);
  if (!r || r->GetType() != static_cast<ParamType>(value.which())) return false;
  switch (r->GetType()) {
    case kParamFloat:
      return static_cast<DispatchInfo<float>*>(r)->SetValue(thread, boost::get<float>(value), source);
    case kParamBool:
      return static_cast<DispatchInfo<bool>*>(r)->SetValue(thread, boost::get<bool>(value), source);
    case kParamEnum:
      return static_cast<DispatchInfo<unsigned>*>(r)->SetValue(thread, boost::get<unsigned>(value), source);
  }
  return false;
}

void DispatchTable::AddPendingCommand(unsigned index) {
  if (DispatchInfoBase* r = GetRecord(index)) r->AddPendingCommand();
}

void DispatchTable::RemovePendingCommand(unsigned index) {
  if (DispatchInfoBase* r = GetRecord(index)) r->RemovePendingCommand();
}

bool DispatchTable::HasPendingCommands(unsigned index) const {
  DispatchInfoBase* r = GetRecord(index);
  return r && r->GetPendingCommands() != 0;
}

DispatchTable::ChangeBatch DispatchTable::PullDSPValues() {
  ChangeBatch batch{this, false};
  for (auto& r : records_)
    if (r->PullDSPValue()) batch.anyChanged = true;
  return batch;
}

void DispatchTable::NotifyChanges(const ChangeBatch& batch) {
  for (auto& r : batch.table->records_) r->NotifyChanged();
}

void DispatchTable::ReapplyDSPValues() {
  for (auto& r : records_) r->ReapplyDSPValue();
}

}  // namespace DSP
