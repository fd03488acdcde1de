/*
 * Checks how snapshot curves are captured from a spectrum meter, changed, saved as state files and
 * exchanged as exported files. Each test gets its own temporary folder, and the elements made in
 * one test share that folder, which is how a new element picks up what an earlier one saved. A
 * save writes two files, one named after the element's identifier and one shared by all elements
 * of the folder. The file tests compare raw bytes and folder listings before and after an
 * operation, so a partial write or a leftover temporary shows up as well as a wrong value.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "TsBase/Util/FileFaults.h"
#include "TsBase/Util/tests/ScratchFolder.h"
#include "dsp/meters/Snapshot.h"
#include "dsp/meters/tests/MeterTestSupport.h"

using namespace DSP;
using namespace DSP::Meter;
using DSP::Meter::Snapshot::SnapshotCurve;
using ElementTest::TestHost;
using ScratchTest::ScratchFolder;
typedef DSP::Meter::Snapshot::Snapshot SnapshotElement;
typedef DSP::Meter::SpectrumMeter::Spectrum SpectrumElement;

namespace {

struct TempFolder {
  TempFolder() {
    // mkdtemp writes the chosen name over the X characters, so the pattern has to be a writable
    // array.
    char pattern[] = "/tmp/snapshot-test-XXXXXX";
    path = mkdtemp(pattern);
  }
  ~TempFolder() { std::system(("rm -rf '" + path + "'").c_str()); }
  std::string path;
};

struct SnapshotFixture : ::testing::Test {
  // The host comes first because the spectrum meter is built with its address and must be
  // destroyed before it. The spectrum meter itself is shared by the elements that Make returns.
  TestHost host;
  TempFolder folder;
  std::shared_ptr<SpectrumElement> spectrum{
      new SpectrumElement(&host, kChannelConfigStereo, 0, SpectrumElement::StreamName(), 44100.0f)};
  // Each call gives a new element on the same folder and file extension. Call it after a save to
  // test loading, or before any save to get an element with its defaults.
  std::unique_ptr<SnapshotElement> Make() {
    return std::unique_ptr<SnapshotElement>(new SnapshotElement(&host, kChannelConfigStereo, spectrum,
                                                                String(folder.path.c_str()), String(".SnapshotFile"),
                                                                44100.0f));
  }
  // Runs the spectrum meter over a sine so that it holds a display.
  void Analyse(unsigned type, unsigned size) {
    spectrum->enable();
    spectrum->subscribe(0);
    spectrum->SetEnumParam(kUIThread, SpectrumElement::kType, type);
    spectrum->SetEnumParam(kUIThread, SpectrumElement::kWindowSize, size);
    ElementTest::Buffers b(2, 1024);
    // 40 blocks of 1024 are 40960 frames, five times the 8192-frame window that size 4 selects.
    // The frame index runs on over the blocks, so the sine has no jump at their seams.
    for (unsigned k = 0; k < 40; ++k) {
      for (unsigned i = 0; i < 1024; ++i) b.data[0][i] = b.data[1][i] = MeterTest::Sine(0.5, 1000, 44100, k * 1024 + i);
      host.ProcessBlock(*spectrum, 1024, b.get());
    }
  }
  SnapshotCurve Curve(const char* name, unsigned points, bool enabled = true) {
    SnapshotCurve c;
    c.name = String(name);
    c.enabled = enabled;
    c.visible = true;
    c.userTag = 77;
    // Cleared first, so that the curve has exactly the requested number of points whatever a fresh
    // one starts with. Three points give 20, 40 and 60 Hz at 0, -1 and -2.
    c.frequencies.clear();
    c.magnitudes.clear();
    for (unsigned i = 0; i < points; ++i) {
      c.frequencies.push_back(20.0f * (i + 1));
      c.magnitudes.push_back(-float(i));
    }
    return c;
  }
  // A file that cannot be opened reads as empty, which is why tests check for non-empty bytes
  // before they compare two files.
  std::vector<uint8_t> ReadFile(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  }
  void WriteFile(const std::string& p, const std::vector<uint8_t>& bytes) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  // Folder entries come in no fixed order, so they are sorted to make two listings comparable.
  static std::vector<std::string> SortedEntries(const std::string& folder) {
    std::vector<std::string> names = ScratchFolder::Entries(folder);
    std::sort(names.begin(), names.end());
    return names;
  }
};

}  // namespace

TEST_F(SnapshotFixture, CaptureLinearAndBands) {
  auto snap = Make();
  Analyse(SpectrumElement::kLinear, 4);
  snap->CaptureSnapshot(3);
  SnapshotCurve c = snap->GetSnapshot(3);
  // 8192 / 2 + 1 points. Their spacing is 22050 / 4097, about 5.38 Hz, so the last point lies near
  // 22044.6 Hz and not on Nyquist itself.
  ASSERT_EQ(4097u, c.frequencies.size());
  EXPECT_FLOAT_EQ(0.0f, c.frequencies[0]);
  EXPECT_NEAR(22050.0 / 4097, c.frequencies[1], 1e-3);
  EXPECT_NEAR(4096 * 22050.0 / 4097, c.frequencies[4096], 1e-2);
  EXPECT_EQ(String("Snapshot 3"), c.name);
  // A capture enables its own slot but does not make it visible, and leaves the other slots alone.
  EXPECT_TRUE(snap->GetBoolParam(kUIThread, SnapshotElement::EnabledParam(3)));
  EXPECT_FALSE(snap->GetBoolParam(kUIThread, SnapshotElement::VisibleParam(3)));
  EXPECT_FALSE(snap->GetBoolParam(kUIThread, SnapshotElement::EnabledParam(2)));
  // 1000 * 8192 / 44100 is 185.8, so the sine peaks at point 186. Its amplitude of 0.5 is about -6
  // dB; the limit of -12 leaves room for the sine lying between two points.
  const unsigned peak = unsigned(std::lround(1000.0 * 8192 / 44100));
  EXPECT_GT(c.magnitudes[peak], -12.0f);

  Analyse(SpectrumElement::kThirdOctave, 3);
  snap->CaptureSnapshot(1);
  c = snap->GetSnapshot(1);
  // 32 bands and one extra point in front, at 0 Hz, which repeats the first band's magnitude.
  ASSERT_EQ(33u, c.frequencies.size());
  EXPECT_FLOAT_EQ(0.0f, c.frequencies[0]);
  EXPECT_EQ(c.magnitudes[0], c.magnitudes[1]);
  EXPECT_NEAR(22.599, c.frequencies[1], 1e-3);
  EXPECT_NEAR(25803.18, c.frequencies[32], 0.05);
  // Bands above Nyquist hold nothing.
  EXPECT_EQ(-400.0f, c.magnitudes[32]);

  // "Full Octave" curves are not captured: the slot stays.
  Analyse(SpectrumElement::kFullOctave, 3);
  snap->CaptureSnapshot(1);
  EXPECT_EQ(33u, snap->GetSnapshot(1).frequencies.size());
}

TEST_F(SnapshotFixture, SetSnapshotsAndChangeForwarding) {
  auto snap = Make();
  int inner = 0, outer = 0;
  ScopedConnection a = snap->GetSnapshotChangeSignal().connect([&]() { ++inner; });
  ScopedConnection b = snap->GetChangeSignal().connect([&]() { ++outer; });
  // Nine curves are more than the eight slots, and the whole call is refused without a signal.
  // Three curves then raise four changes, and both signals see each of them.
  snap->SetSnapshots(std::vector<SnapshotCurve>(9, Curve("x", 3)));
  EXPECT_EQ(0, inner);
  snap->SetSnapshots(std::vector<SnapshotCurve>(3, Curve("x", 3)));
  EXPECT_EQ(4, inner);
  EXPECT_EQ(4, outer);
  EXPECT_TRUE(snap->GetBoolParam(kUIThread, SnapshotElement::VisibleParam(2)));
  EXPECT_FALSE(snap->GetBoolParam(kUIThread, SnapshotElement::EnabledParam(3)));
  {
    // While the blocker lives, a change still raises the inner signal but not the outer one. The
    // held-back change is not made up for later: the next one takes the outer count from 4 to 5,
    // not to 6.
    auto blocker = snap->BlockChangeForwarding();
    snap->SetSnapshot(5, Curve("y", 2));
    EXPECT_EQ(5, inner);
    EXPECT_EQ(4, outer);
  }
  snap->SetSnapshot(5, Curve("y", 2));
  EXPECT_EQ(5, outer);
}

TEST_F(SnapshotFixture, ExtraBytesCarryIdentifier) {
  auto snap = Make();
  ASSERT_EQ(37u, snap->GetIdentifier().StdString().size());
  std::vector<uint8_t> bytes(37);
  snap->GetExtraBytes(bytes.data());
  EXPECT_EQ(snap->GetIdentifier().StdString(), std::string(bytes.begin(), bytes.end()));
  const String before = snap->GetIdentifier();
  // One byte short of the 37 an identifier takes, so the bytes are ignored and the identifier
  // stays.
  std::vector<uint8_t> shorter(36, 'a');
  snap->SetExtraBytes(shorter.data(), 36);
  EXPECT_EQ(before, snap->GetIdentifier());
  // Stored bytes that are no identifier never reach a path.
  std::string hostile = "../../../../../../../../../etc/passwd";
  // Brought to exactly 37 characters, so that the length alone cannot be the reason for refusing
  // it.
  hostile.resize(37, 'x');
  snap->SetExtraBytes(reinterpret_cast<const uint8_t*>(hostile.data()), 37);
  const std::string path = snap->GetStateFilePath(false).StdString();
  EXPECT_EQ(std::string::npos, path.find(".."));
  EXPECT_EQ(folder.path + "/", path.substr(0, folder.path.size() + 1));
}

TEST_F(SnapshotFixture, StateFilesRoundTripAndShareWithNewElements) {
  auto first = Make();
  first->SetSnapshot(0, Curve("Kick", 5));
  first->SetSnapshot(4, Curve("Vox", 7));
  first->SetEnumParam(kUIThread, SnapshotElement::kSource, 4);
  ASSERT_TRUE(first->SaveSnapshotState());
  ASSERT_FALSE(ReadFile(first->GetStateFilePath(false).StdString()).empty());
  // No temporary file is left behind.
  EXPECT_EQ(SortedEntries(folder.path),
            (std::vector<std::string>{".SnapshotFile", first->GetIdentifier().StdString() + ".SnapshotFile"}));

  // A new element finds the shared file.
  auto second = Make();
  // With an identifier of its own the second element has no file under its name, so what it holds
  // below came from the shared file.
  EXPECT_NE(first->GetIdentifier(), second->GetIdentifier());
  EXPECT_EQ(String("Vox"), second->GetSnapshot(4).name);
  EXPECT_EQ(7u, second->GetSnapshot(4).frequencies.size());
  EXPECT_EQ(77u, second->GetSnapshot(4).userTag);
  EXPECT_TRUE(second->GetBoolParam(kUIThread, SnapshotElement::EnabledParam(0)));
  EXPECT_EQ(4u, second->GetEnumParam(kUIThread, SnapshotElement::kSource));
}

TEST_F(SnapshotFixture, SavesReplaceTheStateFilesWholeAndAFailedSaveKeepsThem) {
  auto e = Make();
  e->SetSnapshot(0, Curve("Kick", 5));
  e->SaveSnapshotState();
  for (bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "shared file" : "own file");
    const std::string path = e->GetStateFilePath(shared).StdString();
    const std::vector<uint8_t> first = ReadFile(path);
    ASSERT_FALSE(first.empty());
    // A second name for the saved file: a save that rewrites the file in
    // place changes what it shows, one that renames a new file over it does not.
    const std::string keep = folder.path + (shared ? "/kept-shared" : "/kept-own");
    // The extra link also keeps the old inode in use. Its number cannot be given to the new file,
    // so the comparison of inode numbers below is reliable.
    ASSERT_EQ(0, link(path.c_str(), keep.c_str()));
    struct stat before, after;
    ASSERT_EQ(0, stat(path.c_str(), &before));
    // The first round's save has already put "Snare" in the shared file too; a new name in the
    // second round makes the bytes differ again.
    e->SetSnapshot(1, Curve(shared ? "Snare 2" : "Snare", 9));
    e->SaveSnapshotState();
    ASSERT_EQ(0, stat(path.c_str(), &after));
    EXPECT_NE(before.st_ino, after.st_ino);
    EXPECT_EQ(ReadFile(keep), first);
    const std::vector<uint8_t> second = ReadFile(path);
    EXPECT_NE(second, first);
    // A full disk: the save fails and the file stays as the last good save
    // left it.
    {
      // The fault lasts for this block only, so the next round can save normally.
      Util::FileFaults::Scoped full(folder.path, ENOSPC);
      e->SetSnapshot(2, Curve("Hat", 3));
      EXPECT_FALSE(e->SaveSnapshotState());
    }
    EXPECT_EQ(ReadFile(path), second);
  }
}

// A save or an export that cannot be written (no folder to write in, a full
// disk, the file's name taken by a folder) is reported as failed, and leaves
// every file as the last good write left it, with no temporary beside it.
TEST_F(SnapshotFixture, AWriteThatFailsIsReportedAndLeavesTheFilesAsTheyWere) {
  enum class Fault { MissingFolder, FullDisk, NameTaken };
  for (const Fault fault : {Fault::MissingFolder, Fault::FullDisk, Fault::NameTaken}) {
    SCOPED_TRACE(fault == Fault::MissingFolder ? "missing folder" : fault == Fault::FullDisk ? "full disk" : "name taken");
    ScratchFolder here;
    auto e = Make();
    e->SetSnapshotFolder(String(here.Root().c_str()));
    e->SetSnapshot(0, Curve("Kick", 5));
    const std::vector<std::string> files = {e->GetStateFilePath(false).StdString(),
                                            e->GetStateFilePath(true).StdString(), here("one.snap")};
    ASSERT_TRUE(e->SaveSnapshotState());
    ASSERT_TRUE(e->ExportSnapshots(String(files[2].c_str()), checked_value<unsigned>(0)));
    std::vector<std::vector<uint8_t>> written;
    for (const std::string& file : files) written.push_back(ReadFile(file));
    const std::vector<std::string> entries = SortedEntries(here.Root());

    // The curve differs from the one saved above, so any write that got through would show when
    // the bytes are compared.
    e->SetSnapshot(0, Curve("Snare", 9));
    std::string exported = files[2];
    std::unique_ptr<Util::FileFaults::Scoped> full;
    if (fault == Fault::MissingFolder) {
      e->SetSnapshotFolder(String(here("missing").c_str()));
      exported = here("missing/one.snap");
    } else if (fault == Fault::FullDisk) {
      full.reset(new Util::FileFaults::Scoped(here.Root(), ENOSPC));
    } else {
      // A folder now sits under each file's name. Renaming a file onto a folder fails, which is
      // where the expected EISDIR comes from.
      for (const std::string& file : files) {
        ASSERT_EQ(0, ::unlink(file.c_str()));
        ASSERT_EQ(0, ::mkdir(file.c_str(), 0755));
      }
    }
    // Asked for after the fault is set up, because the missing-folder case has moved the element
    // to another folder and so changed the path.
    const std::string ownPath = e->GetStateFilePath(false).StdString();
    SnapshotElement::WriteFailure failure;
    EXPECT_FALSE(e->SaveSnapshotState(&failure)) << "a save that was not written is reported as written";
    // The first file that was not written, and why.
    EXPECT_EQ(failure.path.StdString(), ownPath);
    EXPECT_EQ(failure.error, fault == Fault::FullDisk ? ENOSPC : fault == Fault::MissingFolder ? ENOENT : EISDIR);
    EXPECT_FALSE(e->ExportSnapshots(String(exported.c_str()), checked_value<unsigned>(0)))
        << "an export that was not written is reported as written";
    // Without a slot number the whole set is exported, and that must fail in the same way as the
    // single curve.
    EXPECT_FALSE(e->ExportSnapshots(String(exported.c_str()), checked_value<unsigned>()));
    // The fault ends before the files are read back.
    full.reset();

    // In the name-taken case the folders carry the names of the files they replaced, so the
    // listing must match there too.
    EXPECT_EQ(entries, SortedEntries(here.Root()));
    for (size_t i = 0; i < files.size(); ++i) {
      if (fault == Fault::NameTaken)
        EXPECT_TRUE(ScratchFolder::IsFolder(files[i])) << files[i];
      else
        EXPECT_EQ(written[i], ReadFile(files[i])) << files[i];
    }
  }
}

// A state file that is a link (the support files kept on another disk) is
// written through it, the link staying, and a replaced file keeps its mode.
TEST_F(SnapshotFixture, AStateFileThatIsALinkIsWrittenThroughItAndAFileKeepsItsMode) {
  ScratchFolder elsewhere;
  auto e = Make();
  e->SetSnapshot(0, Curve("Kick", 5));
  ASSERT_TRUE(e->SaveSnapshotState());
  const std::string own = e->GetStateFilePath(false).StdString(), shared = e->GetStateFilePath(true).StdString();
  const std::string store = elsewhere("store.SnapshotFile");
  // The saved file moves to the other folder and a link takes its place, so the next save finds a
  // link under the element's own name.
  ASSERT_EQ(0, std::rename(own.c_str(), store.c_str()));
  ASSERT_EQ(0, ::symlink(store.c_str(), own.c_str()));
  ASSERT_EQ(0, ::chmod(shared.c_str(), 0600));
  const std::vector<uint8_t> before = ReadFile(store);

  e->SetSnapshot(1, Curve("Snare", 9));
  ASSERT_TRUE(e->SaveSnapshotState());
  struct stat st {};
  // lstat looks at the link itself; stat would follow it and report the file behind it.
  ASSERT_EQ(0, ::lstat(own.c_str(), &st));
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced by a file";
  EXPECT_NE(before, ReadFile(store)) << "the file the link names was not written";
  EXPECT_EQ(ReadFile(shared), ReadFile(store));
  ASSERT_EQ(0, ::stat(shared.c_str(), &st));
  // The mask strips the file type bits, leaving only the permission bits to compare.
  EXPECT_EQ(0600u, st.st_mode & 07777u);
  // The folder behind the link must hold no temporary file either.
  EXPECT_EQ(std::vector<std::string>{"store.SnapshotFile"}, ScratchFolder::Entries(elsewhere.Root()));
}

TEST_F(SnapshotFixture, DamagedStateFilesFailAsWhole) {
  auto writer = Make();
  for (unsigned i = 0; i < 8; ++i) writer->SetSnapshot(i, Curve("c", 2));
  writer->SaveSnapshotState();
  const std::string shared = writer->GetStateFilePath(true).StdString();
  const std::vector<uint8_t> good = ReadFile(shared);
  // Offsets: magic 0, version 4, source 8, target 12, first curve at 16:
  // name length 4, name 1, enabled 1, tag 4, byte 4, count 4, 16 bytes of
  // floats, visible 4 = 38 bytes per curve.
  auto put32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); };
  // The count of the second curve is at 16 + 38 + 14 = 68, after its name, enabled byte, tag and
  // user byte. The whole file has 16 + 8 * 38 = 320 bytes, while 40000 points would need 320000,
  // so that case fails for lack of data. A user byte of 256 no longer fits in a byte.
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
  } cases[] = {
      {"zero points", [&](std::vector<uint8_t>& b) { put32(b, 16 + 38 + 14, 0); }},
      {"too many points", [&](std::vector<uint8_t>& b) { put32(b, 16 + 38 + 14, 50001); }},
      {"more points than bytes", [&](std::vector<uint8_t>& b) { put32(b, 16 + 38 + 14, 40000); }},
      {"user byte", [&](std::vector<uint8_t>& b) { put32(b, 16 + 10, 256); }},
      {"empty third name", [&](std::vector<uint8_t>& b) {
         put32(b, 16 + 2 * 38, 0);
       }},
      {"huge name", [&](std::vector<uint8_t>& b) { put32(b, 16, 0xFFFFFFF0u); }},
      {"short file", [&](std::vector<uint8_t>& b) { b.resize(b.size() - 3); }},
      {"magic", [&](std::vector<uint8_t>& b) { put32(b, 0, 0x51144122); }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = good;
    put32(bytes, 8, 3);
    c.damage(bytes);
    // Remove this element's own file so that the shared one is read.
    std::remove(writer->GetStateFilePath(false).StdString().c_str());
    WriteFile(shared, bytes);
    auto reader = Make();
    // Where only the second or third curve is damaged, the bytes of slot 0 are still good. Its
    // staying disabled shows that nothing is taken from such a file.
    EXPECT_FALSE(reader->GetBoolParam(kUIThread, SnapshotElement::EnabledParam(0))) << c.what;
    EXPECT_EQ(2u, reader->GetSnapshot(0).frequencies.size()) << c.what;  // default curve kept
  }
  // A stored source of 12 reads as 0.
  std::vector<uint8_t> bytes = good;
  put32(bytes, 8, 12);
  WriteFile(shared, bytes);
  auto reader = Make();
  // A source out of range does not reject the file: the curves load and only the source falls
  // back.
  EXPECT_TRUE(reader->GetBoolParam(kUIThread, SnapshotElement::EnabledParam(0)));
  EXPECT_EQ(0u, reader->GetEnumParam(kUIThread, SnapshotElement::kSource));
}

TEST_F(SnapshotFixture, ExchangeFiles) {
  auto from = Make();
  from->SetSnapshot(2, Curve("Guitar", 4));
  const std::string single = folder.path + "/one.snap", set = folder.path + "/all.snap";
  // A slot number exports that one curve; an empty value exports the set. The two files differ in
  // format, and the flag given to ImportSnapshots has to match.
  ASSERT_TRUE(from->ExportSnapshots(String(single.c_str()), checked_value<unsigned>(2)));
  ASSERT_TRUE(from->ExportSnapshots(String(set.c_str()), checked_value<unsigned>()));

  auto to = Make();
  to->SetSnapshot(0, Curve("a", 2));
  to->SetSnapshot(1, Curve("b", 2));
  int changes = 0;
  ScopedConnection c = to->GetSnapshotChangeSignal().connect([&]() { ++changes; });
  // The formats cannot be confused.
  to->ImportSnapshots(String(set.c_str()), true, checked_value<unsigned>());
  to->ImportSnapshots(String(single.c_str()), false, checked_value<unsigned>());
  EXPECT_EQ(0, changes);
  // With slots 0 and 1 in use and no slot named, the curve is expected in slot 2. It arrives
  // enabled but not visible, although the exported curve was visible.
  to->ImportSnapshots(String(single.c_str()), true, checked_value<unsigned>());
  EXPECT_EQ(1, changes);
  EXPECT_EQ(String("Guitar"), to->GetSnapshot(2).name);
  EXPECT_TRUE(to->GetBoolParam(kUIThread, SnapshotElement::EnabledParam(2)));
  EXPECT_FALSE(to->GetBoolParam(kUIThread, SnapshotElement::VisibleParam(2)));

  // A full element takes nothing from a set but still reports.
  for (unsigned i = 0; i < 8; ++i) to->SetSnapshot(i, Curve("full", 2));
  changes = 0;
  to->ImportSnapshots(String(set.c_str()), false, checked_value<unsigned>());
  EXPECT_EQ(1, changes);
  EXPECT_EQ(String("full"), to->GetSnapshot(2).name);

  // A missing file changes nothing and reports nothing.
  changes = 0;
  to->ImportSnapshots(String((folder.path + "/missing").c_str()), false, checked_value<unsigned>());
  EXPECT_EQ(0, changes);
}
