#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <vector>

#include "TsBase/Util/ArrayRef.h"
#include "TsBase/Util/Exception.h"
#include "TsBase/Util/Signal.h"
#include "dsp/chain/ElementChain.h"
#include "dsp/chain/ElementChainProcessor.h"
#include "dsp/element/DSPCommand.h"
#include "dsp/element/ElementDispatcher.h"

namespace DSP {

// A chain order that cannot be applied (a name given twice).
class ChainOrderError : public Exception::Base {
 public:
  using Exception::Base::Base;
};

class ElementChainManager;

// Carries a copy of the UI-side chain to the audio thread and brings the
// chain it replaced back to the UI thread, which deletes it with the command.
class SyncElementChainDSP : public DSPCommand {
 public:
  explicit SyncElementChainDSP(ElementChainManager* manager);
  ~SyncElementChainDSP() override;

  bool ExecuteDSP() override;
  bool ExecuteUI() override { return !executed_; }

  bool IsExecuted() const { return executed_; }
  const ElementChain* GetChain() const { return chain_; }

 private:
  ElementChainManager* manager_;
  ElementChain* chain_;
  bool executed_ = false;
};

// Resets every saved parameter of the element to its default on the UI side
// and applies the default extra bytes.
void ResetElementToDefaults(Element* element);

// The element "ElementChain": a user-ordered graph of elements, edited on the
// UI side and swapped into the audio thread as a complete copy at the start
// of a block. Elements taken out wait, reset, in a pool by name.
class ElementChainManager : public ElementDispatcher {
 public:
  typedef ElementChain::Node Node;
  typedef ElementChain::NodeOptions NodeOptions;

  ElementChainManager(ElementHost* host, ChannelConfig config, int maximumLane, float sampleRate);
  ~ElementChainManager() override;

  // ---- Editing (UI side only; thread 0 does nothing) ----
  Node AddElement(ElementThreadID thread, const std::shared_ptr<Element>& element,
                  const NodeOptions& options = NodeOptions());
  Node AddElements(ElementThreadID thread, const std::vector<std::shared_ptr<Element>>& elements,
                   const NodeOptions& options = NodeOptions());
  void RemoveNode(ElementThreadID thread, Node node);
  void RemoveNode(ElementThreadID thread, int id);
  // A cycle throws ChainCycleError and leaves both sides as they were.
  void AddEdge(ElementThreadID thread, Node from, Node to);
  void AddEdge(ElementThreadID thread, int from, int to);
  void AddEdge(ElementThreadID thread, const String& from, const String& to);
  void RemoveEdge(ElementThreadID thread, Node from, Node to);
  void RemoveEdge(ElementThreadID thread, int from, int to);
  void DisconnectNode(ElementThreadID thread, Node node);
  void DisconnectNode(ElementThreadID thread, int id);
  void RemoveInEdges(ElementThreadID thread, Node node);
  void RemoveInEdges(ElementThreadID thread, int id);
  void RemoveOutEdges(ElementThreadID thread, Node node);
  void RemoveOutEdges(ElementThreadID thread, int id);
  void Clear(ElementThreadID thread);
  void DisconnectAll(ElementThreadID thread);
  void ForgetElement(ElementThreadID thread, const String& name);

  // ---- Queries on the chain of that side ----
  Node FindNode(ElementThreadID thread, int id) const;
  Node FindNode(ElementThreadID thread, const String& name) const;
  bool HasNode(ElementThreadID thread, const String& name) const;
  unsigned GetInDegree(ElementThreadID thread, Node node) const;
  unsigned GetInDegree(ElementThreadID thread, int id) const;
  unsigned GetOutDegree(ElementThreadID thread, Node node) const;
  unsigned GetOutDegree(ElementThreadID thread, int id) const;
  bool GetNodeOption(Node node, unsigned flag) const;
  bool GetNodeOption(int id, unsigned flag) const;
  const ElementChain::Graph& GetGraph(ElementThreadID thread) const;
  virtual const ElementChain::Layout& GetLayout(ElementThreadID thread) const;
  ElementChain& GetUIChain() { return *uiChain_; }
  const ElementChain& GetChain(ElementThreadID thread) const;
  const std::map<String, std::shared_ptr<Element>>& GetElementPool() const { return pool_; }

  // ---- Order ----
  // Throws ChainOrderError for a name given twice; nothing changes then.
  void SetOrder(const std::vector<String>& order);
  std::vector<String> GetOrder() const { return order_; }
  void SetDefaultOrder(const std::vector<String>& order) { defaultOrder_ = order; }
  const std::vector<String>& GetDefaultOrder() const { return defaultOrder_; }
  void ApplyOrder();
  virtual std::vector<String> ParseOrder(array_ref<const uint8_t> bytes);
  static std::vector<uint8_t> WriteOrderBytes(const std::vector<String>& names);
  static std::vector<String> ReadOrderBytes(array_ref<const uint8_t> bytes);

  // Posts a copy of the UI-side chain to the audio thread.
  void SyncDSPChain();
  // Audio: the chain processor's count of calls that ran a module other than
  // by its repeated short way.
  uint64_t GetModuleBlockCount() const noexcept;

  // ---- Element overrides ----
  bool SupportsAudioConfigurationChange() const override { return true; }
  void PollParamChanges() override;
  unsigned GetNumParams() const override { return static_cast<unsigned>(params_.size()); }
  const ElementParamMap& GetParamMap() const override { return params_; }
  const ElementParamMap& GetParamMapConst() const override { return params_; }
  ParamValue GetParamValue(ElementThreadID thread, const String& name) const override;
  void SetParamValue(ElementThreadID thread, const String& name, const ParamValue& value) override;
  // Its parameters are its own table's, not the dispatcher's; a stored value
  // goes there too, as a stored state's.
  void SetStoredParamValue(ElementThreadID thread, const String& name, const ParamValue& value) override;
  ParamAttributes& GetParamInfo(const String& name) override;
  unsigned GetExtraBytesSize() override;
  void GetDefaultExtraBytes(uint8_t* buffer) override;
  unsigned GetDefaultExtraBytesSize() override;
  void GetExtraBytes(uint8_t* buffer) override;
  // Throws ChainOrderError for a stored order naming a module twice; the
  // chain and the order stay as they were.
  void SetExtraBytes(const uint8_t* buffer, unsigned size) override;

  Signal<void>& OrderApplied() { return orderApplied_; }
  Signal<void>& DSPChainChanged() { return dspChainChanged_; }
  Signal<void>& UIChainChanged() { return uiChainChanged_; }
  Signal<void>& NodesRemoved() { return nodesRemoved_; }
  Signal<const std::vector<uint8_t>&>& OrderStateLoading() { return orderStateLoading_; }

 protected:
  unsigned ComputeLatency(ElementThreadID thread) override;
  unsigned ComputeMaxLatency() override;
  void ResetDSP() override;
  void ProcessDSP(unsigned frames, float** channels) override;
  // The last block ran a series that left it as sane as it came.
  bool ReadsBlockOnly() const override { return seriesLeftScanned_; }
  // Its block runs the chain, whose modules take their own short ways; the
  // chain changes by command only.
  bool ProcessingRepeatsAsIs() const override { return true; }
  void OnAudioConfigurationChanged() override;
  void OnAfterUpdateUI() override;

  static void CheckUnique(const std::vector<String>& order);
  // The record's entries of each element whose parameters the chain holds
  // (its name, then the parameter's), upgraded as that element upgrades a
  // record of `elementVersion`.
  void UpgradeElementEntries(ElementParamData& data, unsigned elementVersion);

 private:
  friend class SyncElementChainDSP;
  ElementChain* SwapDSPChain(ElementChain* chain);
  ElementChain* DSPChain() const { return dspChain_.load(std::memory_order_acquire); }
  void RegisterElementParams(const std::shared_ptr<Element>& element);

  Signal<void> orderApplied_;
  Signal<void> dspChainChanged_;
  Signal<void> uiChainChanged_;
  Signal<void> nodesRemoved_;
  Signal<const std::vector<uint8_t>&> orderStateLoading_;
  int maximumLane_;
  std::atomic<ElementChain*> dspChain_{nullptr};
  std::unique_ptr<ElementChain> uiChain_;
  std::unique_ptr<ElementChainProcessor> processor_;
  bool seriesLeftScanned_ = false;
  std::vector<String> order_;
  std::vector<String> defaultOrder_;
  ElementParamMap params_;
  // The elements whose parameters params_ holds, by name.
  std::map<String, std::weak_ptr<Element>> registered_;
  std::map<String, std::shared_ptr<Element>> pool_;
  ParamAttributes unknownParam_;
};

}  // namespace DSP
