/*
 * Holds spectrum curves in slots, fills them from a live spectrum, a caller or a file, and writes
 * them back to files. Each slot has a curve in snapshots_ and a pair of flag parameters, which
 * SetSlotFlags keeps in step when a curve is stored. State files are found through
 * GetStateFilePath, which depends on the folder, the suffix and an identifier that travels in the
 * element's extra bytes. WriteCurve and ReadCurve define one record layout shared by state and
 * export files, so they must change together. Changes fire changed_, which is forwarded to the
 * outer signal unless a caller blocks it.
 */
#include "dsp/meters/Snapshot.h"

#include <cerrno>
#include <cmath>
#include <cstring>

#include "TsBase/Util/Exception.h"
#include "TsBase/Util/File.h"
#include "TsBase/Util/ByteStream.h"
#include "TsBase/Util/FileStream.h"
#include "TsBase/Util/Path.h"
#include "TsBase/Util/SafeFileWrite.h"
#include "TsBase/Util/SystemInfo.h"

namespace DSP {
namespace Meter {
namespace Snapshot {

namespace {

// Parameter values 0 to 9 show as 1 to 10.
const char* const kCurveLabels[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", nullptr};
// In Hz. CaptureSnapshot has the count of 26 written out, so a change of length must be made there
// too.
const float kCriticalEdges[] = {20,   100,  200,  300,  400,  510,  630,  770,  920,   1080,  1270,  1480,  1720,
                                2000, 2320, 2700, 3150, 3700, 4400, 5300, 6400, 7700, 9500, 12000, 15500, 20000};
constexpr int kModeRead = 2;

// The factor is 20 / ln(10), so 0.5 gives about -6.02 dB. The floor of -400 is the value at 1e-20
// itself, and zero, negative and NaN input all land on it.
float ToDB(float v) { return v >= 1e-20f ? 8.685889f * std::log(v) : -400.0f; }

bool FileExists(const String& path) { return !path.IsEmpty() && Util::File(Util::FilePath(path)).Exists(); }

// Replaces path whole with the bytes (SafeFileWrite::WriteThrough: a
// failure leaves path as it was). Whether they were written.
bool WriteWhole(const String& path, const std::vector<uint8_t>& bytes) {
  return Util::SafeFileWrite::WriteThrough(
      path.StdString(), [&bytes](int fd) { return Util::SafeFileWrite::WriteAll(fd, bytes.data(), bytes.size()); });
}

// An empty folder stays empty, since back() needs at least one character and a lone separator
// would name the root.
String FolderText(const String& folder) {
  if (folder.IsEmpty()) return String();
  std::string s = folder.StdString();
  if (s.back() != '/') s += '/';
  return String(s.c_str());
}

}  // namespace

Snapshot::Snapshot(ElementHost* host, ChannelConfig config, std::shared_ptr<SpectrumMeter::Spectrum> spectrum,
                   const String& folder, const String& suffix, float sampleRate)
    : ElementDispatcher(host, String("Snapshot"), config, 0, 0, sampleRate, 1),
      suffix_(suffix),
      spectrum_(std::move(spectrum)),
      folder_(folder) {
  // The connection is kept so that BlockChangeForwarding can silence the outer signal while
  // changed_ still fires.
  forwarding_ = changed_.forwardTo(outerChanged_);
  // Parameters are registered by explicit index, not in index order: slot 3 has 7 for visible and
  // 15 for enabled. The slot flags are not serialized, as the state file carries them.
  for (unsigned i = 0; i < kSlots; ++i) {
    registerBoolParam(VisibleParam(i), String("Snapshot %1 Visible").Arg(i), false, &visibleParams_[i])
        .DontSerialize();
    registerBoolParam(EnabledParam(i), String("Snapshot %1 Enabled").Arg(i), false, &enabledParams_[i])
        .DontSerialize();
  }
  for (unsigned g = 0; g < kGuides; ++g) {
    registerBoolParam(GuideVisibleParam(g), String("Snapshot Guide %1 Visible").Arg(g), false, &guideVisible_[g])
        .SerializeToConfig();
    registerBoolParam(GuideEnabledParam(g), String("Snapshot Guide %1 Enabled").Arg(g), false, &guideEnabled_[g])
        .SerializeToConfig();
  }
  registerEnumParam(kTarget, String("Snapshot Target"), value_range<unsigned>(0, 9), 0, kCurveLabels, &target_)
      .SerializeToConfig();
  registerEnumParam(kSource, String("Snapshot Source"), value_range<unsigned>(0, 9), 0, kCurveLabels, &source_)
      .SerializeToConfig();
  registerFloatParam(kMatchingAmount, String("EQ: Matching Amount"), value_range<float>(0, 100), 10,
                     &matchingAmount_);
  registerFloatParam(kSmoothingAmount, String("EQ: Smoothing Amount"), value_range<float>(0, 1), 0.5f,
                     &smoothingAmount_);
  finishParamRegistration();

  // Both guides are flat up to 1000 Hz and then fall over the 4.32 octaves to 20000 Hz: the first
  // loses 25.93 dB, or 6 dB per octave, the second 12.97 dB, or 3 dB per octave.
  guides_[0].frequencies = {20, 1000, 20000};
  guides_[0].magnitudes = {-50, -50, -75.9314f};
  guides_[1].frequencies = {20, 1000, 20000};
  guides_[1].magnitudes = {-50, -50, -62.9657f};
  for (unsigned i = 0; i < kSlots; ++i) {
    snapshots_[i].name = String("Snapshot %1").Arg(i);
    snapshots_[i].userByte = 191;
  }
  spectrumBuffer_.assign(4097, 0.0f);
  // Sets parameters, so it must come after finishParamRegistration.
  ResetAndLoadSnapshots();
}

Snapshot::~Snapshot() { forwarding_.disconnect(); }

// Sets the parameters only. The enabled and visible fields of the stored curve are separate, and
// they are what WriteCurve saves.
void Snapshot::SetSlotFlags(unsigned slot, bool enabled, bool visible) {
  SetBoolParam(kUIThread, EnabledParam(slot), enabled);
  SetBoolParam(kUIThread, VisibleParam(slot), visible);
}

// Builds the curve aside and stores it only at the end, so a failed copy, an empty band spectrum
// or an unhandled kind leaves the slot as it was.
void Snapshot::CaptureSnapshot(unsigned slot) {
  if (!spectrum_ || slot >= kSlots) return;
  unsigned n = 0, kind = 0;
  if (!spectrum_->copySpectrum(spectrumBuffer_.data(), n, kind, 0, true)) return;
  // Keeps every later index inside spectrumBuffer_.
  n = std::min<unsigned>(n, unsigned(spectrumBuffer_.size()));
  SnapshotCurve c;
  if (kind == SpectrumMeter::Spectrum::kLinear) {
    const double rate = std::floor(GetSampleRate() + 0.5);
    c.frequencies.resize(n);
    c.magnitudes.resize(n);
    for (unsigned j = 0; j < n; ++j) {
      // Spreads n points from 0 up to, but not including, half the sample rate: 1024 points at
      // 48000 Hz lie 23.4375 Hz apart and end near 23977 Hz.
      c.frequencies[j] = float(j * (rate * 0.5) / n);
      c.magnitudes[j] = ToDB(spectrumBuffer_[j]);
    }
  } else if (kind == SpectrumMeter::Spectrum::kThirdOctave || kind == SpectrumMeter::Spectrum::kCritical) {
    float third[32];
    // Three steps to the octave from 20 Hz: 20, 25.2, 31.7, 40 and so on.
    for (unsigned m = 0; m < 32; ++m) third[m] = float(20.0 * std::pow(2.0, m / 3.0));
    const float* T = kind == SpectrumMeter::Spectrum::kThirdOctave ? third : kCriticalEdges;
    const unsigned edges = kind == SpectrumMeter::Spectrum::kThirdOctave ? 32 : 26;
    n = std::min(n, edges);
    if (n == 0) return;
    // An extra point at 0 Hz repeats the first band's level, so the curve has n + 1 points and
    // starts flat.
    c.frequencies.assign(1, 0.0f);
    c.magnitudes.assign(1, ToDB(spectrumBuffer_[0]));
    for (unsigned j = 0; j < n; ++j) {
      // A band's point lies midway between neighbouring entries, so the critical bands start at 60
      // and 150 Hz. The last one has no upper neighbour and takes its own entry, 20000 Hz when all
      // 26 are present.
      c.frequencies.push_back(j + 1 < n ? (T[j] + T[j + 1]) / 2 : T[n - 1]);
      c.magnitudes.push_back(ToDB(spectrumBuffer_[j]));
    }
  } else {
    return;
  }
  // Only the slot's name survives a capture; the user tag returns to its default of 0.
  c.name = snapshots_[slot].name;
  c.enabled = true;
  c.visible = false;
  c.userByte = 191;
  snapshots_[slot] = c;
  SetSlotFlags(slot, true, false);
}

void Snapshot::SetSnapshot(unsigned slot, const SnapshotCurve& curve) {
  if (slot >= kSlots) return;
  snapshots_[slot] = curve;
  SetSlotFlags(slot, curve.enabled, curve.visible);
  changed_();
}

// A list longer than kSlots is refused whole, while a shorter one leaves the remaining slots
// alone. The signal fires for each curve and once more at the end, so three curves give four
// calls.
void Snapshot::SetSnapshots(const std::vector<SnapshotCurve>& curves) {
  if (curves.size() > kSlots) return;
  for (unsigned i = 0; i < curves.size(); ++i) SetSnapshot(i, curves[i]);
  changed_();
}

// Values that are not valid leave their field as it is.
void Snapshot::SetSnapshotProperties(unsigned slot, checked_value<String> name, checked_value<uint32_t> userTag,
                                     checked_value<uint32_t> userByte) {
  if (slot >= kSlots) return;
  if (name.valid()) snapshots_[slot].name = name.get();
  if (userTag.valid()) snapshots_[slot].userTag = userTag.get();
  if (userByte.valid()) snapshots_[slot].userByte = userByte.get();
}

ConnectionBlock Snapshot::BlockChangeForwarding() { return ConnectionBlock(forwarding_); }

void Snapshot::ReloadSnapshots() {
  ResetAndLoadSnapshots();
  changed_();
}

// Defaults are set first, so they stand when no state file can be loaded. No signal is fired here;
// ReloadSnapshots adds it.
void Snapshot::ResetAndLoadSnapshots() {
  for (unsigned i = 0; i < kSlots; ++i) {
    SetSlotFlags(i, false, false);
    snapshots_[i].name = String("Snapshot %1").Arg(i);
    snapshots_[i].userByte = 191;
  }
  std::vector<SnapshotCurve> curves;
  bool guides[2] = {false, false};
  if (!LoadSnapshotState(curves, guides)) return;
  for (unsigned j = 0; j < curves.size() && j < kSlots; ++j) {
    snapshots_[j] = curves[j];
    SetSlotFlags(j, curves[j].enabled, curves[j].visible);
  }
  for (unsigned g = 0; g < kGuides; ++g) {
    // WriteStateFile saves this field, not the parameter, so both are set.
    guides_[g].visible = guides[g];
    SetBoolParam(kUIThread, GuideVisibleParam(g), guides[g]);
  }
}

// ---- Extra bytes: the identifier of the element's own state file ----

void Snapshot::GetDefaultExtraBytes(uint8_t* buffer) {
  if (buffer) std::memset(buffer, 0, 37);
}

// An identifier of the full 37 bytes fills the buffer without a terminating zero; a shorter one is
// padded with zeros.
void Snapshot::GetExtraBytes(uint8_t* buffer) {
  if (!buffer) return;
  std::memset(buffer, 0, 37);
  const std::string id = identifier_.StdString();
  if (id.size() <= 37) std::memcpy(buffer, id.data(), id.size());
}

void Snapshot::SetExtraBytes(const uint8_t* buffer, unsigned size) {
  if (!buffer || size != 37) return;
  // The buffer may have no terminating zero, so a string of exactly 37 bytes is made first and
  // then cut at its first zero. The content is not checked here but in GetStateFilePath, before it
  // becomes part of a path.
  identifier_ = String(std::string(reinterpret_cast<const char*>(buffer), 37).c_str());
}

// ---- Files ----

bool Snapshot::IsIdentifier(const String& text) {
  // Only the identifier's own alphabet: stored bytes never reach a path as
  // separators, parent references or zero characters.
  const std::string id = text.StdString();
  if (id.size() != kIdentifierBytes) return false;
  // The cast is needed because isxdigit is undefined for negative char values.
  for (char ch : id)
    if (!std::isxdigit(static_cast<unsigned char>(ch)) && ch != '-') return false;
  return true;
}

bool Snapshot::IdentifierIsSafe() const { return IsIdentifier(identifier_); }

void Snapshot::MakeIdentifier() {
  do {
    std::string id = Util::UUIDToString(Util::UUID::Create()).StdString();
    // A UUID text of 36 characters gets one more digit to reach the 37 that IsIdentifier demands.
    if (id.size() != 37) id += "0";
    identifier_ = String(id.c_str());
  } while (!folder_.IsEmpty() && FileExists(FolderText(folder_) + identifier_ + suffix_));
}

// The shared file is named by the suffix alone, the element's own by identifier and suffix. Not a
// plain getter: an identifier that fails the check is replaced here, even when no folder is set
// and the result is empty.
String Snapshot::GetStateFilePath(bool shared) {
  if (shared && !folder_.IsEmpty()) return FolderText(folder_) + suffix_;
  if (!IdentifierIsSafe()) MakeIdentifier();
  if (folder_.IsEmpty()) return String();
  return FolderText(folder_) + identifier_ + suffix_;
}

void Snapshot::WriteCurve(Util::DataStream& s, const SnapshotCurve& c, bool withVisible) {
  s.Write(c.name);
  s.Write(static_cast<unsigned char>(c.enabled ? 1 : 0));
  s.Write(static_cast<unsigned int>(c.userTag));
  s.Write(static_cast<unsigned int>(c.userByte));
  // Lists of unequal length are cut to the shorter, since the record holds a single count for
  // both.
  const unsigned n = unsigned(std::min(c.frequencies.size(), c.magnitudes.size()));
  s.Write(n);
  for (unsigned i = 0; i < n; ++i) s.Write(c.frequencies[i]);
  for (unsigned i = 0; i < n; ++i) s.Write(c.magnitudes[i]);
  // Stays last in the record, so that a reader of a single curve can stop before it.
  if (withVisible) s.Write(static_cast<unsigned int>(c.visible ? 1 : 0));
}

// Reads fields in the order WriteCurve puts them. On false, c may be partly filled and must be
// dropped; both callers also catch exceptions from the stream.
bool Snapshot::ReadCurve(Util::DataStream& s, SnapshotCurve& c, bool withVisible, bool requireName) {
  s.Read(c.name);
  if (requireName && c.name.IsEmpty()) return false;
  unsigned char enabled = 0;
  unsigned tag = 0, byte = 0, n = 0;
  s.Read(enabled);
  s.Read(tag);
  s.Read(byte);
  if (byte >= 256) return false;
  // Each point takes 8 bytes, 4 for frequency and 4 for magnitude. Testing the limit of 50000
  // first keeps 8 * n at 400000 or less, so it cannot wrap, and both tests come before memory is
  // taken.
  s.Read(n);
  // Every length is checked against the limit and against the bytes left.
  if (n < 1 || n > kMaxPoints || s.GetRemaining() < 8u * n) return false;
  c.enabled = enabled != 0;
  c.userTag = tag;
  c.userByte = byte;
  c.frequencies.resize(n);
  c.magnitudes.resize(n);
  for (unsigned i = 0; i < n; ++i) s.Read(c.frequencies[i]);
  for (unsigned i = 0; i < n; ++i) s.Read(c.magnitudes[i]);
  c.visible = false;
  if (withVisible) {
    unsigned visible = 0;
    s.Read(visible);
    c.visible = visible != 0;
  }
  return true;
}

bool Snapshot::WriteStateFile(const String& path) {
  if (path.IsEmpty()) {
    errno = ENOENT;
    return false;
  }
  try {
    // The content is built in memory first, so an exception while writing it never touches the
    // existing file.
    Util::ByteStream s;
    s.SetByteOrder(1);
    s.Write(static_cast<unsigned int>(kStateMagic));
    s.Write(static_cast<unsigned int>(1));
    s.Write(static_cast<unsigned int>(GetEnumParam(kUIThread, kSource)));
    s.Write(static_cast<unsigned int>(GetEnumParam(kUIThread, kTarget)));
    for (const SnapshotCurve& c : snapshots_) WriteCurve(s, c, true);
    for (const SnapshotCurve& g : guides_) s.Write(static_cast<unsigned int>(g.visible ? 1 : 0));
    return WriteWhole(path, s.GetBuffer());
  } catch (const Exception::Base&) {
    errno = EIO;
    return false;
  }
}

bool Snapshot::SaveSnapshotState(WriteFailure* failure) {
  bool written = true;
  for (const bool shared : {false, true}) {
    const String path = GetStateFilePath(shared);
    // Cleared before each attempt, so that an older error is not reported as this one's.
    errno = 0;
    if (WriteStateFile(path)) continue;
    // Only the first failure is reported, but the shared file is still tried after the own one
    // fails.
    if (written && failure) {
      failure->path = path;
      failure->error = errno != 0 ? errno : EIO;
    }
    written = false;
  }
  return written;
}

bool Snapshot::LoadSnapshotState(std::vector<SnapshotCurve>& curves, bool guideFlags[2]) {
  String path = GetStateFilePath(false);
  // The shared file stands in only when the own file does not exist. An own file that fails to
  // load gives false without trying the shared one.
  if (!FileExists(path)) path = GetStateFilePath(true);
  if (!FileExists(path)) return false;
  try {
    Util::FileStream s(Util::FilePath(path), kModeRead);
    s.SetByteOrder(1);
    unsigned magic = 0, version = 0, source = 0, target = 0;
    s.Read(magic);
    s.Read(version);
    if (magic != kStateMagic || version != 1) return false;
    s.Read(source);
    s.Read(target);
    // Values outside the ten choices fall back to 0.
    SetEnumParam(kUIThread, kSource, source >= 10 ? 0 : source);
    SetEnumParam(kUIThread, kTarget, target >= 10 ? 0 : target);
    // Curves are gathered here and swapped in after the last read, so the caller's list is
    // unchanged on failure.
    std::vector<SnapshotCurve> loaded;
    for (unsigned i = 0; i < kSlots; ++i) {
      SnapshotCurve c;
      if (!ReadCurve(s, c, true, true)) return false;
      loaded.push_back(c);
    }
    unsigned g0 = 0, g1 = 0;
    s.Read(g0);
    s.Read(g1);
    guideFlags[0] = g0 != 0;
    guideFlags[1] = g1 != 0;
    curves.swap(loaded);
    return true;
  } catch (const Exception::Base&) {
    return false;
  }
}

bool Snapshot::ExportSnapshots(const String& path, checked_value<unsigned> slot) {
  if (path.IsEmpty() || (slot.valid() && slot.get() >= kSlots)) return false;
  try {
    Util::ByteStream s;
    s.SetByteOrder(1);
    // The two kinds carry different magic numbers, and ImportSnapshots accepts only the kind it
    // was asked for.
    if (slot.valid()) {
      s.Write(static_cast<unsigned int>(kSingleMagic));
      s.Write(static_cast<unsigned int>(1));
      WriteCurve(s, snapshots_[slot.get()], true);
    } else {
      s.Write(static_cast<unsigned int>(kSetMagic));
      s.Write(static_cast<unsigned int>(1));
      for (const SnapshotCurve& c : snapshots_) WriteCurve(s, c, true);
    }
    return WriteWhole(path, s.GetBuffer());
  } catch (const Exception::Base&) {
    return false;
  }
}

void Snapshot::ImportSnapshots(const String& path, bool single, checked_value<unsigned> slot) {
  try {
    Util::FileStream s(Util::FilePath(path), kModeRead);
    s.SetByteOrder(1);
    unsigned magic = 0, version = 0;
    s.Read(magic);
    s.Read(version);
    if (version != 1 || magic != (single ? kSingleMagic : kSetMagic)) return;
    // The lowest slot whose curve is not enabled, or -1 when all are taken.
    auto freeSlot = [this]() -> int {
      for (unsigned i = 0; i < kSlots; ++i)
        if (!snapshots_[i].enabled) return int(i);
      return -1;
    };
    if (!single) {
      for (unsigned k = 0; k < kSlots; ++k) {
        SnapshotCurve c;
        if (!ReadCurve(s, c, true, false)) return;
        // Curves do not keep their slot numbers: enabled curves 0 and 5 of a file go to slots 2
        // and 3 when only 0 and 1 are taken. Storing each one marks its slot as used for the next
        // search.
        if (!c.enabled) continue;
        const int target = freeSlot();
        if (target < 0) continue;
        snapshots_[target] = c;
        SetSlotFlags(unsigned(target), c.enabled, c.visible);
      }
      changed_();
      return;
    }
    SnapshotCurve c;
    // The visible field at the end of an exported curve is left unread, and the curve arrives
    // hidden.
    if (!ReadCurve(s, c, false, false)) return;
    // A given slot is overwritten even when it is in use; one out of range stores nothing.
    const int target = slot.valid() ? (slot.get() < kSlots ? int(slot.get()) : -1) : freeSlot();
    if (target >= 0) {
      c.visible = false;
      snapshots_[target] = c;
      SetSlotFlags(unsigned(target), c.enabled, false);
    }
    changed_();
  } catch (const Exception::Base&) {
  }
}

}  // namespace Snapshot
}  // namespace Meter
}  // namespace DSP
