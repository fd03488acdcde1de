#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "PluginCore/PluginDefinition.h"
#include "PluginCore/PluginInterface.h"
#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/CriticalSection.h"
#include "TsBase/Util/String.h"

// The two recursive sections of an instance: slot 1 takes the UI section,
// every other slot the processing section.
class ThreadController {
 public:
  explicit ThreadController(const String& name);
  virtual ~ThreadController();
  Atomic::CriticalSection* GetSection(uint32_t slot) const;
  const std::shared_ptr<Atomic::CriticalSection>& GetProcessingSection() const { return processing_; }
  const std::shared_ptr<Atomic::CriticalSection>& GetUISection() const { return ui_; }

 private:
  std::shared_ptr<Atomic::CriticalSection> processing_;
  std::shared_ptr<Atomic::CriticalSection> ui_;
};

// Display text of a host format; "?" for values outside the table.
String GetHostFormatName(uint32_t format);
// "en" 0, "ja" 1, "de" 2, "fr" 3, "it" 4, "es" 5, "ko" 6 after lower-casing;
// 7 for anything else.
unsigned GetLanguageIndex(const String& code);
// The language index of the first "Lang:" piece of an options text (pieces
// separated by '|'); invalid when there is none or its code is unknown.
checked_value<unsigned> ParseLanguageOption(const char* optionsText);
// Operation 28, sub-operation 10: a requested editor size constrained to
// the definition's bounds, the lower bound first.
void ConstrainEditorSize(const PluginDefinition& definition, int32_t& width, int32_t& height);

// Base of every plug-in instance: what the entry needs to dispatch to it.
//
// Threads: the host names a thread slot with every operation. Slot 0 is the
// host's processing thread: the entry only tries the processing section (a
// held section skips the block or refuses the operation), and an operation
// there allocates nothing, frees nothing and waits on no lock. Slot 1 is the
// UI thread: the entry waits for the UI section, and the operation may
// allocate and take locks. "Either slot" holds the section of the slot it
// came on. No exception leaves the entry: an operation that throws is
// refused.
class PluginCore {
 public:
  // The entry's create operation, on the thread that creates the instance.
  PluginCore(HostCallback hostCallback, uint64_t hostContext, const String& resourceFolder,
             const PluginLaunchOptions& options, const PluginDefinition& definition);
  virtual ~PluginCore();
  PluginCore(const PluginCore&) = delete;
  PluginCore& operator=(const PluginCore&) = delete;

  // Any: fixed at creation.
  uint32_t GetHostFormat() const { return hostFormat_; }
  String GetHostFormatName() const { return ::GetHostFormatName(hostFormat_); }
  checked_value<unsigned> GetLanguage() const { return language_; }
  const PluginDefinition& GetPluginDefinition() const { return definition_; }
  const PluginLaunchOptions& GetLaunchOptions() const { return options_; }
  const String& GetResourceFolder() const { return resourceFolder_; }
  ThreadController& GetThreadController() { return *threadController_; }
  // UI: ask the host once and keep the answer.
  String GetHostName();
  checked_value<float> GetHostVersion();
  // The slot named, which must be the calling thread's: one call of the
  // wrapper's callback, between WillCallHost and DidCallHost.
  int32_t CallHost(uint32_t operation, uint32_t slot, void* block);

  // State (operations 31, 32): slot 1.
  virtual uint64_t GetStateSize() { return 0; }
  virtual bool WriteDefaultState(uint64_t /*size*/, void* /*data*/) { return true; }
  virtual bool WriteState(uint64_t /*size*/, void* /*data*/) { return true; }
  // The state the host saves: as WriteState, and false also when a file the
  // state names could not be written (the bytes are filled all the same).
  virtual bool WriteSavedState(uint64_t size, void* data) { return WriteState(size, data); }
  virtual bool RestoreState(uint64_t /*size*/, const void* /*data*/, uint32_t /*version*/) { return true; }
  virtual bool CompareState(uint64_t /*size*/, const void* /*data*/, bool& equal, float /*tolerance*/) {
    equal = false;
    return true;
  }
  virtual bool RestoreStateChunk(uint32_t /*word*/, const PluginStateChunk* /*chunk*/) { return false; }

  // The thread of CallHost, around each call.
  virtual void WillCallHost() {}
  virtual void DidCallHost() {}

  // Operations 5, 6 and 2: either slot. Initialize is told the slot it came on.
  virtual void Initialize(uint32_t slot) = 0;
  virtual void Uninitialize() = 0;
  virtual void GetAllocationLog(uint32_t* count, uint32_t* constant, uint32_t* words, uint64_t* destination,
                                uint64_t* value1, uint64_t* value2) = 0;
  // Operations 8 to 16: either slot. On slot 0 a set is a processing-side set
  // (its callbacks run at once, allocation-free).
  virtual int32_t GetParameterCount(void* block) = 0;
  virtual int32_t GetParameterList(uint32_t count, void* records) = 0;
  virtual int32_t GetParameter(uint32_t slot, void* block) = 0;
  virtual int32_t SetParameter(uint32_t slot, void* block) = 0;
  virtual int32_t GetElementParameterCount(void* block) = 0;
  virtual int32_t GetElementParameterList(uint32_t count, void* records) = 0;
  virtual int32_t GetElementParameter(uint32_t slot, void* block) = 0;
  virtual int32_t SetElementParameter(uint32_t slot, void* block) = 0;
  virtual int32_t QueryEditorWindows(void* block) = 0;
  // Operation 17: either slot, while the host does not process; rebuilds
  // the set (allocates, takes both sections). On the processing slot it
  // never waits: while another thread holds the UI section it is refused
  // (false) with nothing changed, as a wait there could close a circle with
  // a UI-slot operation that holds the UI section and waits for processing.
  virtual bool SetAudioConfiguration(uint32_t slot, int32_t channelConfig, float sampleRate) = 0;
  // Operations 18, 19: either slot; the latency of that slot's side.
  virtual uint32_t GetLatency(uint32_t slot) = 0;
  virtual uint32_t RefreshLatency(uint32_t slot) = 0;
  // Operation 20: either slot; starting from slot 1 resets the elements
  // under the processing section (waits for it).
  virtual void SetProcessingState(uint32_t slot, bool started, bool quiet) = 0;
  // Operation 21: slot 0: resets the elements on the processing thread.
  virtual void onSettle() = 0;
  // Operation 22: slot 0, one block: BeginProcess, Process, EndProcess.
  virtual void BeginProcess(uint32_t /*word*/, void* /*area*/) {}
  virtual void Process(uint32_t frames, float** channels, const PluginTransportInfo* transport, bool flagA,
                       bool flagB, uint32_t auxCount, float** const* auxInputs, const uint32_t* auxCounts) = 0;
  virtual void EndProcess() {}
  // Operation 23: slot 0.
  virtual void ProcessSide(uint32_t /*frames*/, uint64_t /*value1*/, uint64_t /*value2*/) {}
  // Operations 24 to 27: any slot, under that slot's section; on slot 0
  // allocation- and lock-free.
  virtual uint32_t TransformQuery(uint32_t word) = 0;
  virtual void TransformSetValue(float value) = 0;
  virtual void TransformNotify() = 0;
  virtual bool TransformExchange(uint32_t a, uint32_t b, uint32_t c, uint64_t value, void* field1, bool& flag,
                                 void* field2) = 0;
  // Operations 28 to 30 (the editor, key and mouse events): slot 1.
  virtual bool instantiateUI(void* parentView, int32_t x, int32_t y, uint32_t windowKind, uint32_t hostValue,
                             bool frameFlag, bool trackAllocations) = 0;
  virtual void CloseEditor(bool saveSettings) = 0;
  virtual void EditorOperation2(void* /*block*/) {}
  virtual void EditorOperation3(void* /*block*/) {}
  virtual void InvalidateEditor() = 0;
  virtual uint8_t QueryEditor(void* block) = 0;
  virtual uint64_t GetEditorNativeView() = 0;
  virtual void SetEditorOrigin(int32_t x, int32_t y) = 0;
  virtual void SetEditorSize(int32_t width, int32_t height) = 0;
  virtual void ForwardKeyEvent(PluginKeyEvent& event) = 0;
  virtual void ForwardMouseEvent(PluginMouseEvent& event) = 0;
  // Operations 34 to 36 and 39: either slot.
  virtual int32_t GetCustomCount(void* block) = 0;
  virtual int32_t GetCustomItem(void* block) = 0;
  virtual int32_t SetCustomItem(void* block) = 0;
  virtual int32_t HandleHostProperty(uint32_t slot, uint32_t code, uint32_t size, void* data) = 0;
  // Operations 37, 38: either slot, without taking a section: a look-up in
  // the element map and a stored word; allocation- and lock-free.
  virtual int32_t QueryElement(PluginElementQuery& block) = 0;
  virtual int32_t StoreValue(const uint32_t* block) = 0;

  // Any: the blocks the processing slot skipped because another thread held
  // the processing section (the host was answered done, its buffers left as
  // they were).
  uint64_t GetSkippedBlockCount() const { return skippedBlocks_.load(std::memory_order_relaxed); }
  void NoteSkippedBlock() { skippedBlocks_.fetch_add(1, std::memory_order_relaxed); }

 private:
  std::atomic<uint64_t> skippedBlocks_{0};
  PluginLaunchOptions options_;
  checked_value<unsigned> language_;
  const PluginDefinition& definition_;
  std::function<int32_t(uint32_t, uint32_t, void*)> hostCall_;
  uint64_t hostContext_;
  String resourceFolder_;
  uint32_t hostFormat_;
  String hostName_;
  checked_value<float> hostVersion_;
  std::unique_ptr<ThreadController> threadController_;
};

// The entry: checks magic, operation, instance, block and thread slot, takes
// the slot's section and forwards to the instance. No exception leaves it: an
// operation that throws is refused (operation 31 answers its failure flag).
int32_t PluginCoreDispatch(PluginFactoryLookup lookup, int32_t magic, uint32_t operation, uint32_t threadSlot,
                           PluginCore* instance, void* block, uint64_t extra);
