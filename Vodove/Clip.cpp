#include "Vodove/Clip.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "TsBase/Util/Thread.h"
#include "Vodove/ClipDecoder/ClipDecoder.h"

namespace Vodove {

namespace {

constexpr unsigned kTempNameAttempts = 256;
constexpr uint64_t kConsolidateFrames = 8192;

String Decimal(unsigned long long v) { return String(std::to_string(v).c_str()); }

template <typename T>
bool ReadDecoder(Decode::Decoder& d, uint64_t frame, uint32_t count, T* out, int* error) {
  return d.Read(frame, count, out, error);
}

}  // namespace

Clip::Clip(ClipOpenInfo& info)
    : lock_(String("Vodove Clip %1").Arg(info.sourcePath.GetPathString())),
      id_(info.clipId),
      hasId_(info.hasClipId != 0),
      position_(info.position.valid() ? info.position.get() : 0) {
  ErrorTrail privateSink{String()};
  ErrorTrail& sink = info.errors ? *info.errors : privateSink;
  Atomic::ScopedLock hold(lock_);

  const bool hasSource = !info.sourcePath.IsEmpty();
  if (hasSource ? (info.channels.valid() || info.sampleRate.valid())
                : !(info.channels.valid() && info.sampleRate.valid()))
    return;

  if (info.useTempFile) {
    String name("TsVodove");
    if (hasId_) name += String(".") + String(std::to_string(id_).c_str());
    name += String(".") + Decimal((unsigned long long)Util::Thread::GetCurrentThreadID()) + String(".") +
            Decimal((unsigned long long)::getpid()) + String(".tmp");
    int error = 0;
    const Util::FilePath path =
        CreateExclusiveTempFile(info.tempFolder.GetFilePath(name), kTempNameAttempts, &error);
    bool opened = false;
    if (!path.IsEmpty()) {
      tempFile_.reset(new File(path.GetPathString(), opened, File::OpenReadWrite, &error));
      if (!opened) {
        tempFile_.reset();
        File::Remove(path.GetPathString());
      }
    }
    if (!opened) {
      sink.fail(String("Opening temp file"), error, 0);
      return;
    }
  }

  if (!info.dataPath.IsEmpty()) {
    int error = 0;
    bool opened = false;
    dataFile_.reset(new File(info.dataPath.GetPathString(), opened, File::OpenRead, &error));
    if (!opened) {
      dataFile_.reset();
      sink.fail(String("Opening data file"), error, 0);
      return;
    }
  }

  Decode::OpenResult status;
  status.code = Decode::OpenResult::BadFormat;
  status.message = String("Unsupported file format");
  if (!hasSource) {
    decoder_.reset(new Decode::NoFile::Decoder(info.channels.get(), info.length.value_or(0), status,
                                               info.sampleRate.get()));
  } else if (info.fileKindValid && info.fileKind == 2) {
    decoder_.reset(new Decode::WAV::Decoder(info.sourcePath.GetPathString(), status, info.decoderExtra));
  } else if (info.fileKindValid && info.fileKind == 3) {
    decoder_.reset(new Decode::AIFF::Decoder(info.sourcePath.GetPathString(), status, info.decoderExtra));
  }
  if (status.code != 0) {
    sink.fail(String("Decode error: ") + status.message, 0, 0);
    return;
  }
  if (info.truncated) *info.truncated = decoder_->IsTruncated() ? 1 : 0;
  int bits = 0;
  bool isFloat = false;
  decoder_->GetSampleFormat(bits, isFloat);
  editList_.reset(new EditList(&lock_, decoder_->GetNumChannels(), decoder_->GetLength(), bits, isFloat,
                               decoder_->GetSampleRate()));
}

Clip::~Clip() {
  if (!keepTempFile_ && tempFile_) {
    const String path = tempFile_->GetPath();
    tempFile_->Close();
    if (File::Exists(path)) File::Remove(path);
  }
  realtime_.reset();
  dataFile_.reset();
  tempFile_.reset();
  editList_.reset();
  decoder_.reset();
}

checked_value<int32_t> Clip::getId() const { return hasId_ ? checked_value<int32_t>(id_) : checked_value<int32_t>(); }

File* Clip::getFile() const {
  Atomic::ScopedLock hold(lock_);
  return tempFile_.get();
}

String Clip::getTempFilePath() const {
  Atomic::ScopedLock hold(lock_);
  return tempFile_ ? tempFile_->GetPath() : String();
}

bool Clip::replaceTempFile(const Util::FilePath& path) {
  Atomic::ScopedLock hold(lock_);
  const String text = path.GetPathString();
  const bool existed = File::Exists(text);
  bool opened = false;
  std::unique_ptr<File> file(new File(text, opened, File::OpenReadWrite, nullptr));
  if (opened && tempFile_ && file->GetSize() == tempFile_->GetSize()) {
    tempFile_->Close();
    tempFile_ = std::move(file);
    return true;
  }
  file.reset();
  // A file made only for this attempt is not left behind.
  if (opened && !existed) File::Remove(text);
  return false;
}

File* Clip::getDataFile() const {
  Atomic::ScopedLock hold(lock_);
  return dataFile_.get();
}

bool Clip::adoptTempFile(const Util::FilePath& path, const std::list<EditList::Version>& versions,
                         checked_value<unsigned> version) {
  Atomic::ScopedLock hold(lock_);
  if (!editList_) return false;
  bool opened = false;
  std::unique_ptr<File> file(new File(path.GetPathString(), opened, File::OpenReadWrite, nullptr));
  if (!opened) return false;
  // Temporary-file segments hold channels x 4 bytes per frame.
  const uint64_t frameBytes = uint64_t(editList_->getNumChannels()) * 4;
  for (const EditList::Version& v : versions)
    for (const EditList::Segment& s : v.segments)
      if (s.kind == EditList::TempFile && s.offset + s.length * frameBytes > file->GetSize()) return false;
  std::unique_ptr<File> old = std::move(tempFile_);
  tempFile_ = std::move(file);
  editList_->assignVersions(versions, version);
  if (old) {
    const String oldPath = old->GetPath();
    old->Close();
    if (!oldPath.IsEmpty() && oldPath != tempFile_->GetPath() && File::Exists(oldPath)) File::Remove(oldPath);
  }
  return true;
}

void Clip::setKeepTempFile(int32_t keep) {
  Atomic::ScopedLock hold(lock_);
  keepTempFile_ = keep;
}

int32_t Clip::getSourceKind() const {
  Atomic::ScopedLock hold(lock_);
  if (!decoder_) return 2;
  const int32_t kind = int32_t(decoder_->GetType());
  if (kind == int32_t(Decode::DecoderType::NoFile) && dataFile_ && dataFile_->IsOpen()) return 3;
  return kind;
}

void Clip::getSampleFormat(int32_t& bits, bool& isFloat) const {
  Atomic::ScopedLock hold(lock_);
  if (!decoder_) return;
  int b = 0;
  decoder_->GetSampleFormat(b, isFloat);
  bits = b;
}

uint32_t Clip::getNumChannels() const {
  Atomic::ScopedLock hold(lock_);
  return decoder_ ? decoder_->GetNumChannels() : 0;
}

uint64_t Clip::getNumSamples() const {
  Atomic::ScopedLock hold(lock_);
  return decoder_ ? decoder_->GetLength() : 0;
}

float Clip::getSampleRate() const {
  Atomic::ScopedLock hold(lock_);
  return decoder_ ? decoder_->GetSampleRate() : 0.0f;
}

uint64_t Clip::getSourceFileSize() const {
  Atomic::ScopedLock hold(lock_);
  return decoder_ ? decoder_->GetFileSize() : 0;
}

uint64_t Clip::getVersionLength(unsigned version) const {
  Atomic::ScopedLock hold(lock_);
  return editList_ ? editList_->getLength(version) : 0;
}

float Clip::getVersionSampleRate(unsigned version) const {
  Atomic::ScopedLock hold(lock_);
  return editList_ ? editList_->getSampleRate(version) : 0.0f;
}

void Clip::getVersionFormat(unsigned version, int32_t& bits, bool& isFloat) const {
  Atomic::ScopedLock hold(lock_);
  if (editList_) editList_->getFormat(version, bits, isFloat);
}

uint64_t Clip::getPosition() const { return position_.load(std::memory_order_acquire); }
void Clip::setPosition(uint64_t position) { position_.store(position, std::memory_order_release); }

ClipRealtimeBuffers* Clip::getRealtimeBuffers() {
  Atomic::ScopedLock hold(lock_);
  if (realtime_) return realtime_.get();
  if (!hasId_) return nullptr;
  const uint32_t channels = decoder_ ? decoder_->GetNumChannels() : 0;
  std::unique_ptr<ClipRealtimeBuffers> holder(new ClipRealtimeBuffers);
  holder->ring.reset(new BufferRing<ClipRealtimeBlock>(
      String("Clip %1 Realtime Process Buffers").Arg(String(std::to_string(id_).c_str())),
      ClipRealtimeBuffers::kEntries));
  for (unsigned i = 0; i < holder->ring->getCount(); ++i) {
    ClipRealtimeBlock& b = holder->ring->at(i);
    b.samples.resize(size_t(channels) * ClipRealtimeBlock::kFrames);
    b.channels.resize(channels);
    for (uint32_t c = 0; c < channels; ++c) b.channels[c] = b.samples.data() + size_t(c) * ClipRealtimeBlock::kFrames;
  }
  realtime_ = std::move(holder);
  return realtime_.get();
}

template <typename T>
bool Clip::readInterleaved(EditListReader* reader, uint64_t frames, T* out, uint64_t& got, ErrorTrail* errors) {
  Atomic::ScopedLock hold(lock_);
  got = 0;
  if (!reader || !out || !editList_) return false;
  const uint32_t channels = editList_->getNumChannels();
  while (got < frames) {
    int32_t kind = 0;
    uint64_t sourceFrame = 0, fileOffset = 0;
    const uint64_t n = reader->next(frames - got, kind, sourceFrame, fileOffset);
    if (n == 0) break;
    T* dest = out + got * channels;
    const uint64_t samples = n * channels;
    int error = 0;
    switch (kind) {
      case EditList::Source: {
        if (!decoder_) return false;
        for (uint64_t done = 0; done < n;) {
          const uint32_t step = uint32_t(std::min<uint64_t>(n - done, 1u << 20));
          if (!ReadDecoder(*decoder_, sourceFrame + done, step, dest + done * channels, &error)) {
            if (errors) errors->fail(String("Reading source"), error, 0);
            return false;
          }
          done += step;
        }
        break;
      }
      case EditList::DataFile:
      case EditList::TempFile: {
        File* file = kind == EditList::DataFile ? dataFile_.get() : tempFile_.get();
        if (!file) return false;
        const uint64_t bytes = samples * 4;
        float* floats = nullptr;
        if (sizeof(T) == sizeof(float)) {
          floats = reinterpret_cast<float*>(dest);
        } else {
          readScratch_.resize(size_t(bytes));
          floats = reinterpret_cast<float*>(readScratch_.data());
        }
        for (uint64_t done = 0; done < bytes;) {
          const uint32_t step = uint32_t(std::min<uint64_t>(bytes - done, 1u << 30));
          if (!file->Read(step, reinterpret_cast<uint8_t*>(floats) + done, checked_value<uint64_t>(fileOffset + done),
                          &error)) {
            if (errors) errors->fail(String("Reading file"), error, 0);
            return false;
          }
          done += step;
        }
        if (sizeof(T) != sizeof(float))
          for (uint64_t i = 0; i < samples; ++i) dest[i] = T(floats[i]);
        break;
      }
      default:
        std::fill(dest, dest + samples, T(0));
        break;
    }
    got += n;
  }
  return true;
}

bool Clip::ReadInterleaved(EditListReader* reader, uint64_t frames, float* out, uint64_t& got, ErrorTrail* errors) {
  return readInterleaved(reader, frames, out, got, errors);
}

bool Clip::ReadInterleaved(EditListReader* reader, uint64_t frames, double* out, uint64_t& got, ErrorTrail* errors) {
  return readInterleaved(reader, frames, out, got, errors);
}

unsigned Clip::getNumVersions() const {
  Atomic::ScopedLock hold(lock_);
  return editList_ ? editList_->getNumVersions() : 0;
}

EditList* Clip::getEditList() const { return editList_.get(); }

EditListReader* Clip::createReader(unsigned version) {
  Atomic::ScopedLock hold(lock_);
  return editList_ ? editList_->createReader(version) : nullptr;
}

bool Clip::isConsolidated() const {
  Atomic::ScopedLock hold(lock_);
  return consolidated_;
}

bool Clip::consolidate(Util::TaskHost* progress, bool& cancelled, ErrorTrail* errors) {
  Atomic::ScopedLock hold(lock_);
  if (consolidated_) return true;
  if (!tempFile_ || !editList_) return false;
  const uint32_t channels = editList_->getNumChannels();
  // Source segments of every version are rebased as source frame k at
  // sourceBase + k frames, so the copy is the source's own frames in order
  // (version 0's timeline differs from them once it has been edited).
  if (!decoder_) return false;
  const uint64_t length = decoder_->GetLength();
  // A source segment beyond the decoder's frames (after a switch to a data
  // file) has nothing to be rebased onto.
  for (const EditList::Version& v : editList_->getVersions())
    for (const EditList::Segment& s : v.segments)
      if (s.kind == EditList::Source && s.length != 0 && (s.offset > length || s.length > length - s.offset))
        return false;
  std::vector<float> buffer(size_t(channels) * kConsolidateFrames);
  const uint64_t dataSize = dataFile_ ? dataFile_->GetSize() : 0;
  const double total = double(uint64_t(channels) * 4 * length + dataSize);
  uint64_t copied = 0;
  auto ask = [&](double fraction) {
    if (!progress) return false;
    progress->setProgress(float(total > 0 ? fraction : 0));
    return progress->checkpoint();
  };

  checked_value<uint64_t> sourceBase;
  for (uint64_t frame = 0; frame < length;) {
    if (ask(copied / total)) {
      cancelled = true;
      return false;
    }
    const uint64_t n = std::min(length - frame, kConsolidateFrames);
    int error = 0;
    if (!decoder_->Read(frame, uint32_t(n), buffer.data(), &error)) {
      if (errors) errors->fail(String("Reading source"), error, 0);
      return false;
    }
    uint64_t offset = 0;
    if (!tempFile_->Append(uint32_t(n * channels * 4), buffer.data(), offset, &error)) {
      if (errors) errors->fail(String("Writing temp file"), error, 0);
      return false;
    }
    if (!sourceBase.valid()) sourceBase = offset;
    copied += n * channels * 4;
    frame += n;
  }
  const double reached = total > 0 ? copied / total : 0;

  checked_value<uint64_t> dataBase;
  const uint64_t bufferBytes = buffer.size() * sizeof(float);
  for (uint64_t at = 0; at < dataSize;) {
    if (ask(reached)) {
      cancelled = true;
      return false;
    }
    const uint32_t n = uint32_t(std::min(dataSize - at, bufferBytes));
    int error = 0;
    if (!dataFile_->Read(n, buffer.data(), checked_value<uint64_t>(at), &error)) return false;
    uint64_t offset = 0;
    if (!tempFile_->Append(n, buffer.data(), offset, &error)) {
      if (errors) errors->fail(String("Writing temp file"), error, 0);
      return false;
    }
    if (!dataBase.valid()) dataBase = offset;
    at += n;
  }
  editList_->rebaseToTempFile(sourceBase, dataBase);
  consolidated_ = true;
  return true;
}

void Clip::closeSource() {
  Atomic::ScopedLock hold(lock_);
  if (!decoder_) return;
  decoder_->Close();
  if (dataFile_) dataFile_->Close();
}

bool Clip::isSourceOpen() const {
  Atomic::ScopedLock hold(lock_);
  return decoder_ && decoder_->IsOpen();
}

Decode::OpenResult Clip::replaceSource(const Util::FilePath& path, int32_t fileKind) {
  Atomic::ScopedLock hold(lock_);
  Decode::OpenResult status;
  status.code = Decode::OpenResult::BadFormat;
  status.message = String("Unsupported file format");
  if (path.IsEmpty()) {
    if (!decoder_) return Decode::OpenResult{1, String("")};
    return decoder_->Reopen(String());
  }
  std::unique_ptr<Decode::Decoder> next;
  if (fileKind == 2)
    next.reset(new Decode::WAV::Decoder(path.GetPathString(), status, std::vector<uint32_t>()));
  else if (fileKind == 3)
    next.reset(new Decode::AIFF::Decoder(path.GetPathString(), status, std::vector<uint32_t>()));
  if (next) decoder_ = std::move(next);
  if (!decoder_) return Decode::OpenResult{1, String("")};
  return status;
}

bool Clip::switchToDataFile(const Util::FilePath& path, int& error) {
  Atomic::ScopedLock hold(lock_);
  const uint32_t channels = decoder_ ? decoder_->GetNumChannels() : 0;
  const float rate = decoder_ ? decoder_->GetSampleRate() : 0.0f;
  Decode::OpenResult status;
  decoder_.reset(new Decode::NoFile::Decoder(channels, 0, status, rate));
  if (path.IsEmpty()) {
    if (!dataFile_) return false;
    return dataFile_->Open(File::OpenRead, &error);
  }
  bool opened = false;
  dataFile_.reset(new File(path.GetPathString(), opened, File::OpenRead, &error));
  return opened;
}

}  // namespace Vodove
