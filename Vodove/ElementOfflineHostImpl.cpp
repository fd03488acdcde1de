/*
 * Lets an offline element read one version of a clip and build another from it. Written samples
 * are interleaved, appended to a file and then linked into the output version through an edit, so
 * the source version's segments are left alone as long as the two version numbers differ. The
 * output version comes into being on the first change, and until then reads and lengths of the
 * output refer to the source. Progress, status text and cancellation go through a task host if
 * there is one, with a caller's cancel flag taking precedence.
 */
#include "Vodove/ElementOfflineHostImpl.h"

#include <algorithm>
#include <cmath>

#include "TsBase/Util/Clock.h"
#include "TsBase/Util/Thread.h"
#include "Vodove/Clip.h"
#include "Vodove/EditList.h"

namespace Vodove {

namespace {

// Frames appended to the file per piece, so that one append stays far below
// 4 GiB for any channel count.
constexpr uint64_t kWritePiece = 1u << 16;

// Bounds are inclusive, so first == last is still one sample. A missing bound counts as empty.
bool SpanEmpty(const DSP::Region& region) {
  const checked_value<int64_t> first = region.GetFirstSample(), last = region.GetLastSample();
  return !first.valid() || !last.valid() || *last < *first;
}

}  // namespace

ElementOfflineHostImpl::ElementOfflineHostImpl(const std::shared_ptr<Clip>& clip, unsigned sourceVersion,
                                               unsigned outputVersion, File* file,
                                               const std::shared_ptr<DSP::Region>& region, const bool* cancelFlag,
                                               Util::TaskHost* progress)
    : lock_(String("ElementOfflineHostImpl")),
      clip_(clip),
      fileCache_(file),
      region_(region),
      cancelFlag_(cancelFlag),
      progress_(progress),
      sourceVersion_(sourceVersion),
      outputVersion_(outputVersion),
      currentVersion_(sourceVersion) {
  startTime_ = Util::GetTimeMs();
  // Even on this path region_ ends up non-null, because getRegionSpan and getFrequencyBand
  // dereference it unchecked.
  if (!isUsable()) {
    // A clip that did not open (no edit list): every read, write and removal
    // is refused.
    if (!region_ || SpanEmpty(*region_)) region_ = DSP::Region::Rectangle(0, -1, 0.0, 0.0);
    return;
  }
  if (!region_ || SpanEmpty(*region_)) {
    const uint64_t length = getSourceLength();
    // The last sample is inclusive: a length of 1000 gives 0..999. A length of 0 gives 0..-1,
    // which getRegionSpan handles as empty.
    region_ = DSP::Region::Rectangle(0, static_cast<int64_t>(length) - 1, 0.0, sourceSampleRate() / 2.0);
  }
  channelMask_.assign(clip_->getNumChannels(), false);
  sourceReader_.reset(clip_->createReader(sourceVersion_));
}

ElementOfflineHostImpl::~ElementOfflineHostImpl() {
  // Readers unregister from the edit list, which the clip still owns.
  outputReader_.reset();
  sourceReader_.reset();
}

EditList& ElementOfflineHostImpl::getEditList() { return *clip_->getEditList(); }

bool ElementOfflineHostImpl::isUsable() const { return clip_ && clip_->getEditList(); }

uint64_t ElementOfflineHostImpl::versionLength(unsigned version) {
  return isUsable() ? getEditList().getLength(version) : 0;
}

float ElementOfflineHostImpl::sourceSampleRate() { return isUsable() ? getEditList().getSampleRate(sourceVersion_) : 0.0f; }

uint64_t ElementOfflineHostImpl::getSourceLength() { return versionLength(sourceVersion_); }

uint64_t ElementOfflineHostImpl::getLength() {
  // The output reader exists exactly when the output version has been set up, so it serves as the
  // flag.
  return versionLength(outputReader_ ? outputVersion_ : sourceVersion_);
}

void ElementOfflineHostImpl::getRegionSpan(uint64_t& start, uint64_t& count) {
  if (SpanEmpty(*region_)) {
    start = 0;
    count = getSourceLength();
    return;
  }
  start = static_cast<uint64_t>(*region_->GetFirstSample());
  // Inclusive bounds need the + 1: samples 100..199 are 100 frames.
  count = static_cast<uint64_t>(*region_->GetLastSample() - *region_->GetFirstSample() + 1);
}

// On false, low and high are left untouched. At a source rate of 48000, a polygon region over
// 0..24000 Hz answers false and one over 0..8000 Hz answers true.
bool ElementOfflineHostImpl::getFrequencyBand(float& low, float& high) {
  if (!region_->HasPolygons()) return false;
  const value_range<double> band = region_->GetFrequencyRange();
  if (band.max < band.min) return false;
  // A band from 0 to the Nyquist frequency is no band.
  if (band.min <= 0 && !(band.max < sourceSampleRate() / 2.0)) return false;
  low = static_cast<float>(band.min);
  high = static_cast<float>(band.max);
  return true;
}

std::shared_ptr<DSP::Region> ElementOfflineHostImpl::getRegion() { return region_; }

bool ElementOfflineHostImpl::isChannelMasked(unsigned channel) {
  return channel < channelMask_.size() && channelMask_[channel];
}

void ElementOfflineHostImpl::setChannelMasked(unsigned channel, bool masked) {
  if (channel < channelMask_.size()) channelMask_[channel] = masked;
}

void ElementOfflineHostImpl::setAttachment(const std::shared_ptr<OfflineAttachment>& attachment) {
  if (attachment) attachment->setSourceSampleRate(sourceSampleRate());
  attachment_ = attachment;
}

// Records the rate and creates the output version, but does not change that version's own rate;
// SetSampleRate does that.
void ElementOfflineHostImpl::setOutputSampleRate(float rate) {
  outputRate_ = rate;
  if (isUsable()) ensureOutputVersion();
}

void ElementOfflineHostImpl::setOutputFormat(unsigned bits, bool isFloat) {
  outputBits_ = bits;
  outputFloat_ = isFloat;
}

// Runs its body once, since a second copy would throw away the edits made so far. The copy must
// come before createReader, because a reader asked for a version that does not exist falls back to
// version 0.
void ElementOfflineHostImpl::ensureOutputVersion() {
  if (outputReader_) return;
  getEditList().copyVersion(outputVersion_, sourceVersion_);
  currentVersion_ = outputVersion_;
  outputReader_.reset(clip_->createReader(outputVersion_));
}

bool ElementOfflineHostImpl::readVersion(EditListReader* reader, uint64_t length, uint64_t start, uint64_t count,
                                         float** channels) {
  if (!reader || !isUsable()) return false;
  if (count == 0) return true;
  if (start > length || count > length - start) return false;
  const unsigned n = clip_->getNumChannels();
  // This buffer is shared with write, so its contents do not outlast the next read or write.
  interleaved_.resize(static_cast<size_t>(count) * n);
  reader->seek(start);
  uint64_t got = 0;
  if (!clip_->ReadInterleaved(reader, count, interleaved_.data(), got, nullptr) || got != count) return false;
  // Frame i of channel c sits at i * n + c: with 2 channels, frame 3 of channel 1 is element 7.
  for (unsigned c = 0; c < n; ++c)
    for (uint64_t i = 0; i < count; ++i) channels[c][i] = interleaved_[i * n + c];
  return true;
}

bool ElementOfflineHostImpl::readSource(uint64_t start, uint64_t count, float** channels) {
  return readVersion(sourceReader_.get(), getSourceLength(), start, count, channels);
}

bool ElementOfflineHostImpl::readOutput(uint64_t start, uint64_t count, float** channels) {
  if (!outputReader_) return readSource(start, count, channels);
  return readVersion(outputReader_.get(), versionLength(outputVersion_), start, count, channels);
}

// Shared path of overwrite and insert. The two differ in whether each piece replaces as many
// frames as it brings or replaces none and pushes the rest back.
bool ElementOfflineHostImpl::write(uint64_t start, uint64_t count, float** channels, bool replace) {
  if (!isUsable() || getLength() < start) return false;
  if (count == 0) return true;
  const unsigned n = clip_->getNumChannels();

  float* const* from = channels;
  std::vector<float*> mixed;
  const bool anyMasked = std::find(channelMask_.begin(), channelMask_.end(), true) != channelMask_.end();
  // Masked channels keep the source audio. That needs source frames to read back, so for a span
  // reaching past the source's end the given samples are used for every channel.
  if (anyMasked && start + count <= getSourceLength()) {
    scratch_.resize(n);
    mixed.resize(n);
    for (unsigned c = 0; c < n; ++c) {
      scratch_[c].resize(static_cast<size_t>(count));
      mixed[c] = scratch_[c].data();
    }
    if (!readSource(start, count, mixed.data())) return false;
    // The scratch buffers now hold the source; only unmasked channels are overlaid with the
    // caller's samples.
    for (unsigned c = 0; c < n; ++c)
      if (!channelMask_[c]) std::copy_n(channels[c], count, mixed[c]);
    from = mixed.data();
  }

  for (uint64_t done = 0; done < count;) {
    // A write of 150000 frames goes out as 65536, 65536 and 18928.
    const uint64_t k = std::min(kWritePiece, count - done);
    interleaved_.resize(static_cast<size_t>(k) * n);
    for (uint64_t i = 0; i < k; ++i)
      for (unsigned c = 0; c < n; ++c) interleaved_[i * n + c] = from[c][done + i];
    uint64_t offset = 0;
    int error = 0;
    // The data goes into the file before any segment refers to it, so a failed append leaves no
    // segment without data behind it. On a first write, it also leaves the output version
    // uncreated.
    if (!fileCache_.Append(static_cast<uint32_t>(k * n * sizeof(float)), interleaved_.data(), offset, &error))
      return false;
    ensureOutputVersion();
    EditList::Edit edit;
    edit.start = start + done;
    edit.replaced = replace ? k : 0;
    edit.fileOffset = offset;
    edit.newLength = k;
    getEditList().replaceRange(currentVersion_, edit, false);
    done += k;
  }

  if (!replace) {
    lengthChanged_ = true;
  } else {
    const uint64_t last = start + count - 1;
    // First above last, the initial 1 and 0, means nothing has changed yet. Later writes widen one
    // range, gaps included: 100..199 and then 300..349 give 100..349.
    if (changedFirst_ > changedLast_) {
      changedFirst_ = start;
      changedLast_ = last;
    } else {
      changedFirst_ = std::min(changedFirst_, start);
      changedLast_ = std::max(changedLast_, last);
    }
  }
  return true;
}

// Cannot lengthen the output. An element that renders past the current end has to make room with
// PrepareRange first.
bool ElementOfflineHostImpl::overwrite(uint64_t start, uint64_t count, float** channels) {
  const uint64_t length = getLength();
  if (start > length || count > length - start) return false;
  return write(start, count, channels, true);
}

bool ElementOfflineHostImpl::insert(uint64_t start, uint64_t count, float** channels) {
  return write(start, count, channels, false);
}

bool ElementOfflineHostImpl::remove(uint64_t start, uint64_t count) {
  if (!isUsable()) return false;
  if (count == 0) return true;
  // A span beyond the end is refused rather than reported as removed.
  const uint64_t length = getLength();
  if (start > length || count > length - start) return false;
  ensureOutputVersion();
  EditList::Edit edit;
  edit.start = start;
  edit.replaced = count;
  edit.newLength = 0;
  getEditList().replaceRange(currentVersion_, edit, false);
  // Frames behind the cut have moved, so a first and last changed frame no longer describe the
  // difference; getChangedRange then reports the whole version.
  lengthChanged_ = true;
  return true;
}

// While another thread holds exclusive mode, the caller is parked here, so an element's regular
// cancel checks double as its pause points. The owning thread passes straight through.
bool ElementOfflineHostImpl::isCancelled() {
  if (exclusive_.load(std::memory_order_acquire) &&
      !pthread_equal(exclusiveOwner_.load(std::memory_order_acquire), pthread_self()))
    while (exclusive_.load(std::memory_order_acquire)) Util::Thread::Sleep(100);
  if (cancelFlag_) return *cancelFlag_;
  if (progress_) return progress_->checkpoint();
  return false;
}

bool ElementOfflineHostImpl::isExclusive() { return exclusive_.load(std::memory_order_acquire); }

void ElementOfflineHostImpl::setExclusive(bool exclusive) {
  // The owner is stored before the flag, so a thread that sees the flag set also sees who set it.
  // In the other order the owner itself could compare against an old value and wait for itself.
  if (exclusive) exclusiveOwner_.store(pthread_self(), std::memory_order_release);
  exclusive_.store(exclusive, std::memory_order_release);
}

String ElementOfflineHostImpl::RemainingTimeText(int64_t s) {
  if (s < 60) return String(":  %1 s remaining").Arg(static_cast<long long>(s));
  // Whole minutes and the remainder: 125 gives 2 min 5 s.
  if (s < 3600)
    return String(":  %1 min %2 s remaining").Arg(static_cast<long long>(s / 60)).Arg(static_cast<long long>(s % 60));
  return String(":  %1 h %1 min %2 s remaining")
      .Arg(static_cast<long long>(s / 3600))
      .Arg(static_cast<long long>((s % 3600) / 60))
      .Arg(static_cast<long long>(s % 60));
}

void ElementOfflineHostImpl::setProgress(float fraction) {
  const uint64_t now = Util::GetTimeMs();
  // Comes before the check for repeated values, so a repeated 0 still restarts the clock.
  if (fraction == 0.0f) startTime_ = now;
  if (lastProgress_.valid() && *lastProgress_ == fraction) return;
  lastProgress_ = fraction;
  ++progressCount_;
  if (progress_) {
    // Without a task host the estimate is made here, from the third changed value on. The lower
    // limit on fraction keeps the division from blowing up.
    progress_->setProgress(fraction);
  } else if (remainingTime_ && progressCount_ >= 3 && fraction > 0.000001f) {
    const double elapsed = static_cast<double>(now - startTime_) / 1000.0;
    // Assumes a steady pace: 30 s elapsed at 0.25 gives 30 * 0.75 / 0.25 = 90 s remaining.
    const int64_t s = static_cast<int64_t>(std::llround(elapsed * (1.0 - fraction) / fraction));
    // The lock ends with this block, so progressChanged fires without it and a handler can call
    // getStatusText.
    Atomic::ScopedLock hold(lock_);
    remainingText_ = RemainingTimeText(s);
  }
  progressChanged();
}

void ElementOfflineHostImpl::setStatusText(const char* text) {
  {
    Atomic::ScopedLock hold(lock_);
    statusText_ = String(text ? text : "");
  }
  if (progress_) progress_->setStatusText(text ? text : "");
}

String ElementOfflineHostImpl::getStatusText() {
  Atomic::ScopedLock hold(lock_);
  // The remaining text brings its own colon: "Render" and 12 s read "Render:  12 s remaining".
  // With a task host it stays empty.
  return statusText_ + remainingText_;
}

std::pair<uint64_t, uint64_t> ElementOfflineHostImpl::getChangedRange() {
  // An empty result is given as first 1, last 0, the same form as for no change.
  if (lengthChanged_) {
    const uint64_t length = versionLength(currentVersion_);
    return length > 0 ? std::make_pair(uint64_t(0), length - 1) : std::make_pair(uint64_t(1), uint64_t(0));
  }
  return {changedFirst_, changedLast_};
}

// Reports the source length even after the output has grown or shrunk, unlike getLength.
int64_t ElementOfflineHostImpl::GetLength() { return static_cast<int64_t>(getSourceLength()); }

void ElementOfflineHostImpl::GetRenderRange(int64_t& start, int64_t& count) {
  uint64_t s = 0, c = 0;
  getRegionSpan(s, c);
  start = static_cast<int64_t>(s);
  count = static_cast<int64_t>(c);
}

void ElementOfflineHostImpl::SetRegionSettings(unsigned, bool) {}

bool ElementOfflineHostImpl::ReadSource(int64_t position, unsigned count, float** channels) {
  // A negative position must be stopped before the cast, which would turn it into a huge frame
  // number.
  return position >= 0 && readSource(static_cast<uint64_t>(position), count, channels);
}

bool ElementOfflineHostImpl::WriteOutput(int64_t position, unsigned count, float** channels) {
  return position >= 0 && overwrite(static_cast<uint64_t>(position), count, channels);
}

void ElementOfflineHostImpl::SetProgressText(const String& text) { setStatusText(text.CStr()); }

void ElementOfflineHostImpl::SetSampleRate(float rate) {
  // This call creates the output version if needed. It has to come first, since setting the rate
  // of a version that does not exist does nothing.
  setOutputSampleRate(rate);
  // The output version holds audio at this rate.
  if (isUsable()) getEditList().setSampleRate(outputVersion_, rate);
}

// Drops everything from start to the end and puts count frames of silence there, so later
// WriteOutput calls pass the length check in overwrite. With length 1000, start 200 and count 500,
// 800 frames are replaced and the output is 700 long.
bool ElementOfflineHostImpl::PrepareRange(uint64_t start, uint64_t count) {
  if (!isUsable()) return false;
  ensureOutputVersion();
  const uint64_t length = versionLength(currentVersion_);
  if (start > length) return false;
  // [start, end) becomes count frames of silence that the writes replace.
  EditList::Edit edit;
  edit.start = start;
  edit.replaced = length - start;
  edit.newLength = count;
  getEditList().replaceRange(currentVersion_, edit, true);
  if (count != length - start) lengthChanged_ = true;
  return true;
}

void ElementOfflineHostImpl::SetRenderedRegion(const std::shared_ptr<DSP::Region>& region) {
  // A null region is ignored, which keeps region_ non-null for the methods that dereference it.
  if (region) region_ = region;
}

}  // namespace Vodove
