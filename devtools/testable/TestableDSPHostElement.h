#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "TsBase/Util/Path.h"
#include "devtools/testable/TestableDSP.h"
#include "dsp/element/ElementDispatcher.h"

namespace DSP {

// A pair of testable DSP objects made with the same arguments as one element:
// the DSP-side object is called only on the processing side, the UI-side
// object only on the UI thread. Bool, float and uint parameters of the
// objects become element parameters (in object-index order); string
// parameters travel as the element's extra bytes:
//   u32 magic 0x1FFBEEFD, u32 version 1, u32 count, then per record
//   u32 object index, u32 byte count n, n bytes.
class TestableDSPHostElement : public ElementDispatcher {
 public:
  static constexpr uint32_t kExtraBytesMagic = 0x1FFBEEFD;
  static constexpr uint32_t kExtraBytesVersion = 1;
  // Ranges of uint parameters wider than this get no value labels.
  static constexpr uint32_t kMaxValueLabels = 4096;
  // Bytes reserved per string parameter on the processing side, so that
  // values up to this length change there without allocating.
  static constexpr size_t kStringReserve = 1024;

  // UI.
  TestableDSPHostElement(ElementHost* host, ChannelConfig config, std::shared_ptr<TestableDSP> dspObject,
                         std::shared_ptr<TestableDSP> uiObject, float sampleRate);
  ~TestableDSPHostElement() override;

  // Element
  unsigned GetParamVersion() const override;
  unsigned GetExtraBytesSize() override;
  void GetExtraBytes(uint8_t* buffer) override;
  unsigned GetDefaultExtraBytesSize() override;
  void GetDefaultExtraBytes(uint8_t* buffer) override;
  void SetExtraBytes(const uint8_t* buffer, unsigned size) override;
  bool ProcessRegions(ElementOfflineHost& host) override;

  // True when the objects have string parameters.
  bool HasExtraBytes() override;

  // UI. Loading throws TestablePreset::Preset::LoadError (an invalid preset
  // too, with its message); saving lets the writer's errors pass.
  virtual void loadPreset(const Util::FilePath& path);
  virtual void savePreset(const Util::FilePath& path);

  // UI: sends the current blob to the DSP-side object.
  void extraBytesDidChangeUI();

  // Processing side: reads the DSP-side object's values back into the
  // element and flags the host when any changed.
  void pollDSPValues();

  TestableDSP* GetDSPObject() const;
  TestableDSP* GetUIObject() const;
  // UI: the UI side's extra bytes.
  const std::vector<uint8_t>& GetCurrentBlob() const;
  // The object index of an element parameter; unset for none.
  checked_value<unsigned> GetObjectIndex(unsigned elementIndex) const;

  // Nothing when the counts differ.
  static void serializeExtraBytes(const std::vector<std::vector<uint8_t>>& values,
                                  const std::vector<unsigned>& indices, std::vector<uint8_t>& out);
  // Stops silently at a bad header or a record past the end.
  static void applyExtraBytes(const std::vector<uint8_t>& blob, TestableDSP& target);

 protected:
  unsigned ComputeLatency(ElementThreadID thread) override;
  void ResetDSP() override;
  void ProcessDSP(unsigned frames, float** channels) override;
  void OnParamsChanged(bool changed) override;

 private:
  struct Impl;
  class SyncCommand;
  void startExtraBytesSyncCommand();
  void readStrings(TestableDSP& object, std::vector<std::vector<uint8_t>>& out);
  size_t blobReserve() const;

  std::vector<uint8_t> scratch_;
  std::unique_ptr<Impl> impl_;
};

// A parameter set that also sets the DSP-side object, on the processing side.
template <typename T>
class TestableDSPParamCommand : public SetParamWithoutCallbacksCommand<T> {
 public:
  TestableDSPParamCommand(ElementDispatcher* element, unsigned index, T value, std::shared_ptr<TestableDSP> dsp,
                          unsigned objectIndex)
      : SetParamWithoutCallbacksCommand<T>(element, index, value), dsp_(std::move(dsp)), objectIndex_(objectIndex) {}

  bool ExecuteDSP() override;

 private:
  std::shared_ptr<TestableDSP> dsp_;
  unsigned objectIndex_;
};

// Running an empty function object.
class EmptyFunctionCall : public std::bad_function_call {
 public:
  const char* what() const noexcept override { return "call to empty boost::function"; }
};

// Runs a function once on the processing side.
class FunctionObjectCommand : public DSPCommand {
 public:
  explicit FunctionObjectCommand(std::function<void()> function) : function_(std::move(function)) {}
  // Throws EmptyFunctionCall for an empty function.
  bool ExecuteDSP() override {
    if (!function_) throw EmptyFunctionCall();
    function_();
    return false;
  }
  bool ExecuteUI() override { return false; }

 private:
  std::function<void()> function_;
};

}  // namespace DSP
