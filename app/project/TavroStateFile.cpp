/*
 * Saves a project to an XML state file and reads it back. Writing pulls everything from the data
 * source and the shared history records and streams it through libxml2 into a sink, which runs the
 * optional filter and then writes to the file descriptor. Reading is driven by SAX callbacks: a
 * stack of element ids checks the nesting, text gathers until the end tag, and the end tag stores
 * it in the track being read, the project fields or the current history record. Broken structure
 * ends the read, while an unreadable number is usually just noted as damaged and replaced by a
 * default.
 */
#include "app/project/TavroStateFile.h"

#include <cerrno>

#include <libxml/xmlwriter.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <algorithm>
#include <cstring>
#include <string>

#include "TsBase/Util/Base64.h"
#include "TsBase/Util/SafeFileWrite.h"
#include "TsBase/Util/XMLWriter.h"

namespace TavroApp {

namespace {

// The position of a name is its StateFileElement id, so this table and the enum must change
// together: "State" stands at 6 because kState is 6. Slot 0 belongs to the start state, which has
// no name; both lookups keep away from it.
constexpr const char* kNames[] = {
    nullptr,
    "ProductVersion",
    "BuildNumber",
    "LastSaveArchitecture",
    "DSPState",
    "ElementOrder",
    "State",
    "SamplingRate",
    "OpenClip",
    "ClipTrackNumber",
    "ClipPath",
    "ClipSegments",
    "Segment",
    "SegmentStartTime",
    "SegmentEndTime",
    "SegmentLabel",
    "HistoryState",
    "HistoryParams",
    "HistoryItem",
    "HistoryPreset",
    "HistoryElementOrder",
    "HistoryCroppedSamplesStart",
    "HistoryCroppedSamplesEnd",
    "HistorySelectedItem",
    "SelectedTrack",
    "OriginalFilename",
    "SelectedModule",
    "SelectionStartSample",
    "SelectionEndSample",
    "PlayHeadPos",
    "CroppedSamplesStart",
    "CroppedSamplesEnd",
    "AmplitudeRangeStart",
    "AmplitudeRangeEnd",
    "TimeRangeStart",
    "TimeRangeEnd",
    "UIState",
};

// Whether an element may start inside the element on top of the stack.
bool mayContain(uint32_t top, uint32_t id) {
  // The range tests below lean on the numeric order of the ids, so a new id put inside one of
  // those ranges is accepted there without further change. Leaf elements fall to the default and
  // can hold no child.
  switch (top) {
    case kStateFileStart:
      return id == kState;
    case kState:
      return id == kProductVersion || id == kBuildNumber || id == kLastSaveArchitecture || id == kDSPState ||
             id == kElementOrder || id == kSamplingRate || id == kOpenClip || id == kHistoryState ||
             id == kSelectedTrack;
    case kOpenClip:
      // History lists are accepted inside a track as well as directly under the root, though
      // writeDocument puts them under the root.
      return id == kDSPState || id == kElementOrder || id == kClipTrackNumber || id == kClipPath ||
             id == kClipSegments || id == kHistoryState || (id >= kOriginalFilename && id <= kUIState);
    case kClipSegments:
      return id >= kSegment && id <= kSegmentLabel;
    case kSegment:
      return id >= kSegmentStartTime && id <= kSegmentLabel;
    case kHistoryState:
      return (id >= kSegment && id <= kSegmentLabel) || (id >= kHistoryParams && id <= kHistorySelectedItem);
    default:
      return false;
  }
}

// Where the document goes: the temporary file, through the output filter.
struct Sink {
  // The sink borrows both the descriptor and the filter; it closes and frees nothing.
  int fd = -1;
  const TavroStateFile::OutputFilter* filter = nullptr;
  // Once set it stays set, so after one refused or failed chunk no later chunk reaches the file.
  bool failed = false;
  int error = 0;  // the write's error number
};

// libxml2's output callback: the byte count taken, or -1. Nothing is thrown
// back through libxml2.
int sinkWrite(void* context, const char* buffer, int length) {
  auto* sink = static_cast<Sink*>(context);
  if (!sink || length < 0 || sink->failed) return -1;
  try {
    // The filter runs before the disk write, so a refused chunk is never written. An unset filter
    // lets everything through.
    if (*sink->filter && !(*sink->filter)(buffer, static_cast<size_t>(length))) {
      sink->failed = true;
      return -1;
    }
  } catch (...) {
    sink->failed = true;
    return -1;
  }
  // errno is copied at once, since later calls may overwrite it before writeDocument gets to
  // report it.
  if (!Util::SafeFileWrite::WriteAll(sink->fd, buffer, static_cast<size_t>(length))) {
    sink->failed = true;
    sink->error = errno;
    return -1;
  }
  return length;
}

// An XML text writer over the sink.
class SinkWriter : public Util::XMLTextWriter {
 public:
  // No close callback is given to libxml2, so the descriptor stays open for whoever opened it. The
  // sink must outlive this writer, because its address is the callback's context.
  explicit SinkWriter(Sink& sink) {
    xmlOutputBufferPtr out = xmlOutputBufferCreateIO(&sinkWrite, nullptr, &sink, nullptr);
    if (!out) return;
    // On success the text writer owns the output buffer and frees it with itself; only when the
    // writer cannot be made does the buffer have to be closed here.
    writer_ = xmlNewTextWriter(out);
    if (!writer_) xmlOutputBufferClose(out);
  }
};

// An empty text still gives an element, which the reader meets as an end tag with no characters
// before it.
void textElement(Util::XMLTextWriter& writer, const char* name, const String& text) {
  writer.StartElement(name);
  if (!text.IsEmpty()) writer.WriteString(text.CStr());
  writer.EndElement(name);
}

void base64Element(Util::XMLTextWriter& writer, const char* name, const std::vector<uint8_t>& bytes) {
  // The size is handed on as an int, so a larger blob would turn into a wrong or negative length.
  if (bytes.size() > static_cast<size_t>(INT_MAX)) throw Util::Exception::XMLWriter(String("xml output error"));
  writer.StartElement(name);
  if (!bytes.empty()) writer.WriteBase64(bytes.data(), static_cast<int>(bytes.size()));
  writer.EndElement(name);
}

String floatText(float value) { return String::NumberC(static_cast<double>(value), -1); }
String u64Text(uint64_t value) { return String::Number(static_cast<unsigned long long>(value)); }

// A pair is written only when its end is not below its start.
void rangeElements(Util::XMLTextWriter& writer, const char* startName, const char* endName, uint64_t start,
                   uint64_t end) {
  // The default pair 1 and 0 marks an empty range and is skipped here; on reading, the absent
  // elements leave the same 1 and 0 in the new record. A pair such as 5 and 5 is written.
  if (end < start) return;
  textElement(writer, startName, u64Text(start));
  textElement(writer, endName, u64Text(end));
}

// A null record still gives an empty HistoryState element. The reader matches lists to tracks by
// counting these elements, so leaving one out would shift every later history to the wrong track.
void writeHistory(Util::XMLTextWriter& writer, const HistoryStateRecord* record) {
  writer.StartElement("HistoryState");
  if (record) {
    if (record->history) {
      const auto& entries = record->history->entries;
      for (size_t i = 0; i < entries.size(); ++i) {
        // The order inside a step matters to endHistoryElement: HistoryParams creates the entry
        // that HistoryItem then names, and the crop start must come before the crop end that
        // completes the range.
        base64Element(writer, "HistoryParams", entries[i].data);
        textElement(writer, "HistoryItem", entries[i].name);
        static const std::vector<uint8_t> none;
        // A step without a snapshot gets an empty element, so that the snapshots read back keep
        // the same index as their entries.
        base64Element(writer, "HistoryElementOrder",
                      i < record->chainSnapshots.size() ? record->chainSnapshots[i] : none);
        // A step without a valid crop range is written as 1 and 0. The reader sees an end below
        // its start and stores an empty range, which keeps one range per step.
        const bool cropped = i < record->trimRanges.size() && record->trimRanges[i].valid;
        textElement(writer, "HistoryCroppedSamplesStart",
                    cropped ? u64Text(static_cast<uint64_t>(record->trimRanges[i].start)) : String("1"));
        textElement(writer, "HistoryCroppedSamplesEnd",
                    cropped ? u64Text(static_cast<uint64_t>(record->trimRanges[i].end)) : String("0"));
      }
      for (const auto& preset : record->history->storedSettings)
        textElement(writer, "HistoryPreset", preset.isSet ? String::Number(preset.entryIndex) : String());
    }
    textElement(writer, "HistorySelectedItem", String::Number(static_cast<int>(record->currentStep)));
  }
  writer.EndElement("HistoryState");
}

void clearHistory(HistoryStateRecord& record) {
  // An existing history object is emptied rather than replaced, so others who hold the same
  // pointer see the new content. The trim ranges are not touched here; read clears them itself.
  if (!record.history) record.history = std::make_shared<Util::HistoryState>();
  record.history->entries.clear();
  record.history->storedSettings.clear();
  record.chainSnapshots.clear();
}

}  // namespace

TavroStateFile::TavroStateFile() = default;
TavroStateFile::~TavroStateFile() = default;

const char* TavroStateFile::elementName(uint32_t id) const {
  if (id == kStateFileStart) fail("Start has no name");
  if (id == kStateFileEnd) fail("End has no name");
  if (id > kStateFileEnd) fail("Unknown parser state");
  return kNames[id];
}

uint32_t TavroStateFile::elementId(const char* name) const {
  // The search starts at 1 because strcmp must not be given the null name in slot 0. An unknown
  // name throws, so a single foreign element ends the read.
  for (uint32_t id = kProductVersion; id <= kUIState; ++id)
    if (std::strcmp(kNames[id], name) == 0) return id;
  fail("Unknown element name");
}

void TavroStateFile::fail(const char* message) const {
  // parser_ is set only while read is running; outside it the exception is given a null parser.
  throw Util::Exception::XMLReader(String(message), parser_);
}

// ---------------------------------------------------------------------------
// Writing

bool TavroStateFile::write(TavroStateFileDataSource& source, const Util::FilePath& path) {
  if (path.IsEmpty()) return false;
  // writeDocument reports failure by throwing, so reaching the return means the whole document was
  // handed over.
  return Util::SafeFileWrite::WriteThrough(path.GetPathString().StdString(), [&](int fd) {
    writeDocument(source, fd);
    return true;
  });
}

void TavroStateFile::writeDocument(TavroStateFileDataSource& source, int fd) {
  // Declared before the writer so that it is destroyed after it, as the writer may still call back
  // into the sink while it is being torn down.
  Sink sink;
  sink.fd = fd;
  sink.filter = &outputFilter_;
  SinkWriter writer(sink);
  writer.StartDocument(nullptr, "UTF8", nullptr);
  writer.StartElement("State");
  // The version has to come before any history, because endHistoryElement chooses how to read the
  // steps by the version read so far.
  textElement(writer, "ProductVersion", String(kVersionText));
  textElement(writer, "BuildNumber", String::Number(kBuild));
  const checked_value<float> rate = source.getSamplingRate();
  textElement(writer, "SamplingRate", floatText(rate.valid() ? rate.get() : 0.0f));

  const std::vector<OpenClipRecord> clips = source.getOpenClips();
  // With no track open, the blobs go directly under the root. The reader puts them in its track
  // record, where getDSPState and getElementOrder find them as long as no OpenClip end tag resets
  // it.
  if (clips.empty()) {
    const std::vector<uint8_t> dsp = source.getDSPState();
    const std::vector<uint8_t> order = source.getElementOrder();
    if (!dsp.empty()) base64Element(writer, "DSPState", dsp);
    if (!order.empty()) base64Element(writer, "ElementOrder", order);
  }

  for (const OpenClipRecord& clip : clips) {
    writer.StartElement("OpenClip");
    textElement(writer, "ClipTrackNumber", String::Number(clip.trackNumber.get()));
    textElement(writer, "ClipPath", clip.clipPath);
    textElement(writer, "OriginalFilename", clip.originalFilename);
    textElement(writer, "SelectedModule", String::Number(clip.selectedModule.get()));
    rangeElements(writer, "SelectionStartSample", "SelectionEndSample", clip.selectionStart, clip.selectionEnd);
    textElement(writer, "PlayHeadPos", u64Text(clip.playHeadPos.get()));
    rangeElements(writer, "CroppedSamplesStart", "CroppedSamplesEnd", clip.cropStart, clip.cropEnd);
    writer.StartElement("ClipSegments");
    for (const Segment& segment : clip.segments) {
      writer.StartElement("Segment");
      textElement(writer, "SegmentStartTime", floatText(segment.startTime));
      textElement(writer, "SegmentEndTime", floatText(segment.endTime));
      textElement(writer, "SegmentLabel", segment.label);
      writer.EndElement("Segment");
    }
    writer.EndElement("ClipSegments");
    // The comparisons of each bound with itself are false for NaN, which the first test alone
    // would let through. The default 1 and 0 is left out, like the empty sample ranges.
    if (!(clip.amplitudeRangeEnd < clip.amplitudeRangeStart) && clip.amplitudeRangeEnd == clip.amplitudeRangeEnd &&
        clip.amplitudeRangeStart == clip.amplitudeRangeStart) {
      textElement(writer, "AmplitudeRangeStart", floatText(clip.amplitudeRangeStart));
      textElement(writer, "AmplitudeRangeEnd", floatText(clip.amplitudeRangeEnd));
    }
    rangeElements(writer, "TimeRangeStart", "TimeRangeEnd", clip.timeRangeStart, clip.timeRangeEnd);
    base64Element(writer, "DSPState", clip.dspState);
    base64Element(writer, "ElementOrder", clip.elementOrder);
    textElement(writer, "UIState", clip.uiState);
    writer.EndElement("OpenClip");
  }

  // The lists follow the order of histories_, one element for each slot, and the reader fills its
  // own slots in that same order.
  for (const auto& record : histories_) writeHistory(writer, record.get());

  const checked_value<unsigned> selected = source.getSelectedTrack();
  textElement(writer, "SelectedTrack", String::Number(selected.valid() ? selected.get() : 0u));
  writer.EndElement("State");
  writer.EndDocument();
  // libxml2 buffers its output, so a failed chunk may show up long after the call that produced
  // it; the sticky flag is therefore tested once the document has ended. The error number is 0
  // when the filter, not the disk, stopped the write.
  if (sink.failed) {
    // The writer's caller reads the reason from errno.
    errno = sink.error;
    throw Util::Exception::XMLWriter(String("xml output error"));
  }
}

// ---------------------------------------------------------------------------
// Reading

bool TavroStateFile::read(const Util::FilePath& path) {
  // The history records belong to the caller and are refilled in place, so setTrackHistories has
  // to be called before read for any history to be kept.
  historyIndex_ = 0;
  recordCounter_ = 1;
  historyCropStart_ = 1ull;
  for (const auto& record : histories_) {
    if (!record) continue;
    clearHistory(*record);
    record->trimRanges.clear();
  }
  samplingRate_ = checked_value<float>();
  openClips_.clear();
  lastSaveArchitecture_ = checked_value<unsigned>();
  // A failed read may have left a track half read; the next read starts clean.
  track_ = OpenClipRecord();
  segmentStart_ = segmentEnd_ = 0.0f;
  segmentLabel_ = String();
  segmentDamaged_ = false;
  damagedParts_.clear();
  selectedTrack_ = 0;
  text_.clear();
  // The start state stays at the bottom of the stack during the whole parse: EndElement refuses to
  // pop it, so a root element always has a parent to be checked against.
  stack_.assign(1, kStateFileStart);

  Util::XMLSAXParser parser;
  parser.SetHandler(this);
  // Lets fail attach the parser to its exceptions. It is cleared again below because the parser is
  // a local object.
  parser_ = &parser;
  bool ok = false;
  try {
    ok = parser.ParseFile(path);
  } catch (...) {
    ok = false;
  }
  parser_ = nullptr;
  return ok;
}

void TavroStateFile::StartElement(const char* name, const Util::XMLSAXAttributes& attributes) {
  const uint32_t id = elementId(name);
  if (!mayContain(stack_.empty() ? kStateFileStart : stack_.back(), id)) fail("illegal transition");
  if (attributes.GetAttributeCount() > 0) fail("unknown attrs");
  // Drops text that stood in the parent before this child, so it cannot leak into the child's
  // value.
  text_.clear();
  stack_.push_back(id);
}

void TavroStateFile::Characters(const char* text) {
  const uint32_t top = stack_.empty() ? kStateFileStart : stack_.back();
  // Text directly under the root or outside it ends the read. In the other containers it is
  // gathered and then dropped at the next start or end tag.
  if (top < kProductVersion || top > kUIState || top == kState) fail("unexpected characters");
  // A SAX parser may deliver one text in several pieces, so they are joined here and read only at
  // the end tag.
  text_ += text;
}

String TavroStateFile::takeText() {
  String text(text_);
  text_.clear();
  return text;
}

namespace {

// A sample position: what the engine's signed positions hold.
constexpr unsigned long long kLastSample = static_cast<unsigned long long>(INT64_MAX);
// The amplitude axis's widest range.
constexpr float kAmplitudeLimit = 5.0f;

checked_value<unsigned long long> sampleOf(const String& text) {
  const checked_value<unsigned long long> value = text.ToULongLong();
  return value.valid() && value.get() <= kLastSample ? value : checked_value<unsigned long long>();
}

// A finite float; NaN, infinity and what a float cannot hold are no value.
checked_value<float> finiteOf(const String& text) {
  const checked_value<double> value = text.ToDouble();
  // The range is tested before the cast, because converting a double beyond the float range is
  // undefined: 1e39 is refused, 1e38 passes.
  if (!value.valid() || !std::isfinite(value.get()) || std::fabs(value.get()) > FLT_MAX) return checked_value<float>();
  return static_cast<float>(value.get());
}

// A count or index: not negative.
checked_value<int> indexOf(const String& text) {
  const checked_value<int> value = text.ToInt();
  return value.valid() && value.get() >= 0 ? value : checked_value<int>();
}

// The value read into field, or the damage noted and field left as it is.
// An empty text is no number, and no damage either.
template <typename T, typename Read>
bool readInto(const String& text, T& field, Read read) {
  if (text.IsEmpty()) return true;
  const auto value = read(text);
  if (!value.valid()) return false;
  field = static_cast<T>(value.get());
  return true;
}

}  // namespace

void TavroStateFile::EndElement(const char* name) {
  const uint32_t id = elementId(name);
  const uint32_t top = stack_.empty() ? kStateFileStart : stack_.back();
  if (top == kStateFileStart) fail("unexpected end element in Start");
  if (id != top) fail("unexpected ending element");

  switch (id) {
    case kProductVersion:
      productVersion_ = takeText();
      break;
    case kBuildNumber:
      buildNumber_ = takeText();
      break;
    case kLastSaveArchitecture: {
      const String text = takeText();
      lastSaveArchitecture_ = text.IsEmpty() ? checked_value<unsigned>() : text.ToUInt();
      break;
    }
    case kDSPState:
      // The blob goes to the pending track record both inside an OpenClip and directly under the
      // root; endOpenClip moves it into the list only in the first case.
      Util::Base64Decode(takeText(), track_.dspState);
      break;
    case kElementOrder:
      Util::Base64Decode(takeText(), track_.elementOrder);
      break;
    case kState:
    case kClipSegments:
      break;
    case kSamplingRate: {
      const String text = takeText();
      samplingRate_ = finiteOf(text);
      if (!text.IsEmpty() && !samplingRate_.valid()) damaged(String("the sampling rate"), false);
      break;
    }
    case kOpenClip:
      endOpenClip();
      break;
    case kClipTrackNumber: {
      const String text = takeText();
      track_.trackNumber = indexOf(text);
      if (!text.IsEmpty() && !track_.trackNumber.valid()) damaged(String("its track number"), true);
      break;
    }
    case kSelectedModule: {
      const String text = takeText();
      track_.selectedModule = indexOf(text);
      if (!text.IsEmpty() && !track_.selectedModule.valid()) damaged(String("its selected module"), true);
      break;
    }
    case kClipPath:
      track_.clipPath = takeText();
      break;
    case kOriginalFilename:
      track_.originalFilename = takeText();
      break;
    case kUIState:
      track_.uiState = takeText();
      break;
    case kSegment:
      endSegment();
      break;
    case kSegmentStartTime:
      // A bound that does not read only raises a flag here; endSegment decides at the segment's
      // end tag what becomes of the whole segment.
      if (!readInto(takeText(), segmentStart_, finiteOf)) segmentDamaged_ = true;
      break;
    case kSegmentEndTime:
      if (!readInto(takeText(), segmentEnd_, finiteOf)) segmentDamaged_ = true;
      break;
    case kSegmentLabel:
      segmentLabel_ = takeText();
      break;
    case kSelectionStartSample:
      // Either half of a pair notes the same part name. endOpenClip looks for exactly this text to
      // reset both halves, so the wording must be the same in both places; this holds for the
      // trim, view and amplitude ranges too.
      if (!readInto(takeText(), track_.selectionStart, sampleOf)) damaged(String("its selection"), true);
      break;
    case kSelectionEndSample:
      if (!readInto(takeText(), track_.selectionEnd, sampleOf)) damaged(String("its selection"), true);
      break;
    case kCroppedSamplesStart:
      if (!readInto(takeText(), track_.cropStart, sampleOf)) damaged(String("its trim range"), true);
      break;
    case kCroppedSamplesEnd:
      if (!readInto(takeText(), track_.cropEnd, sampleOf)) damaged(String("its trim range"), true);
      break;
    case kTimeRangeStart:
      if (!readInto(takeText(), track_.timeRangeStart, sampleOf)) damaged(String("its view range"), true);
      break;
    case kTimeRangeEnd:
      if (!readInto(takeText(), track_.timeRangeEnd, sampleOf)) damaged(String("its view range"), true);
      break;
    case kPlayHeadPos: {
      const String text = takeText();
      track_.playHeadPos = text.IsEmpty() ? checked_value<unsigned long long>() : sampleOf(text);
      if (!text.IsEmpty() && !track_.playHeadPos.valid()) damaged(String("its play-head position"), true);
      break;
    }
    case kAmplitudeRangeStart:
      if (!readInto(takeText(), track_.amplitudeRangeStart, finiteOf)) damaged(String("its amplitude range"), true);
      break;
    case kAmplitudeRangeEnd:
      if (!readInto(takeText(), track_.amplitudeRangeEnd, finiteOf)) damaged(String("its amplitude range"), true);
      break;
    case kSelectedTrack: {
      const String text = takeText();
      const checked_value<unsigned> selected = text.ToUInt();
      selectedTrack_ = selected.valid() ? selected.get() : 0u;
      if (!text.IsEmpty() && !selected.valid()) damaged(String("the selected track"), false);
      break;
    }
    case kHistoryState:
      // Moves to the next record only if there is one, so the index stays in range: with two
      // records the first end tag goes from 0 to 1 and the second leaves it at 1. Adding on the
      // left also keeps an empty list from wrapping below zero.
      if (historyIndex_ + 1 < histories_.size()) {
        ++historyIndex_;
        if (histories_[historyIndex_]) clearHistory(*histories_[historyIndex_]);
      }
      break;
    default:
      endHistoryElement(id);
      break;
  }
  text_.clear();
  // Popped last, because endSegment above still searches the stack for an enclosing OpenClip.
  stack_.pop_back();
}

void TavroStateFile::damaged(const String& part, bool ofTrack) {
  std::vector<String>& parts = ofTrack ? track_.damagedParts : damagedParts_;
  // Each part is listed once, even when both halves of its pair fail to read.
  if (std::find(parts.begin(), parts.end(), part) == parts.end()) parts.push_back(part);
}

// A segment whose bounds do not read, or that ends before it starts, is
// left out.
void TavroStateFile::endSegment() {
  const bool inTrack = std::find(stack_.begin(), stack_.end(), kOpenClip) != stack_.end();
  // A segment of zero length is kept. Bounds carry over, so after a segment from 0.5 to 1.5, one
  // that gives only an end of 2.0 becomes 0.5 to 2.0.
  if (segmentDamaged_ || segmentStart_ < 0.0f || segmentEnd_ < segmentStart_) {
    if (inTrack)
      damaged(String("its markers"), true);
    else
      damaged(String("the markers of the history of track %1").Arg(historyIndex_ + 1), false);
  } else {
    Segment segment;
    segment.startTime = segmentStart_;
    segment.endTime = segmentEnd_;
    segment.label = segmentLabel_;
    track_.segments.push_back(segment);
  }
  segmentLabel_ = String();
  segmentDamaged_ = false;
}

void TavroStateFile::endOpenClip() {
  // A pair with a part that did not read, or that is no range, starts from
  // the default: the whole track.
  auto checkPair = [this](uint64_t& start, uint64_t& end, const char* part) {
    // Anything but the default 1 and 0 counts as written. A pair of 100 and 50 is noted and reset,
    // a lone start of 5 gives 5 and 0 and is reset too, while an untouched pair passes without a
    // note.
    const bool written = !(start == 1 && end == 0);
    const bool noted = std::find(track_.damagedParts.begin(), track_.damagedParts.end(), String(part)) !=
                       track_.damagedParts.end();
    if (!noted && (!written || start <= end)) return;
    damaged(String(part), true);
    start = 1;
    end = 0;
  };
  checkPair(track_.selectionStart, track_.selectionEnd, "its selection");
  checkPair(track_.cropStart, track_.cropEnd, "its trim range");
  checkPair(track_.timeRangeStart, track_.timeRangeEnd, "its view range");
  const float lo = track_.amplitudeRangeStart, hi = track_.amplitudeRangeEnd;
  const bool ampWritten = !(lo == 1.0f && hi == 0.0f);
  const bool ampNoted = std::find(track_.damagedParts.begin(), track_.damagedParts.end(),
                                  String("its amplitude range")) != track_.damagedParts.end();
  // The bounds must differ and lie within -5 and 5: -1 to 1 is kept, -6 to 1 goes back to the
  // default and is noted.
  if (ampNoted || (ampWritten && !(lo < hi && lo >= -kAmplitudeLimit && hi <= kAmplitudeLimit))) {
    damaged(String("its amplitude range"), true);
    track_.amplitudeRangeStart = 1.0f;
    track_.amplitudeRangeEnd = 0.0f;
  }
  openClips_.push_back(track_);
  resetTrack();
  const unsigned count = recordCounter_++;
  // Emitted last, so a listener already finds the new record in getOpenClips. The count starts at
  // 1 for the first track.
  recordRead_(count);
}

// The selected module and the pending segment's bounds carry over to the
// next track.
void TavroStateFile::resetTrack() {
  // A track without a SelectedModule element therefore takes the previous track's module. The
  // damage notes go with the old record, so they do not spread to the next one.
  const checked_value<int> module = track_.selectedModule;
  track_ = OpenClipRecord();
  track_.selectedModule = module;
}

void TavroStateFile::endHistoryElement(uint32_t id) {
  HistoryStateRecord* record = historyIndex_ < histories_.size() ? histories_[historyIndex_].get() : nullptr;
  const String text = takeText();
  if (!record) return;
  if (!record->history) record->history = std::make_shared<Util::HistoryState>();
  Util::HistoryState& history = *record->history;

  // Any version text other than 6.1, an empty one included, takes this branch.
  const bool ownVersion = !(productVersion_ == "6.1");
  // Handled before the test of readsOwnHistories_, so the selected item is taken whether or not
  // the steps are. For version 6.1 the element falls through to the switch below and is ignored.
  if (ownVersion && id == kHistorySelectedItem) {
    const checked_value<int> item = indexOf(text);
    record->currentStep = item.valid() ? static_cast<unsigned>(item.get()) : 0u;
    if (!item.valid()) damaged(String("the history of track %1").Arg(historyIndex_ + 1), false);
    return;
  }
  if (ownVersion && !readsOwnHistories_) {
    // When the steps are skipped, each preset still leaves an unset slot, so the list keeps its
    // length.
    if (id == kHistoryPreset) history.storedSettings.push_back(Util::StoredSetting{});
    return;
  }

  switch (id) {
    case kHistoryParams: {
      Util::HistoryEntry entry;
      Util::Base64Decode(text, entry.data);
      history.entries.push_back(std::move(entry));
      break;
    }
    case kHistoryItem:
      // The name belongs to the entry that the preceding HistoryParams added; without one it is
      // dropped.
      if (!history.entries.empty()) history.entries.back().name = text;
      break;
    case kHistoryPreset: {
      const checked_value<int> index = text.IsEmpty() ? checked_value<int>() : indexOf(text);
      if (!text.IsEmpty() && !index.valid()) damaged(String("the history of track %1").Arg(historyIndex_ + 1), false);
      history.storedSettings.push_back(Util::StoredSetting{index.get(), index.valid()});
      break;
    }
    case kHistoryElementOrder: {
      std::vector<uint8_t> order;
      Util::Base64Decode(text, order);
      record->chainSnapshots.push_back(std::move(order));
      break;
    }
    case kHistoryCroppedSamplesStart:
      // Held until the matching end element arrives. An empty or unreadable start leaves no value,
      // which makes the whole range empty there.
      historyCropStart_ = text.IsEmpty() ? checked_value<unsigned long long>() : sampleOf(text);
      if (!text.IsEmpty() && !historyCropStart_.valid())
        damaged(String("the history of track %1").Arg(historyIndex_ + 1), false);
      break;
    case kHistoryCroppedSamplesEnd: {
      const checked_value<unsigned long long> read = sampleOf(text);
      if (!read.valid()) damaged(String("the history of track %1").Arg(historyIndex_ + 1), false);
      const uint64_t end = read.valid() ? read.get() : 0u;
      const uint64_t start = historyCropStart_.valid() ? historyCropStart_.get() : 1u;
      // One range is stored for each end element, readable or not, so that ranges and steps keep
      // the same index. A start of 100 with an end of 500 becomes a real range; 1 and 0 becomes an
      // empty one.
      if (!read.valid() || !historyCropStart_.valid() || end < start)
        record->trimRanges.push_back(Util::HistoryTrimRange{});
      else
        record->trimRanges.push_back(
            Util::HistoryTrimRange::of(static_cast<int64_t>(start), static_cast<int64_t>(end)));
      break;
    }
    default:
      break;
  }
}

}  // namespace TavroApp
