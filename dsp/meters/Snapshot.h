#pragma once

// Up to eight spectrum curves captured from a spectrum meter, two guide
// curves and the spectrum-matching settings; kept in state files in a folder
// and exchanged through export files.

#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "dsp/element/ElementDispatcher.h"
#include "dsp/meters/SpectrumMeter.h"

namespace Util {
class DataStream;
}

namespace DSP {
namespace Meter {
namespace Snapshot {

struct SnapshotCurve {
  String name;
  std::vector<float> frequencies{20.0f, 20000.0f};
  std::vector<float> magnitudes{-200.0f, -200.0f};
  bool visible = false;
  bool enabled = false;
  uint32_t userTag = 0;
  uint32_t userByte = 191;
};

class Snapshot : public ElementDispatcher {
 public:
  static constexpr unsigned kSlots = 8;
  static constexpr unsigned kGuides = 2;
  static constexpr unsigned kMaxPoints = 50000;
  static constexpr uint32_t kStateMagic = 0x41872321;
  static constexpr uint32_t kSetMagic = 0x51144122;
  static constexpr uint32_t kSingleMagic = 0x32624132;
  // An element's own state file is named by its identifier (these bytes of
  // hexadecimal digits and '-') and the suffix it was given.
  static constexpr unsigned kIdentifierBytes = 37;
  static bool IsIdentifier(const String& text);
  // The suffix of the suite's state files.
  static constexpr const char* kSuiteStateFileSuffix = ".SnapshotFile";

  // Parameter indices.
  static unsigned GuideVisibleParam(unsigned g) { return g; }
  static unsigned GuideEnabledParam(unsigned g) { return 2 + g; }
  static unsigned VisibleParam(unsigned slot) { return 4 + slot; }
  static unsigned EnabledParam(unsigned slot) { return 12 + slot; }
  enum Param : unsigned { kMatchingAmount = 20, kSmoothingAmount = 21, kTarget = 22, kSource = 23 };

  Snapshot(ElementHost* host, ChannelConfig config, std::shared_ptr<SpectrumMeter::Spectrum> spectrum,
           const String& folder, const String& suffix, float sampleRate);
  ~Snapshot() override;

  void CaptureSnapshot(unsigned slot);
  SnapshotCurve GetSnapshot(unsigned slot) const { return snapshots_[slot]; }
  SnapshotCurve GetGuide(unsigned guide) const { return guides_[guide]; }
  void SetSnapshot(unsigned slot, const SnapshotCurve& curve);
  void SetSnapshots(const std::vector<SnapshotCurve>& curves);
  void SetSnapshotProperties(unsigned slot, checked_value<String> name, checked_value<uint32_t> userTag,
                             checked_value<uint32_t> userByte);
  void SetSnapshotFolder(const String& folder) { folder_ = folder; }
  // Blocks the forwarding to the outer change signal while it lives.
  ConnectionBlock BlockChangeForwarding();
  void ReloadSnapshots();
  void ResetAndLoadSnapshots();

  // Files.
  String GetStateFilePath(bool shared);
  // A state file that could not be written and the system's error number
  // (EIO when none was given).
  struct WriteFailure {
    String path;
    int error = 0;
  };
  // Writes the element's own state file and the shared one, each replaced
  // whole (a failure leaves the older file). Whether both were written; on
  // failure, failure (when given) tells the first file that was not.
  bool SaveSnapshotState(WriteFailure* failure = nullptr);
  bool LoadSnapshotState(std::vector<SnapshotCurve>& curves, bool guideFlags[2]);
  // Writes one slot's curve, or all of them without a slot, to path.
  // Whether it was written.
  bool ExportSnapshots(const String& path, checked_value<unsigned> slot);
  void ImportSnapshots(const String& path, bool single, checked_value<unsigned> slot);

  const std::shared_ptr<SpectrumMeter::Spectrum>& GetSpectrum() const { return spectrum_; }
  Signal<>& GetChangeSignal() { return outerChanged_; }
  Signal<>& GetSnapshotChangeSignal() { return changed_; }
  const String& GetIdentifier() const { return identifier_; }

  unsigned GetExtraBytesSize() override { return kIdentifierBytes; }
  void GetDefaultExtraBytes(uint8_t* buffer) override;
  unsigned GetDefaultExtraBytesSize() override { return kIdentifierBytes; }
  void GetExtraBytes(uint8_t* buffer) override;
  void SetExtraBytes(const uint8_t* buffer, unsigned size) override;

 protected:
  void ResetDSP() override {}
  // It does no processing of its own.
  bool ReadsBlockOnly() const override { return true; }
  bool ProcessesIdle(unsigned) override { return true; }
  bool IdleAnswersFollowNotedChanges() const override { return true; }

 private:
  void SetSlotFlags(unsigned slot, bool enabled, bool visible);
  void MakeIdentifier();
  bool IdentifierIsSafe() const;
  // False with errno set on failure.
  bool WriteStateFile(const String& path);
  static void WriteCurve(Util::DataStream& s, const SnapshotCurve& c, bool withVisible);
  static bool ReadCurve(Util::DataStream& s, SnapshotCurve& c, bool withVisible, bool requireName);

  String identifier_;
  String suffix_;
  std::shared_ptr<SpectrumMeter::Spectrum> spectrum_;
  String folder_;
  float matchingAmount_ = 10.0f, smoothingAmount_ = 0.5f;
  SnapshotCurve snapshots_[kSlots];
  SnapshotCurve guides_[kGuides];
  bool visibleParams_[kSlots] = {}, enabledParams_[kSlots] = {};
  bool guideVisible_[kGuides] = {}, guideEnabled_[kGuides] = {};
  unsigned source_ = 0, target_ = 0;
  std::vector<float> spectrumBuffer_;
  Signal<> outerChanged_;
  Signal<> changed_;
  SignalConnection forwarding_;
};

}  // namespace Snapshot
}  // namespace Meter
}  // namespace DSP
