/*
 * Checks the controller behind a file tag form: its starting values, its genre list, and what its
 * setters store and announce. The tests drive it through the setters and read it back through
 * single getters, through the whole state from getFileTagState, and through the values its signals
 * carry. A genre goes in as an index into a list of 25 names but is stored as the name, so both
 * sides are compared. Track number and year may hold nothing, which valid() tells.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/controllers/FileTagDialogController.h"
#include "controller/ParamMemory.h"

namespace {

using UIControllers::FileTagDialogController;

TEST(FileTagDialogController, StartsEmptyWithUnknownShown) {
  FileTagDialogController c;
  const AudioEngine::TavroFileTagState s = c.getFileTagState();
  EXPECT_FALSE(s.allTracks);
  EXPECT_TRUE(s.title.IsEmpty() && s.artist.IsEmpty() && s.album.IsEmpty() && s.comment.IsEmpty());
  EXPECT_TRUE(s.genre.IsEmpty());
  EXPECT_FALSE(s.trackNumber.valid());
  EXPECT_FALSE(s.year.valid());
  ASSERT_NE(c.getGenreParam(), nullptr);
  // The parameter starts on index 24, named "Unknown", while the stored genre is still empty. The
  // two differ until setGenre is called, so a genre not yet chosen can be told from one chosen as
  // Unknown.
  EXPECT_EQ(c.getGenreParam()->get(), 24u);
  EXPECT_EQ(c.getGenreParam()->getRange().min, 0u);
  EXPECT_EQ(c.getGenreParam()->getRange().max, 24u);
  EXPECT_EQ(c.getGenreParam()->getItemName(24), String("Unknown"));
}

TEST(FileTagDialogController, GenreNamesInOrder) {
  // The order matters because the index is what setGenre takes and genreChanged announces. A name
  // inserted in the middle would shift the meaning of the indexes after it.
  const char* names[] = {"Alternative", "Blues", "Classical", "Classic Rock", "Comedy", "Country", "Dance",
                         "Electronic", "Folk", "Funk", "Hip-Hop", "Industrial", "Instrumental", "Jazz",
                         "Metal", "Pop", "Punk", "R&B", "Rap", "Reggae", "Rock", "Techno", "Trance",
                         "Other", "Unknown"};
  FileTagDialogController c;
  for (unsigned i = 0; i < 25; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(FileTagDialogController::getGenreName(i), String(names[i]));
    EXPECT_EQ(c.getGenreParam()->getItemName(i), String(names[i]));
  }
  // 25 is one past the last name, and the lookup answers with an empty string.
  EXPECT_EQ(FileTagDialogController::getGenreName(25), String());
}

// Every setter stores and announces its value, also an unchanged one; the
// genre stores its name and announces the index.
TEST(FileTagDialogController, SettersStoreAndAnnounce) {
  FileTagDialogController c;
  std::vector<std::string> heard;
  // An empty value is written as "-", so get() is not called on a number that holds nothing.
  auto number = [](const checked_value<unsigned>& v) { return v.valid() ? std::to_string(v.get()) : std::string("-"); };
  // Declared after heard and number, so the connections are destroyed before what their slots
  // capture by reference.
  std::vector<ScopedConnection> held;
  held.emplace_back(c.allTracksChanged.connect([&](bool v) { heard.push_back(v ? "all:1" : "all:0"); }));
  held.emplace_back(c.titleChanged.connect([&](String s) { heard.push_back("title:" + s.StdString()); }));
  held.emplace_back(c.artistChanged.connect([&](String s) { heard.push_back("artist:" + s.StdString()); }));
  held.emplace_back(c.albumChanged.connect([&](String s) { heard.push_back("album:" + s.StdString()); }));
  held.emplace_back(c.commentChanged.connect([&](String s) { heard.push_back("comment:" + s.StdString()); }));
  held.emplace_back(c.trackNumberChanged.connect([&](checked_value<unsigned> v) { heard.push_back("track:" + number(v)); }));
  held.emplace_back(c.yearChanged.connect([&](checked_value<unsigned> v) { heard.push_back("year:" + number(v)); }));
  held.emplace_back(c.genreChanged.connect([&](unsigned i) { heard.push_back("genre:" + std::to_string(i)); }));

  c.setAllTracks(true);
  c.setTitle(String("Song"));
  c.setTitle(String("Song"));
  c.setArtist(String("Band"));
  c.setAlbum(String("LP"));
  c.setComment(String("mastered"));
  c.setTrackNumber(checked_value<unsigned>(7u));
  c.setYear(checked_value<unsigned>(2024u));
  c.setGenre(20);
  // 25 has no name, yet it is announced as it came. The next call, with 24, then stores "Unknown".
  c.setGenre(25);
  c.setGenre(24);
  EXPECT_EQ(heard, (std::vector<std::string>{"all:1", "title:Song", "title:Song", "artist:Band", "album:LP",
                                             "comment:mastered", "track:7", "year:2024", "genre:20", "genre:25",
                                             "genre:24"}));
  const AudioEngine::TavroFileTagState s = c.getFileTagState();
  EXPECT_TRUE(s.allTracks);
  EXPECT_EQ(s.title, String("Song"));
  EXPECT_EQ(s.artist, String("Band"));
  EXPECT_EQ(s.album, String("LP"));
  EXPECT_EQ(s.comment, String("mastered"));
  EXPECT_EQ(s.trackNumber.get(), 7u);
  EXPECT_EQ(s.year.get(), 2024u);
  EXPECT_EQ(s.genre, String("Unknown")) << "chosen explicitly, so stored";

  c.setGenre(25);
  EXPECT_EQ(c.getGenre(), String()) << "an index past the genres stores none";
  c.setGenre(20);
  EXPECT_EQ(c.getGenre(), String("Rock"));
}

// A track number typed as text: what is not a number leaves none, and the
// empty value is announced so the box empties.
TEST(FileTagDialogController, ATextThatIsNoNumberLeavesNoTrackNumber) {
  FileTagDialogController c;
  std::vector<checked_value<unsigned>> heard;
  ScopedConnection held = c.trackNumberChanged.connect([&](checked_value<unsigned> v) { heard.push_back(v); });
  // Blanks around the digits and a plus sign are accepted, a trailing letter is not. The test of
  // the sign below is needed for "-3": cast to a 32-bit unsigned, -3 would become 4294967293.
  const struct {
    const char* text;
    bool valid;
    unsigned value;
  } cases[] = {{"12", true, 12}, {"12a", false, 0}, {" 12 ", true, 12}, {"+3", true, 3}, {"-3", false, 0}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.text);
    // Starting from 12 shows that a rejected text clears the earlier number and does not merely
    // leave it.
    c.setTrackNumber(checked_value<unsigned>(12u));
    // Drops the announcement made by the line above, so the count of one below belongs to the text
    // under test.
    heard.clear();
    const checked_value<int> parsed = String(k.text).ToInt(10);
    c.setTrackNumber(parsed.valid() && parsed.get() >= 0 ? checked_value<unsigned>(unsigned(parsed.get()))
                                                         : checked_value<unsigned>());
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].valid(), k.valid);
    EXPECT_EQ(c.getTrackNumber().valid(), k.valid);
    if (k.valid) { EXPECT_EQ(c.getTrackNumber().get(), k.value); }
    EXPECT_EQ(c.getFileTagState().trackNumber.valid(), k.valid);
  }
}

// The state handed out is a copy: later edits do not reach it.
TEST(FileTagDialogController, TheStateHandedOutIsACopy) {
  FileTagDialogController c;
  c.setTitle(String("First"));
  const AudioEngine::TavroFileTagState copy = c.getFileTagState();
  c.setTitle(String("Second"));
  EXPECT_EQ(copy.title, String("First"));
  EXPECT_EQ(c.getTitle(), String("Second"));
}

}  // namespace
