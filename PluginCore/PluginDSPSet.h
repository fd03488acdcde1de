#pragma once

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "TsBase/Util/Dictionary.h"
#include "TsBase/Util/String.h"
#include "dsp/element/ElementDispatcher.h"
#include "dsp/element/ElementStateDictionary.h"

namespace DSP {

class DSPSetBase;

// What a plug-in instance needs of the DSP set its transform owns: the
// elements by name (walked in ascending name order), their state as one
// "DSP Elements" dictionary, and the UI-side steps.
class PluginDSPSet {
 public:
  typedef std::map<String, ElementDispatcher*> ElementMap;

  virtual ~PluginDSPSet() = default;
  virtual const ElementMap& GetElements() const = 0;
  ElementDispatcher* GetElement(const String& name) const;
  // Shared references to the elements, for a holder that keeps them alive
  // across a rebuild (an open editor still shows them); empty when the set
  // does not share its elements.
  virtual std::vector<std::shared_ptr<const void>> ShareElements() const { return {}; }

  // Every element applies the parameter changes queued for its UI side.
  virtual void ApplyPendingChanges();
  // The UI idle step; the answer is handed to the transform's idle hook.
  virtual unsigned Idle();
  // Brings the set's bookkeeping up to date after a latency change.
  virtual void Refresh() {}
  // The full DSP set behind this one when it only shows another set's
  // elements (null otherwise): what the developer console's parameter
  // commands walk.
  virtual DSPSetBase* GetUnderlyingSet() const { return nullptr; }

  void WriteState(Util::DictionaryWriter& writer) const;
  void WriteDefaultState(Util::DictionaryWriter& writer) const;
  // Reads a state text; elements whose name matches stored data with
  // values load it. Throws when the text cannot be read, before anything is
  // applied.
  void RestoreState(Util::DictionaryReader& reader, const std::vector<uint8_t>& text);
  // The two halves of RestoreState: reading the per-element data (throws on
  // a text that is not a state; changes nothing) and loading it.
  std::vector<ElementParamData> ReadState(Util::DictionaryReader& reader, const std::vector<uint8_t>& text) const;
  void LoadState(std::vector<ElementParamData>& records);
  // (comparable, equal) over the stored elements that exist in the set.
  std::pair<bool, bool> CompareState(Util::DictionaryReader& reader, const std::vector<uint8_t>& text,
                                     float tolerance) const;
};

}  // namespace DSP
