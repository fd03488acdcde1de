/*
 * Saves project state to XML through TavroStateFile, reads it back and checks both halves. A test
 * usually fills a FakeSource, hands it to write, then examines the result as raw text, through
 * libxml2's own tree parser, or by reading it back and comparing records. Tests of the reader
 * alone put hand-written XML into a scratch folder instead. Track histories travel another way:
 * they are shared records given to setTrackHistories, which write takes from and read changes in
 * place, so they must be set before either call. The last test joins both halves by damaging one
 * number at a time in a file the writer produced.
 */
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "TsBase/Util/tests/ScratchFolder.h"
#include "app/project/TavroStateFile.h"
#include "app/project/tests/StateFileTestSupport.h"

namespace {

using TavroApp::OpenClipRecord;
using TavroApp::TavroStateFile;
using ProjectTest::filesIn;

// Answers the writer's questions straight from public fields, which a test sets before calling
// write. A field left alone stays unset or empty, and that is itself an input some tests depend
// on.
class FakeSource : public TavroApp::TavroStateFileDataSource {
 public:
  checked_value<float> getSamplingRate() override { return rate; }
  std::vector<OpenClipRecord> getOpenClips() override { return clips; }
  checked_value<unsigned> getSelectedTrack() override { return selected; }
  std::vector<uint8_t> getDSPState() override { return dsp; }
  std::vector<uint8_t> getElementOrder() override { return order; }

  // Left unset by tests that don't care about the rate; the document then still carries a
  // SamplingRate element, reading 0.000000.
  checked_value<float> rate;
  std::vector<OpenClipRecord> clips;
  checked_value<unsigned> selected;
  std::vector<uint8_t> dsp;
  std::vector<uint8_t> order;
};

// Repeatable filler for blobs, so expected values can be rebuilt instead of stored. With seed 1
// the first three bytes are 17, 148 and 23 (2 * 131 + 17 = 279, less 256). The i >> 7 term keeps
// the pattern from repeating after 256 bytes, so a lost or swapped block in a long blob shows up.
// A count of 0 gives an empty vector.
std::vector<uint8_t> bytes(size_t count, unsigned seed) {
  std::vector<uint8_t> out(count);
  for (size_t i = 0; i < count; ++i) out[i] = static_cast<uint8_t>((i * 131u + seed * 17u + (i >> 7)) & 0xFF);
  return out;
}

Segment segment(float start, float end, const char* label) {
  Segment s;
  s.startTime = start;
  s.endTime = end;
  s.label = String(label);
  return s;
}

// A record with its fields filled in so that a dropped one shows in a comparison. Tracks 0 and 1
// differ in paths, blobs, track number and module, which exposes records that get mixed up; the
// ranges and segments are the same for both. The number test at the end depends on the exact
// ranges here, so change the two together.
OpenClipRecord fullRecord(int track) {
  OpenClipRecord r;
  // The ampersand and angle brackets have to be escaped by the writer and restored by the reader;
  // the same goes for the "B & C" label and the quoted text in uiState.
  r.clipPath = String(track == 0 ? "song & <mix>.wav" : "second.wav");
  r.originalFilename = String(track == 0 ? "song.wav" : "second orig.aiff");
  r.trackNumber = track;
  // Large enough for the writer's Base64 to break lines.
  r.dspState = bytes(4000 + track, 1 + track);
  r.elementOrder = bytes(12, 7 + track);
  r.selectedModule = 3 + track;
  r.selectionStart = 100;
  // Larger than 32 bits can hold: cut down to them, it would come back as 705032704.
  r.selectionEnd = 5000000000ull;
  r.cropStart = 0;
  r.cropEnd = 44100;
  r.playHeadPos = 777ull;
  // The segments touch at 1.5 without overlapping. The number test replaces the bounds of the
  // first one and expects the second to survive.
  r.segments = {segment(0.0f, 1.5f, "A"), segment(1.5f, 3.25f, "B & C")};
  // Halves and quarters are exact in binary and in six decimals, so the text form loses nothing
  // here.
  r.amplitudeRangeStart = -0.5f;
  r.amplitudeRangeEnd = 0.75f;
  r.timeRangeStart = 10;
  r.timeRangeEnd = 20;
  r.uiState = String("{\"zoom\":2,\"name\":\"<x>\"}");
  return r;
}

// The selection, crop, amplitude and time ranges.
void expectSameRanges(const OpenClipRecord& a, const OpenClipRecord& b) {
  EXPECT_EQ(a.selectionStart, b.selectionStart);
  EXPECT_EQ(a.selectionEnd, b.selectionEnd);
  EXPECT_EQ(a.cropStart, b.cropStart);
  EXPECT_EQ(a.cropEnd, b.cropEnd);
  EXPECT_FLOAT_EQ(a.amplitudeRangeStart, b.amplitudeRangeStart);
  EXPECT_FLOAT_EQ(a.amplitudeRangeEnd, b.amplitudeRangeEnd);
  EXPECT_EQ(a.timeRangeStart, b.timeRangeStart);
  EXPECT_EQ(a.timeRangeEnd, b.timeRangeEnd);
}

// Compares an expected record with one read back. The float fields use a tolerant comparison
// because they pass through decimal text; integers, strings and blobs must match exactly.
void expectSameRecord(const OpenClipRecord& a, const OpenClipRecord& b) {
  EXPECT_EQ(a.clipPath, b.clipPath);
  EXPECT_EQ(a.originalFilename, b.originalFilename);
  // These three are always written, so an unset one reads back as a set 0.
  EXPECT_EQ(a.trackNumber.get(), b.trackNumber.get());
  // Comparing get() passes over whether the value is set, so a test that cares about that has to
  // check valid() itself.
  EXPECT_EQ(a.selectedModule.get(), b.selectedModule.get());
  EXPECT_EQ(a.playHeadPos.get(), b.playHeadPos.get());
  EXPECT_EQ(a.dspState, b.dspState);
  EXPECT_EQ(a.elementOrder, b.elementOrder);
  expectSameRanges(a, b);
  // Guards the indexing below. A fatal assertion inside a helper returns from the helper alone:
  // the calling test carries on, and the uiState comparison is skipped.
  ASSERT_EQ(a.segments.size(), b.segments.size());
  for (size_t i = 0; i < a.segments.size(); ++i) {
    EXPECT_FLOAT_EQ(a.segments[i].startTime, b.segments[i].startTime);
    EXPECT_FLOAT_EQ(a.segments[i].endTime, b.segments[i].endTime);
    EXPECT_EQ(a.segments[i].label, b.segments[i].label);
  }
  EXPECT_EQ(a.uiState, b.uiState);
}

// The document as libxml2's tree parser sees it: an outside reading of
// what the writer produced.
struct Tree {
  // A file that does not parse leaves doc null, and root() then returns null, so a test has to
  // assert on root() before using it directly. The tree owns its nodes: pointers taken from it are
  // valid only while this object lives.
  explicit Tree(const std::string& path) : doc(xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET)) {}
  ~Tree() {
    if (doc) xmlFreeDoc(doc);
  }
  xmlNodePtr root() const { return doc ? xmlDocGetRootElement(doc) : nullptr; }
  xmlDocPtr doc;
};

// Names the direct children in document order. Text, comments and other nodes appear as "#other",
// so comparing with an exact list also proves that no stray text or whitespace stands between the
// elements. A null node gives an empty list.
std::vector<std::string> childNames(xmlNodePtr node) {
  std::vector<std::string> names;
  for (xmlNodePtr c = node ? node->children : nullptr; c; c = c->next)
    names.push_back(c->type == XML_ELEMENT_NODE ? reinterpret_cast<const char*>(c->name) : "#other");
  return names;
}

// Finds the nth child element of that name, counting from 0. The count goes down only when type
// and name have matched, because the && chain stops earlier for other nodes. Asking for number 1
// of "HistoryPreset" passes the first match as nth drops from 1 to 0, then returns the second. A
// null node gives null, so calls can be nested without checks.
xmlNodePtr child(xmlNodePtr node, const char* name, int nth = 0) {
  for (xmlNodePtr c = node ? node->children : nullptr; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(c->name), name) == 0 && nth-- == 0)
      return c;
  return nullptr;
}

std::string textOf(xmlNodePtr node) {
  // A marker text tells an absent element from an empty one, which gives an empty string.
  if (!node) return "<missing>";
  // libxml2 returns a newly allocated copy with entities already decoded, so the caller must free
  // it, and expected texts are written unescaped.
  xmlChar* t = xmlNodeGetContent(node);
  std::string s = t ? reinterpret_cast<const char*>(t) : "";
  xmlFree(t);
  return s;
}

// Every element of the tree, and whether any carries an attribute.
void walk(xmlNodePtr node, int& elements, int& attributes) {
  // Goes through the siblings here and the children by recursion, adding to the caller's counters,
  // which must therefore start at 0.
  for (xmlNodePtr c = node; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    ++elements;
    // Counts elements that have attributes, not the attributes themselves. libxml2 keeps namespace
    // declarations in a separate list, so they are not counted.
    if (c->properties) ++attributes;
    walk(c->children, elements, attributes);
  }
}

// GoogleTest builds a new fixture for each test, so the source, the file object and the folder
// object are not shared between tests. Within one test, file keeps its histories and output filter
// from call to call until they are replaced.
class StateFileTest : public ::testing::Test {
 protected:
  // The same scratch location as scratch(name), in the type that read and write take.
  Util::FilePath path(const char* name) const { return Util::FilePath(String(scratch(name))); }

  ScratchTest::ScratchFolder scratch;
  FakeSource source;
  TavroStateFile file;
};

TEST_F(StateFileTest, DocumentHasTheStateRootTheVersionAndNoAttributes) {
  source.rate = 48000.0f;
  source.clips = {fullRecord(0)};
  source.selected = 0u;
  ASSERT_TRUE(file.write(source, path("a.tvn")));

  const std::string text = ScratchTest::ScratchFolder::Slurp(scratch("a.tvn"));
  // Position 0 means nothing may come before the declaration, not even a byte order mark. The
  // encoding has to be spelled exactly as here.
  EXPECT_EQ(0u, text.find("<?xml version=\"1.0\" encoding=\"UTF8\"?>")) << text.substr(0, 80);
  Tree tree(scratch("a.tvn"));
  ASSERT_NE(nullptr, tree.root());
  EXPECT_STREQ("State", reinterpret_cast<const char*>(tree.root()->name));
  // Fixes the order as well as the set of children; an added element makes this list fail until it
  // is updated.
  EXPECT_EQ((std::vector<std::string>{"ProductVersion", "BuildNumber", "SamplingRate", "OpenClip", "SelectedTrack"}),
            childNames(tree.root()));
  EXPECT_EQ("7.0", textOf(child(tree.root(), "ProductVersion")));
  EXPECT_EQ("1299", textOf(child(tree.root(), "BuildNumber")));
  EXPECT_EQ("48000.000000", textOf(child(tree.root(), "SamplingRate")));
  EXPECT_EQ((std::vector<std::string>{"ClipTrackNumber", "ClipPath", "OriginalFilename", "SelectedModule",
                                      "SelectionStartSample", "SelectionEndSample", "PlayHeadPos",
                                      "CroppedSamplesStart", "CroppedSamplesEnd", "ClipSegments",
                                      "AmplitudeRangeStart", "AmplitudeRangeEnd", "TimeRangeStart", "TimeRangeEnd",
                                      "DSPState", "ElementOrder", "UIState"}),
            childNames(child(tree.root(), "OpenClip")));
  EXPECT_EQ("song & <mix>.wav", textOf(child(child(tree.root(), "OpenClip"), "ClipPath")));
  EXPECT_EQ("-0.500000", textOf(child(child(tree.root(), "OpenClip"), "AmplitudeRangeStart")));
  int elements = 0, attributes = 0;
  walk(tree.root(), elements, attributes);
  // State, its five children and the clip's seventeen already make 23. The bound shows that the
  // walk really went through the tree, since an empty walk would also find 0 attributes.
  EXPECT_GT(elements, 20);
  EXPECT_EQ(0, attributes);
  // No indentation: no line break between two tags.
  EXPECT_EQ(std::string::npos, text.find(">\n<", text.find("?>") + 3)) << text;
}

TEST_F(StateFileTest, EveryRecordRoundTripsAndEachOneIsAnnounced) {
  source.rate = 44100.0f;
  source.clips = {fullRecord(0), fullRecord(1)};
  source.selected = 1u;
  ASSERT_TRUE(file.write(source, path("a.tvn")));

  // A separate object, so that nothing compared below can be left over from the writing one.
  TavroStateFile reader;
  std::vector<unsigned> announced;
  reader.getRecordReadSignal().connect([&](unsigned n) { announced.push_back(n); });
  ASSERT_TRUE(reader.read(path("a.tvn")));
  // Announcements count tracks from 1 and come in file order.
  EXPECT_EQ((std::vector<unsigned>{1, 2}), announced);
  EXPECT_EQ(String("7.0"), reader.getProductVersion());
  EXPECT_EQ(String("1299"), reader.getBuildNumber());
  EXPECT_EQ(checked_value<float>(44100.0f), reader.getSamplingRate());
  EXPECT_EQ(1u, reader.getSelectedTrack());
  // The writer puts out no such element, so the value has to stay unset after a round trip.
  EXPECT_FALSE(reader.getLastSaveArchitecture().valid());
  ASSERT_EQ(2u, reader.getOpenClips().size());
  expectSameRecord(source.clips[0], reader.getOpenClips()[0]);
  expectSameRecord(source.clips[1], reader.getOpenClips()[1]);
  // expectSameRecord looks at the numbers alone; these lines check that they came back as set
  // values.
  EXPECT_TRUE(reader.getOpenClips()[1].trackNumber.valid());
  EXPECT_TRUE(reader.getOpenClips()[1].selectedModule.valid());
  EXPECT_TRUE(reader.getOpenClips()[1].playHeadPos.valid());
  // The last track's blobs do not linger as the project-wide ones.
  EXPECT_TRUE(reader.getDSPState().empty());
  EXPECT_TRUE(reader.getElementOrder().empty());

  // A second read of the same object starts over.
  announced.clear();
  ASSERT_TRUE(reader.read(path("a.tvn")));
  // The connection outlasts the first read. A count carried over would announce 3 and 4 here, and
  // records carried over would make four clips.
  EXPECT_EQ((std::vector<unsigned>{1, 2}), announced);
  EXPECT_EQ(2u, reader.getOpenClips().size());
}

// Blobs are kept either per track or for the whole project. One track is enough to keep the
// source's own blobs out of the file, even when that track's blobs are empty.
TEST_F(StateFileTest, ProjectWideBlobsStandUnderStateOnlyWithoutTracksAndOnlyWhenNotEmpty) {
  struct Case {
    const char* name;
    bool withTrack;
    size_t dspSize, orderSize;
    // The exact children expected under the root, in order; the presence or absence of the two
    // blob elements is what varies between the cases.
    std::vector<std::string> stateChildren;
  };
  const Case cases[] = {
      {"both", false, 30, 5, {"ProductVersion", "BuildNumber", "SamplingRate", "DSPState", "ElementOrder", "SelectedTrack"}},
      {"dsp only", false, 30, 0, {"ProductVersion", "BuildNumber", "SamplingRate", "DSPState", "SelectedTrack"}},
      {"none", false, 0, 0, {"ProductVersion", "BuildNumber", "SamplingRate", "SelectedTrack"}},
      {"track", true, 30, 5, {"ProductVersion", "BuildNumber", "SamplingRate", "OpenClip", "SelectedTrack"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new source for each case, so that clips or blobs from the case before cannot leak in.
    FakeSource s;
    s.dsp = bytes(c.dspSize, 3);
    s.order = bytes(c.orderSize, 4);
    // A default record is the least that counts as a track.
    if (c.withTrack) s.clips = {OpenClipRecord()};
    ASSERT_TRUE(file.write(s, path("p.tvn")));
    Tree tree(scratch("p.tvn"));
    EXPECT_EQ(c.stateChildren, childNames(tree.root()));
    // Unset rate and selection are written as zeros.
    EXPECT_EQ("0.000000", textOf(child(tree.root(), "SamplingRate")));
    EXPECT_EQ("0", textOf(child(tree.root(), "SelectedTrack")));

    TavroStateFile reader;
    ASSERT_TRUE(reader.read(path("p.tvn")));
    if (c.withTrack) {
      // A new record's empty blobs are written as empty elements.
      xmlNodePtr clip = child(tree.root(), "OpenClip");
      // Fatal because the next line follows the pointer. An empty element exists but has no
      // children, which differs from an omitted one.
      ASSERT_NE(nullptr, child(clip, "DSPState"));
      EXPECT_EQ(nullptr, child(clip, "DSPState")->children);
      EXPECT_TRUE(reader.getDSPState().empty());
    } else {
      // Where the blob was empty, no element was written, and the reader's empty default equals
      // it.
      EXPECT_EQ(s.dsp, reader.getDSPState());
      EXPECT_EQ(s.order, reader.getElementOrder());
      EXPECT_TRUE(reader.getOpenClips().empty());
    }
  }
}

// A range is written when its start is not above its end, so 50 to 50 is kept while 100 to 50 is
// dropped. The default ranges run from 1 to 0, so a range nobody set is left out by the same rule.
TEST_F(StateFileTest, UnorderedPairsAreNotWrittenAndReadBackAsEmptyRanges) {
  struct Case {
    const char* name;
    // A plain function pointer is enough, as the lambdas in the table capture nothing.
    void (*set)(OpenClipRecord&);
    const char* startElement;
    bool written;
  };
  const Case cases[] = {
      {"selection 100 to 50", [](OpenClipRecord& r) { r.selectionStart = 100, r.selectionEnd = 50; },
       "SelectionStartSample", false},
      {"selection 50 to 50", [](OpenClipRecord& r) { r.selectionStart = 50, r.selectionEnd = 50; },
       "SelectionStartSample", true},
      {"crop 9 to 3", [](OpenClipRecord& r) { r.cropStart = 9, r.cropEnd = 3; }, "CroppedSamplesStart", false},
      {"time 2 to 1", [](OpenClipRecord& r) { r.timeRangeStart = 2, r.timeRangeEnd = 1; }, "TimeRangeStart", false},
      {"amplitude 0.5 to -0.5",
       [](OpenClipRecord& r) { r.amplitudeRangeStart = 0.5f, r.amplitudeRangeEnd = -0.5f; }, "AmplitudeRangeStart",
       false},
      {"amplitude -1 to 1", [](OpenClipRecord& r) { r.amplitudeRangeStart = -1.0f, r.amplitudeRangeEnd = 1.0f; },
       "AmplitudeRangeStart", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenClipRecord record;
    c.set(record);
    FakeSource s;
    s.clips = {record};
    ASSERT_TRUE(file.write(s, path("r.tvn")));
    Tree tree(scratch("r.tvn"));
    // Looks at the start element alone; the comparison after reading covers the end as well.
    EXPECT_EQ(c.written, child(child(tree.root(), "OpenClip"), c.startElement) != nullptr);

    TavroStateFile reader;
    ASSERT_TRUE(reader.read(path("r.tvn")));
    ASSERT_EQ(1u, reader.getOpenClips().size());
    const OpenClipRecord& back = reader.getOpenClips()[0];
    if (c.written) {
      expectSameRecord(record, back);
    } else {
      // The case changed one range and left the others at their defaults, so all of them must come
      // back as defaults: 100 to 50 returns as 1 to 0.
      expectSameRanges(OpenClipRecord(), back);
    }
  }
}

// The rules seen in the table: whitespace between elements and comments may pass, while
// attributes, namespace declarations, loose text, unknown names and known names in the wrong place
// refuse the whole file. Elements may be left out, even the version.
TEST_F(StateFileTest, ReaderRefusesAnythingOutsideTheDocumentsShape) {
  struct Case {
    const char* name;
    const char* xml;
    bool accepted;
  };
  const Case cases[] = {
      {"indented", "<State>\n  <ProductVersion>7.0</ProductVersion>\n  <SelectedTrack>2</SelectedTrack>\n</State>",
       true},
      {"comment and empty clip", "<State><!-- x --><OpenClip/></State>", true},
      {"segments directly in history", "<State><HistoryState><SegmentLabel>x</SegmentLabel></HistoryState></State>",
       true},
      {"attribute on the root", "<State a=\"1\"><ProductVersion>7.0</ProductVersion></State>", false},
      {"attribute inside", "<State><OpenClip><ClipPath x=\"y\">a</ClipPath></OpenClip></State>", false},
      {"namespace declaration", "<State xmlns=\"urn:x\"/>", false},
      {"text inside State", "<State>loose<ProductVersion>7.0</ProductVersion></State>", false},
      {"unknown element", "<State><Tempo>120</Tempo></State>", false},
      {"another root", "<Project><ProductVersion>7.0</ProductVersion></Project>", false},
      {"clip inside clip", "<State><OpenClip><OpenClip/></OpenClip></State>", false},
      {"track element at the top", "<State><ClipPath>a.wav</ClipPath></State>", false},
      {"element inside a value", "<State><ProductVersion><BuildNumber>1</BuildNumber></ProductVersion></State>", false},
      {"not well formed", "<State><ProductVersion>7.0</State>", false},
      {"empty file", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scratch.Put("in.tvn", c.xml);
    // One reader serves the whole table, so the cases also show that a refused file does not spoil
    // a later read.
    EXPECT_EQ(c.accepted, file.read(path("in.tvn")));
  }
  // A missing file is reported by the return value as well; an exception leaving read would fail
  // the test.
  EXPECT_FALSE(file.read(path("missing.tvn")));
}

// Ids 0, 37, 38 and 1000 have no name, and asking for one throws instead of returning null, so
// code that passes on a computed id must be ready for the exception.
TEST_F(StateFileTest, ElementNamesOutsideTheTableRaise) {
  EXPECT_STREQ("UIState", file.elementName(TavroApp::kUIState));
  for (uint32_t id : {0u, 37u, 38u, 1000u}) {
    SCOPED_TRACE(id);
    EXPECT_THROW(file.elementName(id), Util::Exception::XMLReader);
  }
}

// The first file fills a path, a UI state and a selection start before an unknown element stops it
// inside the clip. The second names none of these, so a leftover value would show in its record.
// Both reads have to use the same object.
TEST_F(StateFileTest, AFailedReadLeavesNothingOfItsHalfReadTrackToTheNextRead) {
  scratch.Put("bad.tvn",
              "<State><OpenClip><ClipPath>left.wav</ClipPath><UIState>{}</UIState>"
              "<SelectionStartSample>5</SelectionStartSample><Bogus/></OpenClip></State>");
  scratch.Put("good.tvn", "<State><OpenClip><OriginalFilename>o.wav</OriginalFilename></OpenClip></State>");
  ASSERT_FALSE(file.read(path("bad.tvn")));
  ASSERT_TRUE(file.read(path("good.tvn")));
  ASSERT_EQ(1u, file.getOpenClips().size());
  EXPECT_EQ(String(), file.getOpenClips()[0].clipPath);
  EXPECT_EQ(String(), file.getOpenClips()[0].uiState);
  // The default start of an empty range, not the 5 from the refused file.
  EXPECT_EQ(1u, file.getOpenClips()[0].selectionStart);
}

// Input that is odd but has the right shape still reads as true: a bad number costs its own field,
// not the file.
TEST_F(StateFileTest, ReaderTakesOptionalAndOddValues) {
  scratch.Put("odd.tvn",
              "<State><LastSaveArchitecture>64</LastSaveArchitecture><DSPState>AQID</DSPState>"
              "<OpenClip><ClipPath>a.wav</ClipPath><PlayHeadPos>x</PlayHeadPos>"
              "<ClipSegments><Segment><SegmentStartTime>1.5</SegmentStartTime><SegmentEndTime>2.5</SegmentEndTime>"
              "</Segment><Segment><SegmentEndTime>4</SegmentEndTime></Segment></ClipSegments></OpenClip>"
              "<DSPState>BAUG\n Bw==</DSPState><SelectedTrack>-3</SelectedTrack></State>");
  ASSERT_TRUE(file.read(path("odd.tvn")));
  EXPECT_EQ(checked_value<unsigned>(64u), file.getLastSaveArchitecture());
  ASSERT_EQ(1u, file.getOpenClips().size());
  const OpenClipRecord& r = file.getOpenClips()[0];
  // A blob before the first track goes into that track's record.
  EXPECT_EQ((std::vector<uint8_t>{1, 2, 3}), r.dspState);
  // "x" is not a number, so the field stays unset and does not become 0.
  EXPECT_FALSE(r.playHeadPos.valid());
  ASSERT_EQ(2u, r.segments.size());
  // A segment without a start takes the previous segment's.
  EXPECT_FLOAT_EQ(1.5f, r.segments[1].startTime);
  EXPECT_FLOAT_EQ(4.0f, r.segments[1].endTime);
  // After the last track a blob is the project-wide one; blanks are skipped.
  EXPECT_EQ((std::vector<uint8_t>{4, 5, 6, 7}), file.getDSPState());
  // -3 cannot be a track index, so the selection falls back to 0.
  EXPECT_EQ(0u, file.getSelectedTrack());
}

// Builds a history with the given number of steps. Entries, chain snapshots and trim ranges are
// parallel lists: index i in each belongs to step i, so they must grow together. The pointer is
// shared, which lets a test keep its copy and see what a later read does to the record.
std::shared_ptr<TavroApp::HistoryStateRecord> historyRecord(unsigned items, unsigned seed) {
  auto record = std::make_shared<TavroApp::HistoryStateRecord>();
  record->history = std::make_shared<Util::HistoryState>();
  for (unsigned i = 0; i < items; ++i) {
    // Lengths and names differ per step: for seed 1 the third is 12 bytes long and named "12".
    record->history->entries.push_back({bytes(10 + i, seed + i), String::Number(static_cast<int>(seed * 10 + i))});
    // Step 1 has an empty snapshot, to check that it still takes up its place in the file.
    record->chainSnapshots.push_back(i == 1 ? std::vector<uint8_t>() : bytes(3, seed));
    // Step 0 has no trim range; step 2, for example, gets 20 to 40.
    record->trimRanges.push_back(i == 0 ? Util::HistoryTrimRange() : Util::HistoryTrimRange::of(i * 10, i * 20));
  }
  // One set and one unset entry, as the two are written differently: the set one as its index, the
  // unset one as an empty element.
  record->history->storedSettings = {{2, true}, {0, false}};
  // Points to the last step. The test for zero avoids 0 - 1, which would wrap to a huge unsigned
  // number.
  record->currentStep = items ? items - 1 : 0;
  return record;
}

TEST_F(StateFileTest, HistoriesAreWrittenInFullAndReadBackAsTheirVersionSays) {
  file.setTrackHistories({historyRecord(3, 1), historyRecord(0, 2)});
  ASSERT_TRUE(file.write(source, path("h.tvn")));
  Tree tree(scratch("h.tvn"));
  xmlNodePtr first = child(tree.root(), "HistoryState");
  ASSERT_NE(nullptr, first);
  // Five elements for each of the three steps (parameters, name, element order, crop start, crop
  // end), two presets and one selected item: 18 in all.
  EXPECT_EQ(3u * 5 + 2 + 1, childNames(first).size());
  // A step without a trim range is written as 1 and 0, not left out as a clip's range would be, so
  // the nth crop element still belongs to the nth step.
  EXPECT_EQ("1", textOf(child(first, "HistoryCroppedSamplesStart", 0)));
  EXPECT_EQ("0", textOf(child(first, "HistoryCroppedSamplesEnd", 0)));
  EXPECT_EQ("20", textOf(child(first, "HistoryCroppedSamplesStart", 2)));
  EXPECT_EQ("2", textOf(child(first, "HistoryPreset", 0)));
  EXPECT_EQ(nullptr, child(first, "HistoryPreset", 1)->children);
  EXPECT_EQ(nullptr, child(first, "HistoryElementOrder", 1)->children);
  EXPECT_EQ("2", textOf(child(first, "HistorySelectedItem")));
  // A history without steps still gets its own element, because reading matches elements to
  // records by position.
  EXPECT_NE(nullptr, child(tree.root(), "HistoryState", 1));

  // A current file restores only each record's selected item and one unset
  // preset entry per "HistoryPreset".
  auto a = historyRecord(1, 5), b = historyRecord(1, 6);
  // The new records hold one step each before the read, so the empty lists below prove that old
  // content is cleared, not just that nothing was added.
  file.setTrackHistories({a, b});
  ASSERT_TRUE(file.read(path("h.tvn")));
  EXPECT_TRUE(a->history->entries.empty());
  EXPECT_TRUE(a->chainSnapshots.empty());
  EXPECT_TRUE(a->trimRanges.empty());
  // The step is restored although the entries are not, so after such a read currentStep can lie
  // beyond the end of entries; check the size before indexing with it.
  EXPECT_EQ(2u, a->currentStep);
  ASSERT_EQ(2u, a->history->storedSettings.size());
  EXPECT_FALSE(a->history->storedSettings[0].isSet);
  EXPECT_EQ(0u, b->currentStep);
}

TEST_F(StateFileTest, AnOlderFilesHistoryRestoresItemsPresetsOrdersAndCrops) {
  scratch.Put("old.tvn",
              "<State><ProductVersion>6.1</ProductVersion>"
              "<HistoryState>"
              "<HistoryParams>AQI=</HistoryParams><HistoryItem>Gain</HistoryItem>"
              "<HistoryElementOrder>Bw==</HistoryElementOrder>"
              "<HistoryCroppedSamplesStart>10</HistoryCroppedSamplesStart>"
              "<HistoryCroppedSamplesEnd>30</HistoryCroppedSamplesEnd>"
              "<HistoryParams/><HistoryItem>Width</HistoryItem><HistoryElementOrder/>"
              "<HistoryCroppedSamplesStart>1</HistoryCroppedSamplesStart>"
              "<HistoryCroppedSamplesEnd>0</HistoryCroppedSamplesEnd>"
              "<HistoryPreset>4</HistoryPreset><HistoryPreset/><HistorySelectedItem>1</HistorySelectedItem>"
              "</HistoryState>"
              "<HistoryState><HistoryParams>AA==</HistoryParams><HistoryItem>Second</HistoryItem></HistoryState>"
              "<HistoryState><HistoryParams>AA==</HistoryParams><HistoryItem>Extra</HistoryItem></HistoryState>"
              "</State>");
  // The version 6.1 in the file selects the older reading. Both records start with two steps, so
  // content left in place would show up as extra entries.
  auto a = historyRecord(2, 1), b = historyRecord(2, 2);
  file.setTrackHistories({a, b});
  ASSERT_TRUE(file.read(path("old.tvn")));

  ASSERT_EQ(2u, a->history->entries.size());
  EXPECT_EQ((std::vector<uint8_t>{1, 2}), a->history->entries[0].data);
  EXPECT_EQ(String("Gain"), a->history->entries[0].name);
  // Empty parameters still make an entry, which keeps the parallel lists the same length.
  EXPECT_TRUE(a->history->entries[1].data.empty());
  EXPECT_EQ(String("Width"), a->history->entries[1].name);
  ASSERT_EQ(2u, a->chainSnapshots.size());
  EXPECT_EQ((std::vector<uint8_t>{7}), a->chainSnapshots[0]);
  ASSERT_EQ(2u, a->trimRanges.size());
  EXPECT_EQ(Util::HistoryTrimRange::of(10, 30), a->trimRanges[0]);
  // Crop 1 to 0 is the written form of no trim range, so it comes back as not valid.
  EXPECT_FALSE(a->trimRanges[1].valid);
  ASSERT_EQ(2u, a->history->storedSettings.size());
  EXPECT_TRUE(a->history->storedSettings[0].isSet);
  // Taken as it stands, although there are just two entries: the index is not checked against the
  // list.
  EXPECT_EQ(4, a->history->storedSettings[0].entryIndex);
  EXPECT_FALSE(a->history->storedSettings[1].isSet);
  // The older form ignores the selected item.
  EXPECT_EQ(1u, a->currentStep);
  // More history states than records: the extra one goes to the last record.
  ASSERT_EQ(2u, b->history->entries.size());
  EXPECT_EQ(String("Second"), b->history->entries[0].name);
  EXPECT_EQ(String("Extra"), b->history->entries[1].name);
}

TEST_F(StateFileTest, AFailedWriteLeavesTheOldFileWholeAndNoTemporaryBehind) {
  source.clips = {fullRecord(0)};
  ASSERT_TRUE(file.write(source, path("keep.tvn")));
  const std::string before = ScratchTest::ScratchFolder::Slurp(scratch("keep.tvn"));
  // Makes sure the 4000-byte limit below falls inside the output. The 4000-byte blob alone becomes
  // 5336 Base64 characters.
  ASSERT_GT(before.size(), 4000u);

  // The new content has to differ from the saved one, or an overwritten file would look the same
  // as an untouched one.
  source.clips = {fullRecord(0), fullRecord(1)};
  struct Case {
    const char* name;
    size_t refuseAfter;  // bytes let through before a chunk is refused
  };
  const Case cases[] = {{"first chunk", 0}, {"after some output", 4000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    size_t passed = 0;
    int refused = 0;
    file.setOutputFilter([&](const char*, size_t count) {
      // Counts the bytes accepted so far and refuses a chunk as a whole if it would pass the
      // limit. With a limit of 0, the first chunk that has content is refused.
      if (passed + count > c.refuseAfter) {
        ++refused;
        return false;
      }
      passed += count;
      return true;
    });
    EXPECT_FALSE(file.write(source, path("keep.tvn")));
    // Shows that write failed because of the filter and not for some other reason.
    EXPECT_GT(refused, 0);
    EXPECT_EQ(before, ScratchTest::ScratchFolder::Slurp(scratch("keep.tvn")));
    // One name in the folder means the failed save also removed whatever it had created on the
    // way.
    EXPECT_EQ(std::vector<std::string>{"keep.tvn"}, filesIn(scratch.Root()));
  }
  // The last filter refers to locals of the finished loop body, so it must be taken out before
  // write runs again.
  file.setOutputFilter(nullptr);
  EXPECT_TRUE(file.write(source, path("keep.tvn")));
  EXPECT_NE(before, ScratchTest::ScratchFolder::Slurp(scratch("keep.tvn")));
}

TEST_F(StateFileTest, AWriteIntoAReadOnlyFolderFailsAndChangesNothing) {
  scratch.MakeFolder("ro");
  source.clips = {fullRecord(0)};
  ASSERT_TRUE(file.write(source, Util::FilePath(String(scratch("ro/p.tvn")))));
  const std::string before = ScratchTest::ScratchFolder::Slurp(scratch("ro/p.tvn"));
  // Changes what would be saved, so that a write that got through would alter the file.
  source.clips.push_back(fullRecord(1));
  {
    ProjectTest::ReadOnlyFolder guard(scratch("ro"), {scratch.Root()});
    // Stops here if the folder is still writable, as the refusals below would then prove nothing.
    ASSERT_TRUE(guard.isReadOnly());
    EXPECT_FALSE(file.write(source, Util::FilePath(String(scratch("ro/p.tvn")))));
    // Creating a new file has to fail just as replacing an existing one does.
    EXPECT_FALSE(file.write(source, Util::FilePath(String(scratch("ro/new.tvn")))));
  }
  EXPECT_EQ(before, ScratchTest::ScratchFolder::Slurp(scratch("ro/p.tvn")));
  EXPECT_EQ(std::vector<std::string>{"p.tvn"}, filesIn(scratch("ro")));
  // An empty path is refused through the return value too.
  EXPECT_FALSE(file.write(source, Util::FilePath()));
}

TEST_F(StateFileTest, ASavedFileKeepsTheModeOfTheFileItReplaces) {
  // An empty file serves, as only its mode matters here. 0640 differs from the 0644 a new file
  // gets, so a lost mode would be noticed.
  scratch.Put("m.tvn", "");
  ::chmod(scratch("m.tvn").c_str(), 0640);
  ASSERT_TRUE(file.write(source, path("m.tvn")));
  struct stat st {};
  ASSERT_EQ(0, ::stat(scratch("m.tvn").c_str(), &st));
  // The mask removes the file type bits that stat reports in the same number.
  EXPECT_EQ(0640u, st.st_mode & 0777);
  // With no earlier file to take the mode from, the new one is expected to have 0644.
  ASSERT_TRUE(file.write(source, path("n.tvn")));
  ASSERT_EQ(0, ::stat(scratch("n.tvn").c_str(), &st));
  EXPECT_EQ(0644u, st.st_mode & 0777);
}

}  // namespace

namespace {

// What a number of each kind reads as; the rest is damage.
const char* const kOddNumbers[] = {"NaN", "inf",  "-inf", "1e30", "1e308", "-5", "0", "2147483648",
                                   "-9223372036854775808", "9223372036854775808"};

// Compares the text exactly, not the number, so "0" would not match "0.0".
bool isOneOf(const std::string& value, std::initializer_list<const char*> taken) {
  for (const char* t : taken)
    if (value == t) return true;
  return false;
}

}  // namespace

// Every number the reader takes, given each odd value in place of the one
// written: a value its field cannot hold leaves the field at its default
// and names the part as damaged; one it can hold is taken, with nothing
// said. The rest of the file reads as written.
TEST_F(StateFileTest, ANumberThatDoesNotReadLeavesItsDefaultAndNamesItsPart) {
  source.rate = 48000.0f;
  source.clips = {fullRecord(0)};
  source.selected = 0u;
  // Two steps make the written selected item 1, so the fallback to 0 can be told from the value in
  // the good file.
  auto history = historyRecord(2, 3);
  file.setTrackHistories({history});
  ASSERT_TRUE(file.write(source, path("good.tvn")));
  const std::string xml = ScratchTest::ScratchFolder::Slurp(scratch("good.tvn"));
  using Record = OpenClipRecord;
  struct Field {
    const char* element;
    const char* part;  // of the track, or with a leading '*' of the project
    // Whether the value is one the field takes, given the rest as written.
    std::function<bool(const std::string&)> takes;
    // Tells whether the field is back at its default after a refused value. For a range that means
    // both ends, since one bad bound discards the pair.
    std::function<bool(const Record&, const TavroStateFile&)> atDefault;
  };
  // For the start of a range, given the end that stays in the file. 0 fits below all three ends
  // used; 2147483648 fits below the selection's 5000000000 but not below 44100 or 20.
  const auto sampleUpTo = [](uint64_t partnerEnd) {
    return [partnerEnd](const std::string& v) {
      return isOneOf(v, {"0"}) || (v == "2147483648" && partnerEnd >= 2147483648ull);
    };
  };
  // For the end of a range, given its start. 0 is accepted for the crop, which starts at 0, but
  // not for the selection, as 100 to 0 is out of order. 2147483648 lies above the starts used
  // here.
  const auto endFrom = [](uint64_t partnerStart) {
    return [partnerStart](const std::string& v) {
      return (v == "0" && partnerStart == 0) || v == "2147483648";
    };
  };
  // The rows also record how wide each field is. The sampling rate takes finite values that fit a
  // float, even -5, and refuses 1e308. The selected track takes 2147483648, while a clip's track
  // number, one past the signed 32-bit limit, does not.
  const Field fields[] = {
      {"SamplingRate", "*the sampling rate",
       [](const std::string& v) { return isOneOf(v, {"1e30", "-5", "0", "2147483648", "-9223372036854775808", "9223372036854775808"}); },
       [](const Record&, const TavroStateFile& f) { return !f.getSamplingRate().valid(); }},
      {"SelectedTrack", "*the selected track", [](const std::string& v) { return isOneOf(v, {"0", "2147483648"}); },
       [](const Record&, const TavroStateFile& f) { return f.getSelectedTrack() == 0; }},
      {"ClipTrackNumber", "its track number", [](const std::string& v) { return v == "0"; },
       [](const Record& r, const TavroStateFile&) { return !r.trackNumber.valid(); }},
      {"SelectedModule", "its selected module", [](const std::string& v) { return v == "0"; },
       [](const Record& r, const TavroStateFile&) { return !r.selectedModule.valid(); }},
      {"SelectionStartSample", "its selection", sampleUpTo(5000000000ull),
       [](const Record& r, const TavroStateFile&) { return r.selectionStart == 1 && r.selectionEnd == 0; }},
      {"SelectionEndSample", "its selection", endFrom(100),
       [](const Record& r, const TavroStateFile&) { return r.selectionStart == 1 && r.selectionEnd == 0; }},
      {"PlayHeadPos", "its play-head position", [](const std::string& v) { return isOneOf(v, {"0", "2147483648"}); },
       [](const Record& r, const TavroStateFile&) { return !r.playHeadPos.valid(); }},
      {"CroppedSamplesStart", "its trim range", sampleUpTo(44100),
       [](const Record& r, const TavroStateFile&) { return r.cropStart == 1 && r.cropEnd == 0; }},
      {"CroppedSamplesEnd", "its trim range", endFrom(0),
       [](const Record& r, const TavroStateFile&) { return r.cropStart == 1 && r.cropEnd == 0; }},
      {"TimeRangeStart", "its view range", sampleUpTo(20),
       [](const Record& r, const TavroStateFile&) { return r.timeRangeStart == 1 && r.timeRangeEnd == 0; }},
      {"TimeRangeEnd", "its view range", endFrom(10),
       [](const Record& r, const TavroStateFile&) { return r.timeRangeStart == 1 && r.timeRangeEnd == 0; }},
      {"AmplitudeRangeStart", "its amplitude range", [](const std::string& v) { return isOneOf(v, {"-5", "0"}); },
       [](const Record& r, const TavroStateFile&) {
         return r.amplitudeRangeStart == 1.0f && r.amplitudeRangeEnd == 0.0f;
       }},
      {"AmplitudeRangeEnd", "its amplitude range", [](const std::string& v) { return v == "0"; },
       [](const Record& r, const TavroStateFile&) {
         // The start stays at -0.5, so 2147483648 would be in order too, yet it is refused: an
         // amplitude is limited in size as well as in order.
         return r.amplitudeRangeStart == 1.0f && r.amplitudeRangeEnd == 0.0f;
       }},
      // The first marker runs from 0 to 1.5.
      {"SegmentStartTime", "its markers", [](const std::string& v) { return v == "0"; },
       [](const Record& r, const TavroStateFile&) { return r.segments.size() == 1; }},
      {"SegmentEndTime", "its markers", [](const std::string& v) { return isOneOf(v, {"0", "1e30", "2147483648", "9223372036854775808"}); },
       [](const Record& r, const TavroStateFile&) { return r.segments.size() == 1; }},
      {"HistorySelectedItem", "*the history of track 1", [](const std::string& v) { return v == "0"; },
       [&history](const Record&, const TavroStateFile&) { return history->currentStep == 0; }},
  };
  for (const Field& field : fields) {
    const std::string open = std::string("<") + field.element + ">";
    // Finds the first such element, which for segments means the first marker. Angle brackets in
    // values are escaped in the file, so the search cannot match inside text.
    const size_t from = xml.find(open);
    ASSERT_NE(from, std::string::npos) << field.element;
    const size_t to = xml.find(std::string("</") + field.element + ">", from);
    for (const char* value : kOddNumbers) {
      SCOPED_TRACE(std::string(field.element) + " = " + value);
      std::string odd = xml;
      // Replaces just the text between the two tags. For SelectedTrack the opening tag is 15
      // characters long, so the single character after it is swapped for the odd value.
      odd.replace(from + open.size(), to - from - open.size(), value);
      scratch.Put("odd.tvn", odd);
      // Damage to a number does not refuse the file; it is reported in the lists of damaged parts.
      ASSERT_TRUE(file.read(path("odd.tvn")));
      ASSERT_EQ(1u, file.getOpenClips().size());
      const Record& r = file.getOpenClips()[0];
      const bool ofProject = field.part[0] == '*';
      // Project-wide damage is listed by the file object, a track's damage by its own record. The
      // other list must stay empty, so a report in the wrong place fails too.
      const std::vector<String>& parts = ofProject ? file.getDamagedParts() : r.damagedParts;
      const std::vector<String>& others = ofProject ? r.damagedParts : file.getDamagedParts();
      const bool taken = field.takes(value);
      EXPECT_TRUE(others.empty());
      if (taken) {
        // The message is built only on failure, when parts has at least one element, so front() is
        // valid there.
        EXPECT_TRUE(parts.empty()) << parts.front().CStr();
        continue;
      }
      // One bad number gives one report, even when it discards both ends of a range. Being fatal,
      // it also guards the parts[0] below.
      ASSERT_EQ(1u, parts.size());
      // Adding 1 skips the leading asterisk, which belongs to the table and not to the reported
      // name.
      EXPECT_STREQ(field.part + (ofProject ? 1 : 0), parts[0].CStr());
      EXPECT_TRUE(field.atDefault(r, file));
      // The rest reads as written.
      EXPECT_EQ(fullRecord(0).dspState, r.dspState);
      // A bad bound drops its own marker and leaves the other, so the count of two holds only for
      // the remaining fields.
      if (std::string(field.element).find("Segment") == std::string::npos) {
        EXPECT_EQ(2u, r.segments.size());
      }
    }
  }
}
