#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "PluginCore/HostParamSet.h"
#include "PluginCore/PluginEditor.h"
#include "PluginCore/PluginCore.h"
#include "PluginCore/Transform.h"
#include "PluginCore/UI/Model/HistoryDelegate.h"
#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/ConfigFile.h"
#include "TsBase/Util/Dictionary.h"
#include "TsBase/Util/FileStamps.h"
#include "TsBase/Util/Path.h"
#include "TsBase/Util/ScratchAllocator.h"
#include "TsBase/Util/SystemInfo.h"
#include "TsBase/Util/Trackable.h"
#include "dsp/blocks/PerformanceMonitor.h"
#include "dsp/element/ElementHost.h"
#include "math/FFTPool.h"

namespace Util {
class TaskQueue;
}  // namespace Util

class Plugin;

// Every piece of an instance's UI code runs between Enter and Leave; the
// host-call guard steps out of it while the wrapper runs.
class PluginUICodeToken {
 public:
  PluginUICodeToken(std::shared_ptr<Atomic::CriticalSection> section, Plugin* plugin);
  virtual ~PluginUICodeToken();
  Atomic::CriticalSection& GetSection() { return *section_; }
  virtual void Enter();
  virtual void Leave();
  void SetEnteredFunction(std::function<void()> f) { entered_ = std::move(f); }
  void SetLeavingFunction(std::function<void()> f) { leaving_ = std::move(f); }
  void Detach() { plugin_ = nullptr; }
  bool IsActive() const { return active_; }
  // Around a call into the wrapper.
  void BeforeHostCall();
  void AfterHostCall();

 private:
  std::shared_ptr<Atomic::CriticalSection> section_;
  Plugin* plugin_;
  int32_t nesting_ = 0;
  bool active_ = false;
  std::function<void()> entered_;
  std::function<void()> leaving_;
};

// The preferred language of the session ("en", "de", "es", "fr", "it" or
// "ja"); a code with a region or encoding ("de-DE", "de_DE.UTF-8") counts as
// its language. Reads LANGUAGE, LC_ALL, LC_MESSAGES and LANG, in this order.
String GetPreferredSystemLanguage();

// Host applications told apart by the process name.
int DetectHostApplication(const String& processName);
String GetHostApplicationDisplayName(int id);

// One plug-in instance: the entry's PluginCore, the host of every element of
// its DSP set and the delegate of its undo history.
class Plugin : public PluginCore, public DSP::ElementHost, public Trackable, public Util::HistoryDelegate {
 public:
  Plugin(PluginFactory& factory, HostCallback hostCallback, uint64_t hostContext, const String& resourceFolder,
         const PluginLaunchOptions& options, int32_t channelConfig, float sampleRate, bool flag,
         bool trackAllocations);
  ~Plugin() override;

  // ---- PluginCore ----
  uint64_t GetStateSize() override;
  bool WriteDefaultState(uint64_t size, void* data) override;
  // The state for the plug-in's own uses (history, rate changes).
  bool WriteState(uint64_t size, void* data) override;
  bool WriteSavedState(uint64_t size, void* data) override;
  bool RestoreState(uint64_t size, const void* data, uint32_t version) override;
  bool CompareState(uint64_t size, const void* data, bool& equal, float tolerance) override;
  bool RestoreStateChunk(uint32_t word, const PluginStateChunk* chunk) override;
  void WillCallHost() override;
  void DidCallHost() override;
  void Initialize(uint32_t slot) override;
  void Uninitialize() override;
  void GetAllocationLog(uint32_t* count, uint32_t* constant, uint32_t* words, uint64_t* destination, uint64_t* value1,
                        uint64_t* value2) override;
  int32_t GetParameterCount(void* block) override;
  int32_t GetParameterList(uint32_t count, void* records) override;
  int32_t GetParameter(uint32_t slot, void* block) override;
  int32_t SetParameter(uint32_t slot, void* block) override;
  int32_t GetElementParameterCount(void* block) override;
  int32_t GetElementParameterList(uint32_t count, void* records) override;
  int32_t GetElementParameter(uint32_t slot, void* block) override;
  int32_t SetElementParameter(uint32_t slot, void* block) override;
  int32_t QueryEditorWindows(void* block) override;
  bool SetAudioConfiguration(uint32_t slot, int32_t channelConfig, float sampleRate) override;
  void ReapplyAudioConfiguration();
  uint32_t GetLatency(uint32_t slot) override;
  uint32_t RefreshLatency(uint32_t slot) override;
  void SetProcessingState(uint32_t slot, bool started, bool quiet) override;
  void onSettle() override;
  void BeginProcess(uint32_t word, void* area) override;
  void Process(uint32_t frames, float** channels, const PluginTransportInfo* transport, bool flagA, bool flagB,
               uint32_t auxCount, float** const* auxInputs, const uint32_t* auxCounts) override;
  void EndProcess() override;
  void ProcessSide(uint32_t frames, uint64_t value1, uint64_t value2) override;
  uint32_t TransformQuery(uint32_t word) override;
  void TransformSetValue(float value) override;
  void TransformNotify() override;
  bool TransformExchange(uint32_t a, uint32_t b, uint32_t c, uint64_t value, void* field1, bool& flag,
                         void* field2) override;
  bool instantiateUI(void* parentView, int32_t x, int32_t y, uint32_t windowKind, uint32_t hostValue, bool frameFlag,
                     bool trackAllocations) override;
  // Opening with a native state: empty from the entry, the previous window's
  // when the core rebuilds the editor.
  bool instantiateUI(void* parentView, int32_t x, int32_t y, uint32_t windowKind, uint32_t hostValue, bool frameFlag,
                     const PluginEditorNativeState& state, bool trackAllocations);
  void CloseEditor(bool saveSettings) override;
  void InvalidateEditor() override;
  uint8_t QueryEditor(void* block) override;
  uint64_t GetEditorNativeView() override;
  void SetEditorOrigin(int32_t x, int32_t y) override;
  void SetEditorSize(int32_t width, int32_t height) override;
  void ForwardKeyEvent(PluginKeyEvent& event) override;
  void ForwardMouseEvent(PluginMouseEvent& event) override;
  int32_t GetCustomCount(void* block) override;
  int32_t GetCustomItem(void* block) override;
  int32_t SetCustomItem(void* block) override;
  int32_t HandleHostProperty(uint32_t slot, uint32_t code, uint32_t size, void* data) override;
  int32_t QueryElement(PluginElementQuery& block) override;
  int32_t StoreValue(const uint32_t* block) override;

  // ---- DSP::ElementHost ----
  void Reserve(unsigned bytes) override;
  void* Allocate(unsigned bytes) override;
  void Free(void* memory, unsigned bytes) override;
  unsigned GetProcessingMemoryUsed() override;
  void PrepareFFT(unsigned order) override;
  IPP::FFTState_Float* GetFFT(unsigned order) override;
  Util::FFTPool* GetFFTPool() override;
  bool IsProcessing() override;
  Atomic::CriticalSection* GetProcessingMutex() override;
  bool GetHostFlagA() override { return flagA_; }
  void OnHostIdle() override {}
  void Notify(unsigned kind) override { NotifyChanged(kind == 0 ? 0 : 1); }
  bool IsOfflineMode() override { return false; }
  bool IsNotProcessingThread() override;
  bool CanRunUICommands() override { return CanExecuteCommandsNow(); }
  bool GetHostFlagB() override { return flagB_; }
  void CommandPosted(DSP::Element* element, DSP::DSPCommand* command) override;
  void CommandQueued() noexcept override { commandsQueued_.store(true, std::memory_order_release); }
  void CompleteCommand(DSP::Element* element, DSP::DSPCommand* command) override;
  void MarkDirty() override { MarkParametersChanged(); }
  Util::TaskQueue* GetTaskQueue() override;
  unsigned GetMaxBlockSize() override;
  void SetSampleOffset(unsigned offset) override;
  unsigned GetSampleOffset() override;
  // Meters measure while the editor is open; with it closed only the ones
  // that something still reads (a subscribed result stream) do.
  bool IsMeteringEnabled() override { return IsEditorOpen(); }
  void GetTransportInfo(DSP::TransportInfo& info) override;
  void BeginParamGesture(DSP::Element* element, const String& param) override;
  void EndParamGesture(DSP::Element* element, const String& param) override;
  void ParamValueChanged(DSP::Element* element, const String& param) override;

  // ---- Util::HistoryDelegate ----
  uint64_t GetDefaultStateSize() override;
  uint32_t GetStateVersion() override;
  String GetHistoryFilePath() override;
  void RequestEditorRefresh() override;

  // ---- The instance ----
  // The "DSP Elements" dictionary of the current state.
  virtual void WriteDSPElements(Util::DictionaryWriter& writer);
  // Applies the records of a state text that the transform accepted.
  virtual void LoadDSPSetState(std::vector<DSP::ElementParamData>& records);
  // Restores from a state text (not encoded): false, with nothing changed,
  // when it is no state or the transform refuses it.
  bool RestoreStateText(const std::vector<uint8_t>& text);

  DSP::PluginDSPSet& GetDSPSet();
  DSP::ParamSetBase& GetParamSet();
  DSP::TransformBase* GetTransform() const { return transform_.get(); }
  // Times every host block.
  DSP::PerformanceMonitor& GetMonitor() { return monitor_; }
  PluginFactory& GetFactory() const { return factory_; }
  Util::ConfigFile& GetPreferences() { return *preferences_; }
  float GetSampleRate() const { return sampleRate_; }
  int32_t GetChannelConfig() const { return channelConfig_; }
  unsigned GetChannelCount() const { return channelCount_; }
  bool ProcessedRecently();
  bool IsReconfiguring() const { return reconfiguring_; }
  // Whether the host's last word on processing (op 20, any slot) started it;
  // false before the host ever started it.
  bool IsProcessingStartedByHost() const { return processingStarted_.load(std::memory_order_acquire); }
  bool IsResetting() const { return resetting_; }
  bool IsInitialized() const { return initialized_; }
  // The slot of the last initialise: kPluginUISlot when it came on the UI
  // thread, kPluginProcessingSlot when the host sent it with processing.
  uint32_t GetInitializeSlot() const { return initializeSlot_; }
  bool CanExecuteCommandsNow();
  // Latency of one side: 0 processing, 1 UI.
  void NotifyChanged(unsigned side);
  void UpdateLatency(unsigned side, bool notify);
  // On the processing side: the deferred latency update, when one is due.
  void RunPendingProcessingLatency();
  // UI side: reports what the processing side applies. Module state that
  // switches on the processing side (a crossfaded mode change) and values
  // set on the processing slot have no UI-side copy that would follow.
  void AdoptProcessingLatency(bool notify);
  uint32_t GetRawLatency(unsigned side) const { return rawLatency_[side ? 1 : 0]; }
  void RebuildElementParameterTable();
  const std::vector<DSP::ElementParamHandle>& GetElementParameterTable() const { return elementParams_; }
  void MarkParametersChanged() { parametersChanged_ = true; }
  bool GetProcessFlagA() const { return flagA_; }
  bool GetProcessFlagB() const { return flagB_; }
  uint64_t GetSamplePosition() const;
  // Any thread.
  bool IsEditorOpen() const { return editorView_.load() != nullptr; }
  void ClearEditorRefreshPending() { refreshPending_ = false; }
  bool IsEditorRefreshPending() const { return refreshPending_; }
  // Set while an audio-configuration change off the UI thread left the
  // editor on the old elements, until the next UI idle run rebuilds it.
  bool IsEditorStale() const { return deferredReopen_; }
  // While the core closes the editor to open it on a new configuration's
  // elements, and while a stale editor waits for the idle run that does so:
  // what the closing editor would finish, a pending preset load, is left to
  // the idle run, after the state is back. UI thread.
  bool IsEditorRebuildPending() const { return rebuildingEditor_ || deferredReopen_; }
  PluginEditor* GetEditor() const { return editor_.get(); }
  PluginEditorCanvas* GetEditorCanvas() const { return editorCanvas_.get(); }
  // The view that messages and editor events use; null while closed.
  void* GetEditorView() const { return editorView_.load(); }
  // Any thread: posts sub-event `kind` with `data` to the open editor and
  // answers true; without an editor (or when the data does not fit the
  // event word) nothing is posted and false hands the data back.
  bool PostEditorEvent(unsigned kind, uint64_t data);
  // Closes and opens the editor again on the same native window.
  void ReopenEditor();
  // Hook run after the editor has opened.
  virtual void OnEditorOpened() {}
  // The wrapper's processing and UI time, in seconds (0 when it answers
  // none).
  double GetHostProcessingSeconds();
  double GetHostUISeconds();

  // Delay compensation (set on the UI thread; the processing side reads
  // both settings when it recomputes its latency).
  void SetDelayCompensationEnabled(bool enabled);
  bool GetDelayCompensationEnabled() const { return delayCompensation_.load(std::memory_order_relaxed); }
  void SetFrozenSystemDelay(checked_value<unsigned> delay);
  checked_value<unsigned> GetFrozenSystemDelay() const;
  // UI side: the chain's total delay and the latency the host was told.
  unsigned GetTotalSystemDelay() const { return rawLatency_[1]; }
  unsigned GetReportedLatency() const { return reportedLatency_[1]; }

  // Block-size log: 20 entries, -1 free. While logging is on, every host
  // block writes its frame count into the first free one of the first 19.
  // Each entry and the switch are single atomics shared with the UI thread.
  std::pair<const std::atomic<int32_t>*, unsigned> GetBlockSizeLog() const { return {blockSizeLog_, 20}; }
  void ClearBlockSizeLog();
  void SetBlockSizeLogging(bool on) { blockSizeLogging_.store(on, std::memory_order_relaxed); }
  bool IsBlockSizeLogging() const { return blockSizeLogging_.load(std::memory_order_relaxed); }

  // Host time of the last processed block, any thread. Each call reads one
  // consistent copy of the record that block came with (published without a
  // lock); everything is unset until a block with a record was processed.
  // The four host values of the record carry, as 64-bit floats, the tick
  // position (A), the absolute position (B), the measure position (C) and
  // the samples to the next bar (E).
  virtual int getHostTransportState() const;
  virtual checked_value<double> getHostTempo() const;
  virtual void getHostLoop(checked_value<bool>& looping, checked_value<float>& start,
                           checked_value<float>& end) const;
  virtual void getHostTimeSignature(checked_value<int>& numerator, checked_value<int>& denominator) const;
  virtual checked_value<long long> getHostSamplePosition() const;
  virtual checked_value<double> getHostTickPosition() const;
  virtual checked_value<double> getHostAbsolutePosition() const;
  virtual checked_value<double> getHostMeasurePosition() const;
  virtual checked_value<double> getHostSamplesToNextBeat() const;
  virtual checked_value<double> getHostSamplesToNextBar() const;
  // The published record and the sample rate of its block; false (and
  // both untouched) when the last block came without one, or before any.
  bool ReadPublishedTransport(PluginTransportInfo& out, float* sampleRate = nullptr) const;

  // Passes the low-latency buffer setting to the wrapper (request 15).
  void SetLowLatencyBuffers(unsigned threadSlot, bool enabled);

  // Transport queries (processing thread during a block).
  int GetTransportState() const;
  checked_value<double> GetTempo() const;
  checked_value<int64_t> GetSamplePositionInfo() const;
  checked_value<double> GetSamplesToNextBeat() const;
  // (flag, start, end), each valid when the record marks it so.
  void GetHostRange(checked_value<bool>& flag, checked_value<float>& start, checked_value<float>& end) const;
  void GetTimeSignature(checked_value<unsigned>& numerator, checked_value<unsigned>& denominator) const;
  checked_value<uint64_t> GetHostValueA() const;
  checked_value<uint64_t> GetHostValueB() const;
  checked_value<uint64_t> GetHostValueC() const;
  checked_value<uint64_t> GetHostValueE() const;
  std::pair<checked_value<bool>, checked_value<int64_t>> GetPlaybackInfo() const;

  // The UI idle routine; the wrapper pumps it (operation 39, idle pump).
  void RunIdle();
  void RunIdleInsideToken();

  // Other services.
  String GetVersionText(bool twoLines) const;
  Util::FolderPath GetSupportFolder() const;
  Util::FolderPath GetProductSupportFolder() const;
  String GetLanguageCode();
  checked_value<Util::FilePath> GetHelpFilePath();
  // Opens the help file; when it is missing, says so over the editor (when a
  // canvas exists) and answers false.
  bool ShowHelp();
  // The help file at a topic of the build's table; as ShowHelp when the file
  // is missing.
  bool OpenHelp(checked_value<int> topic, unsigned count, const Util::HelpTopic* table);
  void PostHostValue(bool flag, uint8_t value);
  void PostHostNotification();
  void SetResourceOverrideFolder(const String& folder);
  void ApplyResourceOverride();
  void RequestReinstantiation();
  typedef std::function<int(uint64_t user, uint32_t slot, uint32_t index, std::vector<DSP::HostParamEntry>& params)>
      ParameterInterceptor;
  void SetParameterInterceptor(ParameterInterceptor interceptor, uint64_t user);
  const std::shared_ptr<PluginUICodeToken>& GetUICodeToken() const { return token_; }

 private:
  struct ProcessScope;
  uint64_t EncodedStateSize(bool defaults);
  bool WriteStateText(bool defaults, uint64_t size, void* data);
  // The state text of an encoded block; false when the block is refused.
  bool DecodeState(uint64_t size, const void* data, std::vector<uint8_t>& text) const;
  void ApplyConfiguration(int32_t channelConfig, float sampleRate, bool forced);
  // The change itself, with the processing and UI sections held.
  void Reconfigure(int32_t channelConfig, float sampleRate);
  void SaveConfigParams();
  void LoadConfigParams();
  void CheckResourceWatch();
  int32_t GetValue(uint32_t slot, const DSP::ElementParamHandle& handle, float& out) const;
  bool SetValue(uint32_t slot, const DSP::ElementParamHandle& handle, float value);
  void AfterSet(uint32_t slot, bool changed);
  void SendNotice(uint32_t kind, DSP::Element* element, const String& param);

  PluginFactory& factory_;
  bool trackAllocations_;
  std::atomic<bool> reconfiguring_{true};
  std::atomic<bool> resetting_{false};
  std::atomic<bool> configChangeRunning_{false};
  std::atomic<bool> rebuildingEditor_{false};
  // UI idle turns that still hand freed pages back to the system: a rate
  // change and a closed editor free their buffers over the next turns (the
  // retired generation, the editor's native window).
  std::atomic<int> returnFreedTurns_{0};
  bool initialized_ = false;
  uint32_t initializeSlot_ = kPluginUISlot;

  std::unique_ptr<Util::ConfigFile> preferences_;
  std::unique_ptr<Util::ConfigFile> productPreferences_;
  float sampleRate_;
  int32_t channelConfig_;
  unsigned channelCount_;
  std::atomic<bool> delayCompensation_{true};
  // The frozen delay, -1 while not frozen.
  std::atomic<int64_t> frozenDelay_{-1};
  std::atomic<uint32_t> reportedLatency_[2] = {{0}, {0}};
  std::atomic<uint32_t> rawLatency_[2] = {{0}, {0}};
  // Set by the processing side after it recomputed its latency: the UI side
  // takes the value over on its next idle run.
  std::atomic<int32_t> latencyAdopt_{0};
  std::atomic<int32_t> latencyPending_[2];

  Util::ScratchAllocator scratch_;
  Util::FFTPool fftPool_;
  DSP::PerformanceMonitor monitor_;
  std::unique_ptr<Util::TaskQueue> taskQueue_;
  Atomic::CriticalSection allocationLock_;
  std::vector<uint64_t> allocationLog_;

  std::atomic<bool> inProcess_{false};
  std::atomic<bool> processingStarted_{false};
  // The definition's largest block, read once.
  std::atomic<unsigned> maxBlockSize_{0};
  // A command may wait for one of the set's elements: the block's first
  // command pass walks them.
  std::atomic<bool> commandsQueued_{true};
  std::atomic<uint64_t> lastProcessMs_{0};
  std::atomic<std::thread::id> processThread_{};
  std::atomic<std::thread::id> lastProcessThread_{};
  int32_t threadTable_[20];

  std::unique_ptr<Util::DictionaryReader> stateReader_;
  std::shared_ptr<PluginUICodeToken> token_;
  std::unique_ptr<Context::ContextBase> context_;
  std::unique_ptr<DSP::TransformBase> transform_;
  std::vector<DSP::ElementParamHandle> elementParams_;
  std::vector<std::pair<DSP::Element*, DSP::DSPCommand*>> retainedPairs_;
  Atomic::CriticalSection retainedLock_;

  bool flagA_ = false;
  bool flagB_ = false;
  // The record as the last block received it (the host's own is valid only
  // during the call) and the running copy of the block being processed.
  alignas(8) PluginTransportInfo transportReceived_;
  bool transportReceivedValid_ = false;
  alignas(8) PluginTransportInfo transportCopy_;
  bool transportCopyValid_ = false;
  const PluginTransportInfo* CurrentTransport() const;
  float** auxTables_[16];
  uint32_t auxCount_ = 0;
  std::atomic<int32_t> blockSizeLog_[20];
  std::atomic<bool> blockSizeLogging_{false};
  // The host's record of the last block, published word by word under a
  // sequence count (odd while the processing side writes); the last
  // two are 1 when the block came with a record and the block's sample rate.
  static constexpr unsigned kTransportWords = (sizeof(PluginTransportInfo) + 7) / 8;
  std::atomic<uint32_t> transportSequence_{0};
  std::atomic<uint64_t> transportWords_[kTransportWords + 2];
  void PublishTransport(const PluginTransportInfo* transport);
  std::atomic<bool> parametersChanged_{false};
  HostInitializeInfo initializeInfo_{};
  uint32_t storedValue_ = 0;
  std::atomic<bool> refreshPending_{false};
  std::atomic<bool> deferredReopen_{false};
  std::vector<uint8_t> deferredState_;
  // What an editor left open across a configuration change off the UI thread
  // still shows, kept until it is rebuilt.
  std::vector<std::shared_ptr<const void>> keptElements_;

  // Editor (UI thread; the view is read by posters on any thread). The
  // canvas outlives every editor and goes last.
  std::unique_ptr<PluginEditorCanvas> editorCanvas_;
  std::unique_ptr<PluginEditor> editor_;
  std::atomic<void*> editorView_{nullptr};
  struct EditorGeometry {
    void* parentView = nullptr;
    int32_t x = 0, y = 0;
    uint32_t hostValue = 0;
    bool frameFlag = false;
    PluginEditorNativeState state;
  };
  EditorGeometry RememberEditor() const;
  // The open editor unless it is stale: input and notices for a stale
  // editor go nowhere, since what it shows was rebuilt.
  PluginEditor* LiveEditor() const { return deferredReopen_ ? nullptr : editor_.get(); }
  // The first step of the UI idle routine after a configuration change off
  // the UI thread: restores the deferred state and rebuilds the editor.
  void RunDeferredReopen();
  void TellEditorProcessingState(uint32_t slot, bool started, bool quiet);

  String resourceOverride_;
  // The files "reinstantiate.txt" of the override folder names, polled on idle.
  std::unique_ptr<Util::FileStamps> resourceWatch_;
  ParameterInterceptor interceptor_;
  uint64_t interceptorUser_ = 0;
  uint32_t idleTicks_ = 0;
};
