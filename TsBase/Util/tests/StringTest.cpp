/*
 * Fixes the behaviour of the String class: null against empty, shared storage, cutting and
 * searching, conversion between encodings, placeholder substitution, and formatting and parsing
 * numbers. Many tests walk a table of inputs and expected results and print the input when a row
 * fails. Texts made by Arg get the closest look: a test changes such a text and calls Arg again,
 * because where the next value lands shows what the text still takes for a placeholder. The
 * decimal separator is shared by the whole program, so tests that set it use a fixture that puts
 * it back.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <thread>

#include "TsBase/Util/Exception.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/Utf8.h"
#include "tests/support/HeapCounter.h"

namespace {

// A count or position that is not given: Remove takes it as "to the end", FindLast as "from the
// end".
const checked_value<unsigned> kUnset;

TEST(String, NullAndEmptyAreBothEmptyButDiffer) {
  String null;
  // The cast picks the byte constructor; String can also be made from pointers to 16-bit and
  // 32-bit units.
  String nullPtr(static_cast<const char*>(nullptr));
  String empty("");
  for (const String* s : {&null, &nullPtr, &empty}) {
    EXPECT_TRUE(s->IsEmpty());
    EXPECT_EQ(0u, s->Length());
    EXPECT_STREQ("", s->CStr());
  }
  EXPECT_TRUE(null.IsNull());
  EXPECT_TRUE(nullPtr.IsNull());
  EXPECT_FALSE(empty.IsNull());
  // Equality reads the text alone, but the order puts null before empty. An ordered map therefore
  // keeps both as separate keys although == calls them equal.
  EXPECT_TRUE(null == empty);
  EXPECT_TRUE(null < empty);
  EXPECT_FALSE(empty < null);
  EXPECT_FALSE(null < null);
}

TEST(String, ConstructionWithLength) {
  EXPECT_EQ(String("ab"), String("abc", 2));
  const char bytes[] = {'a', 0, 'b', 'c'};
  // The given length is an upper limit: the zero byte at index 1 ends the text, so 4 bytes give a
  // length of 1.
  String s(bytes, 4);
  EXPECT_EQ(1u, s.Length());
  EXPECT_EQ(String("a"), s);
  // A length of zero makes an empty string, not a null one, because a pointer was given.
  String zero("abc", 0);
  EXPECT_FALSE(zero.IsNull());
  EXPECT_TRUE(zero.IsEmpty());
}

TEST(String, CopiesShareTextAndWritesCopyFirst) {
  String a("hello");
  String b = a;
  // Equal addresses show that the copy shares the text; the write through b[0] must first give b a
  // text of its own.
  EXPECT_EQ(a.CStr(), b.CStr());
  b[0] = 'j';
  EXPECT_EQ(String("hello"), a);
  EXPECT_EQ(String("jello"), b);
  String n;
  // Writing past the end grows the string up to that index. Here a null string gets length 3, with
  // zero bytes at 0 and 1.
  n[2] = 'x';
  EXPECT_EQ(3u, n.Length());
  EXPECT_EQ(0, n[0]);
  EXPECT_EQ('x', n[2]);
  const String c("abc");
  // On a const string the index equal to the length reads the closing zero.
  EXPECT_EQ(0, c[3]);
  EXPECT_EQ(0, String()[0]);
}

TEST(String, Pieces) {
  const String abc("abc");
  // A start at the end gives null, while a count of zero from a valid start gives empty but not
  // null.
  EXPECT_TRUE(abc.Mid(3).IsNull());
  String mid0 = abc.Mid(1, 0u);
  EXPECT_TRUE(mid0.IsEmpty());
  EXPECT_FALSE(mid0.IsNull());
  EXPECT_EQ(String("bc"), abc.Mid(1));
  EXPECT_EQ(String("b"), abc.Mid(1, 1u));
  // A count beyond the text is cut to what is there.
  EXPECT_EQ(String("abc"), abc.Left(10));
  EXPECT_FALSE(abc.Left(0).IsNull());
  EXPECT_TRUE(String().Left(3).IsNull());
  EXPECT_EQ(String("bc"), abc.Right(2));
  // Index 0 is the text between the first and the second separator. Without a closing separator,
  // as in "a|bc", or with too few pieces, the result is null.
  EXPECT_EQ(String("b"), String("a|b|c").Between('|', 0));
  EXPECT_TRUE(String("a|bc").Between('|', 0).IsNull());
  EXPECT_TRUE(String("a|b|").Between('|', 9).IsNull());
}

TEST(String, TruncateKeepsCharactersWhole) {
  // A character cut by the end goes whole: the length shrinks to the bytes
  // kept, so text appended after the cut follows them directly.
  struct Case {
    const char* in;
    unsigned n;
    const char* out;
  } cases[] = {
      {"a\xC3\xA9", 2, "a"},                  // two-byte character cut after its lead
      {"a\xC3\xA9", 3, "a\xC3\xA9"},          // whole
      {"x\xE2\x82\xAC", 3, "x"},              // three-byte character cut after two bytes
      {"x\xE2\x82\xAC", 2, "x"},              // ... after one
      {"\xF0\x9F\x8E\xB5z", 3, ""},         // four-byte character, nothing before it
      {"\xF0\x9F\x8E\xB5z", 4, "\xF0\x9F\x8E\xB5"},
      {"ab\xC3\xA9", 1, "a"},                 // a cut between plain bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.in) + " to " + std::to_string(c.n));
    String s(c.in);
    s.Truncate(c.n);
    EXPECT_EQ(std::strlen(c.out), s.Length());
    EXPECT_EQ(std::string(c.out), s.StdString());
    // If the length still counted the bytes of a cut character, the appended text would land
    // behind them.
    s += String("-1");
    EXPECT_EQ(std::string(c.out) + "-1", s.StdString());
    // CStr() ends for strlen at the first zero byte, so a mismatch reveals one left in the middle.
    EXPECT_EQ(s.Length(), std::strlen(s.CStr())) << "a zero byte inside the text";
  }
  String shared("a\xC3\xA9");
  String copy = shared;
  // The copy still shares its text with the original here, so cutting has to work on a text of its
  // own.
  copy.Truncate(2);
  EXPECT_EQ(String("a\xC3\xA9"), shared) << "a shared text changed";
  String resized("a\xC3\xA9");
  // With true, Resize cuts like Truncate: two bytes would leave half of the two-byte character, so
  // only "a" stays.
  resized.Resize(2, true);
  EXPECT_EQ(1u, resized.Length());
  resized.Resize(3, false);
  EXPECT_EQ(3u, resized.Length()) << "a resize without keeping characters pads with zero bytes";
}

// A text shown to the user: well-formed UTF-8 as it is, any other byte as
// \xHH, so a file name that is not UTF-8 reads byte for byte.
TEST(String, ShownAsUtf8WritesOutTheBytesThatAreNoText) {
  // In the cut example E2 82 starts a three-byte character that never ends, so both bytes are
  // written out singly. Some literals are split in two because a \x escape takes in all the hex
  // digits that follow: "\x01" and "b" written together would be one escape.
  const struct {
    const char* in;
    const char* shown;
  } cases[] = {
      {"caf\xC3\xA9.wav", "caf\xC3\xA9.wav"},
      {"caf\xE9.wav", "caf\\xE9.wav"},
      {"\xC3\xA9\xE9\xE2\x82\xAC", "\xC3\xA9\\xE9\xE2\x82\xAC"},
      {"cut \xE2\x82", "cut \\xE2\\x82"},
      {"a\x01" "b\tc\x1F", "a\\x01" "b\\x09" "c\\x1F"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(std::string(c.shown), Util::ShownAsUtf8(c.in)) << c.in;
}

// A name the project file's XML text can hold: UTF-8 with no control byte
// but tab, LF and CR, and no U+FFFE or U+FFFF.
TEST(String, FitsXmlTextRefusesWhatXmlCannotCarry) {
  // The rows sit on the borders. EF BF BD and EF BF BC are U+FFFD and U+FFFC and pass, while EF BF
  // BE and EF BF BF are the two refused code points right after them. 7F is not among the refused
  // control bytes, and F4 8F BF BF is U+10FFFF, the highest code point there is.
  const struct {
    const char* in;
    bool fits;
  } cases[] = {
      {"caf\xC3\xA9 \xE2\x99\xAA.wav", true}, {"a\tb\nc\rd", true},     {"\xEF\xBF\xBD\xEF\xBF\xBC", true},
      {"\x7F.wav", true},                    {"caf\xE9.wav", false},       {"a\x01" "b.wav", false},
      {"\x08", false},                        {"\x0B", false},               {"\x0C", false},
      {"\x0E", false},                        {"\x1F", false},               {"u\xEF\xBF\xBE.wav", false},
      {"u\xEF\xBF\xBF", false},              {"\xF4\x8F\xBF\xBF", true}, {"", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.fits, Util::FitsXmlText(c.in, std::strlen(c.in))) << Util::ShownAsUtf8(c.in);
}

TEST(String, InsertAndRemove) {
  struct Case {
    const char* in;
    unsigned start;
    // Unset removes everything from start on, and so does a count that is too large. A start
    // behind the end removes nothing.
    checked_value<unsigned> count;
    const char* out;
  } cases[] = {{"abc", 1, kUnset, "a"}, {"abc", 1, 1u, "ac"}, {"abc", 5, 1u, "abc"}, {"abc", 0, 0u, "abc"},
               {"abc", 1, 99u, "a"}};
  for (const Case& c : cases) {
    String s(c.in);
    s.Remove(c.start, c.count);
    EXPECT_EQ(String(c.out), s) << c.in << " " << c.start;
  }
  String ab("ab");
  // A position behind the end appends.
  ab.Insert(9, "x");
  EXPECT_EQ(String("abx"), ab);
  ab.Insert(1, "-");
  EXPECT_EQ(String("a-bx"), ab);
}

TEST(String, Search) {
  // The last argument asks for an exact match of case; with false 'B' finds the 'b' at index 1.
  EXPECT_EQ(1u, String("abc").Find('B', 0, false).get());
  EXPECT_FALSE(String("abc").Find('B', 0, true).valid());
  EXPECT_FALSE(String("abc").Find('c', 3, true).valid());
  EXPECT_EQ(2u, String("aba").FindLast('a', kUnset, true).get());
  // The start is where the backward search begins: from index 1 in "aba" the last 'a' is out of
  // reach, so the answer is 0.
  EXPECT_EQ(0u, String("aba").FindLast('a', 1u, true).get());
  EXPECT_FALSE(String().FindLast('a').valid());
  EXPECT_EQ(2u, String("xxABx").Find("ab", 0, false).get());
  EXPECT_FALSE(String("xxABx").Find("ab", 0, true).valid());
  // An empty text is found right at the start position.
  EXPECT_EQ(1u, String("abc").Find("", 1).get());
  EXPECT_TRUE(String().StartsWith(String(""), true));
  EXPECT_TRUE(String("abc").EndsWith(String("BC"), false));
  EXPECT_FALSE(String("abc").EndsWith(String("BC"), true));
  EXPECT_TRUE(String("abc").StartsWith('a'));
  EXPECT_FALSE(String("a").StartsWith(String("ab")));
}

TEST(String, Ordering) {
  EXPECT_TRUE(String("ab") < String("abc"));
  EXPECT_TRUE(String("abc") < String("abd"));
  // Bytes compare as unsigned: 0xE9 is 233 and sorts after 'z', which is 122. As signed char it
  // would be negative and sort first.
  EXPECT_TRUE(String("z") < String("\xE9"));
  // Four separate entries: null and "" are different keys, and null comes first.
  std::map<String, int> m{{"b", 2}, {"a", 1}, {String(), 0}, {"", 3}};
  auto it = m.begin();
  EXPECT_TRUE(it->first.IsNull());
  ++it;
  EXPECT_FALSE(it->first.IsNull());
  EXPECT_TRUE(it->first.IsEmpty());
  EXPECT_TRUE(String("a") <= String("a"));
  // A comparison with a null C pointer is false for both < and ==, even when the String itself is
  // null.
  EXPECT_FALSE(String("a") < static_cast<const char*>(nullptr));
  EXPECT_FALSE(String() == static_cast<const char*>(nullptr));
}

TEST(String, Transforms) {
  // Replacement goes from left to right without overlap: the first two letters become "b" and the
  // single "a" left over stays.
  EXPECT_EQ(String("ba"), String("aaa").Replace(String("aa"), String("b")));
  // A text replaced down to nothing becomes null, whereas trimming a blank text below gives empty
  // but not null.
  EXPECT_TRUE(String("aaa").Replace(String("a"), String("")).IsNull());
  EXPECT_EQ(String("a-b"), String("a.b").Replace('.', '-'));
  String blank(" \t\n");
  EXPECT_FALSE(blank.Trimmed().IsNull());
  EXPECT_TRUE(blank.Trimmed().IsEmpty());
  EXPECT_EQ(String("x y"), String("  x y\t").Trimmed());
  EXPECT_EQ(String("a b"), String("  a \t b  ").Simplified());
  // The last byte of this character, 0xA0, is a no-break space in Latin-1. A trim that judged
  // bytes by such a table would cut the character in half.
  EXPECT_EQ(String("x \xC3\xA0"), String("x \xC3\xA0").Trimmed());
  EXPECT_EQ(String("x \xC3\xA0"), String(" x  \xC3\xA0").Simplified());
  EXPECT_EQ(String("abc"), String("AbC").ToLower());
  EXPECT_EQ(String("ABC"), String("abC").ToUpper());
  EXPECT_TRUE(String().ToLower().IsNull());
  String s("a");
  s += String();
  s += String("b");
  EXPECT_EQ(String("ab"), s);
  EXPECT_EQ(String("abc"), s + 'c');
  String shared("q");
  String e;
  // Appending to a null string takes over the other's shared text instead of copying it, hence the
  // equal addresses.
  e += shared;
  EXPECT_EQ(shared.CStr(), e.CStr());
}

TEST(String, SplitAndJoin) {
  std::vector<String> out;
  // Four separators make five pieces. An empty piece between separators is empty but not null; the
  // one after the last separator is null.
  String("a,b,,c,").Split(',', out);
  ASSERT_EQ(5u, out.size());
  EXPECT_EQ(String("a"), out[0]);
  EXPECT_EQ(String("b"), out[1]);
  EXPECT_FALSE(out[2].IsNull());
  EXPECT_TRUE(out[2].IsEmpty());
  EXPECT_EQ(String("c"), out[3]);
  EXPECT_TRUE(out[4].IsNull());
  // The vector still holds five pieces from before; a size of 2 shows that Split replaces its
  // content.
  String(",a").Split(',', out);
  ASSERT_EQ(2u, out.size());
  EXPECT_FALSE(out[0].IsNull());
  EXPECT_EQ(String("a"), out[1]);
  String("abc").Split(',', out);
  ASSERT_EQ(1u, out.size());
  // The two forms differ for a null string: filling a vector gives one null piece, while the
  // returned list is empty.
  String().Split(',', out);
  ASSERT_EQ(1u, out.size());
  EXPECT_TRUE(out[0].IsNull());
  EXPECT_TRUE(String().Split(',').empty());
  EXPECT_EQ(1u, String("abc").Split(',').size());
  EXPECT_TRUE(String::Join(",", {}).IsNull());
  EXPECT_EQ(String("a,b"), String::Join(",", {"a", "b"}));
}

TEST(String, UnicodeConversions) {
  // The 32-bit text ends at its zero unit. Its four characters take one, two, three and four bytes
  // in UTF-8, so each length is covered.
  const uint32_t u32[] = {'a', 0xE9, 0x20AC, 0x1F600, 0};
  String s(u32);
  EXPECT_EQ(String("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), s);
  // The number selects the byte encoding: 1 stands for UTF-8 and 2, used further down, for Mac
  // Roman.
  auto u16 = s.Unicode(1);
  ASSERT_TRUE(u16);
  // Three characters take one unit each and the fourth takes two: 3 + 2 = 5, the closing zero not
  // counted.
  EXPECT_EQ(5u, String::UnicodeLength(u16.get()));  // the emoji is a surrogate pair
  EXPECT_EQ(s, String(u16.get(), 1));
  const uint32_t empty32[] = {0};
  EXPECT_FALSE(String(empty32).IsNull());
  // A high surrogate must be followed by a low one; with 'a' behind it the whole conversion is
  // refused and gives null.
  const uint16_t lone[] = {0xD800, 'a', 0};
  EXPECT_TRUE(String(lone, 1).IsNull());
  EXPECT_TRUE(String(static_cast<const uint16_t*>(nullptr), 1).IsNull());
  // No unit here is zero, so the search for the end has to give up within the array rather than
  // read beyond it; the result is null.
  std::vector<uint16_t> unterminated(100001, 'a');
  EXPECT_TRUE(String(unterminated.data(), 1).IsNull());
  EXPECT_FALSE(String("\xFF").Unicode(1));  // not UTF-8
  auto mac = String("\x8E").Unicode(2);     // Mac Roman e-acute
  ASSERT_TRUE(mac);
  EXPECT_EQ(0xE9, mac[0]);
  const uint16_t e16[] = {0xE9, 0};
  EXPECT_EQ(String("\x8E"), String(e16, 2));
  // A null string converts to an array with just the closing zero, so callers get something they
  // can read.
  EXPECT_EQ(0, String().Unicode(1)[0]);
  EXPECT_EQ(0u, String::UnicodeLength(nullptr));
}

TEST(String, CopiesAcrossThreads) {
  String shared("shared text");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([shared] {
      // The captured strings of all four threads share one text, and each round takes and drops
      // another share of it. The bookkeeping must withstand that without freeing the text early.
      for (int i = 0; i < 10000; ++i) {
        String copy = shared;
        (void)copy.Length();
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(String("shared text"), shared);
}

// ---------------------------------------------------------------------------
// Substitution and numbers

TEST(StringArg, PlaceholderSubstitution) {
  // Each Arg fills one placeholder: the one with the lowest digit, and the leftmost of equal ones.
  // So "%2 then %1" takes its first value at the end. A placeholder has a single digit, which
  // turns "%10" into "x0", and 0 counts as a digit too. With no placeholder left, the value is
  // appended.
  struct Case {
    const char* pattern;
    std::vector<const char*> args;
    const char* result;
  } cases[] = {
      {"Copy %1 to %2", {"a", "b"}, "Copy a to b"},
      {"%2 then %1", {"x"}, "%2 then x"},
      {"%1 and %1", {"x"}, "x and %1"},
      {"%1 and %1", {"x", "y"}, "x and y"},
      {"none", {"x"}, "nonex"},
      {"%10", {"x"}, "x0"},
      {"%0 %1", {"x"}, "x %1"},
      {"50%", {"x"}, "50%x"},
      {"%%1", {"x"}, "%x"},
      {"%1 %2", {"%0"}, "%0 %2"},
      {"%1 %2", {"%0", "y"}, "%0 y"},
  };
  for (const Case& c : cases) {
    String s(c.pattern);
    for (const char* a : c.args) s = s.Arg(a);
    EXPECT_EQ(String(c.result), s) << c.pattern;
  }
  EXPECT_EQ(String("x"), String().Arg("x"));
  // Adding nothing leaves the kind of the pattern as it was: null stays null and empty stays
  // empty.
  EXPECT_TRUE(String().Arg(String("")).IsNull());
  EXPECT_FALSE(String("").Arg(String()).IsNull());
}

// What an Arg put in is text, never a placeholder: not for the next Arg,
// and not once the message is joined to more text, cut or trimmed.
TEST(StringArg, AnInsertedValueIsNeverAPlaceholder) {
  // Several rows build something that looks like a placeholder out of value and format. In "%1%2"
  // the values "%" and "1" give the bytes "%1", yet the third value is appended. In "%%11" an
  // empty first value leaves "%" next to "1", which do not join into a placeholder either.
  struct Case {
    const char* pattern;
    std::vector<const char*> args;
    const char* result;
  } cases[] = {
      {"track %1 (%2): %3", {"2", "take%1.wav", "the equalizer settings"},
       "track 2 (take%1.wav): the equalizer settings"},
      {"%1: %2", {"%2%1%0", "x"}, "%2%1%0: x"},
      {"%2 of %1", {"%1", "%2"}, "%2 of %1"},
      {"%1%2", {"%", "1"}, "%1"},
      {"%1%2", {"%", "1", "x"}, "%1x"},
      {"%%1 %1", {"2", "y"}, "%2 y"},
      {"%%1 %1", {"", "y"}, "% y"},
      {"%%11", {"", "y"}, "%1y"},
      {"50%", {"1", "x"}, "50%1x"},
  };
  for (const Case& c : cases) {
    String s(c.pattern);
    for (const char* a : c.args) s = s.Arg(a);
    EXPECT_EQ(String(c.result), s) << c.pattern;
  }
  const String name = String("\"%1\"").Arg("a%1b");
  // Joining keeps the inserted part marked as text, so "x" goes to the "%1" of the added piece and
  // not to the one inside the name.
  EXPECT_EQ(String("\"a%1b\" x"), (name + " %1").Arg("x"));
  EXPECT_EQ(String("x: \"a%1b\""), (String("%1: ") + name).Arg("x"));
  EXPECT_EQ(String("\"a%1b\".x"), (name + '.').Arg("x"));
  EXPECT_EQ(String("a%1bx"), name.Mid(1, 4u).Arg("x"));
  // Left(4) keeps the quote and "a%1", and Right(2) of that is exactly the inserted "%1". It is
  // text, so "x" is appended.
  EXPECT_EQ(String("%1x"), name.Left(4).Right(2).Arg("x"));
  EXPECT_EQ(String("a%1x"), String(" %1 %2").Arg("a%1").Trimmed().Arg("x").Replace(String(" "), String("")));
  String truncated = String("%1 %2").Arg("%1");
  truncated.Truncate(2);
  EXPECT_EQ(String("%1x"), truncated.Arg("x"));
  // A written byte keeps the format: a value written to look like a
  // placeholder stays text, a placeholder written over is text.
  String written = String("%1%2").Arg("#1");
  // The bytes now read "%1%2", but the first two came from a value, so the next Arg fills the
  // "%2".
  written[0] = '%';
  EXPECT_EQ(String("%1x"), written.Arg("x"));
  String overwritten = String("%1-%2 %3").Arg("v");
  // Index 2 is the '%' of "%2" behind the inserted "v-". Once overwritten it is no placeholder,
  // and the next value goes to "%3".
  overwritten[2] = '#';
  EXPECT_EQ(String("v-#2 x"), overwritten.Arg("x"));
  // Comparison reads the bytes alone.
  EXPECT_EQ(String("a%1b"), String("%1").Arg("a%1b"));
}

// A value stays text through every change of the message, and the next Arg
// fills the format's next placeholder.
TEST(StringArg, AValueStaysTextThroughEveryChange) {
  // The message reads "track (take%1.wav):  %2 " with 24 bytes. The value fills bytes 7 to 16 and
  // the open placeholder bytes 21 and 22, so Left(23) just keeps the placeholder whole and
  // Left(22) cuts off its digit.
  const String message = String("track (%1):  %2 ").Arg("take%1.wav");
  struct Case {
    const char* change;
    String changed;
    const char* result;
  } cases[] = {
      {"Simplified", message.Simplified(), "track (take%1.wav): X"},
      {"Simplified twice", message.Simplified().Simplified(), "track (take%1.wav): X"},
      {"Replace text", message.Replace(String("track"), String("Track")), "Track (take%1.wav):  X "},
      {"Replace in the value", message.Replace(String("%1"), String("%2")), "track (take%2.wav):  X "},
      {"Replace across the value", message.Replace(String("(take"), String("[")), "track [%1.wav):  X "},
      {"Replace with a placeholder's look", message.Replace(String("track"), String("%0")), "%0 (take%1.wav):  X "},
      {"Replace over the placeholder", message.Replace(String("%2"), String("%3")), "track (take%1.wav):  %3 X"},
      {"Replace over its digit", message.Replace(String("2 "), String("9")), "track (take%1.wav):  %9X"},
      {"Replace %", message.Replace('%', '#'), "track (take#1.wav):  #2 X"},
      {"Replace 1", message.Replace('1', '9'), "track (take%9.wav):  X "},
      {"Replace 2", message.Replace('2', '9'), "track (take%1.wav):  %9 X"},
      {"ToLower", message.ToLower(), "track (take%1.wav):  X "},
      {"ToUpper", message.ToUpper(), "TRACK (TAKE%1.WAV):  X "},
      {"Trimmed", message.Trimmed(), "track (take%1.wav):  X"},
      {"Left", message.Left(23), "track (take%1.wav):  X"},
      {"Mid", message.Mid(7), "take%1.wav):  X "},
      {"Right", message.Right(14), "e%1.wav):  X "},
      {"cut placeholder", message.Left(22), "track (take%1.wav):  %X"},
      {"joined", String("%1 ") + message + "%3", "X track (take%1.wav):  %2 %3"},
      {"joined twice", String::Join(String(" "), {message, message}), "track (take%1.wav):  X  track (take%1.wav):  %2 "},
  };
  // Where a change has written over the placeholder or cut it, "X" lands at the end; otherwise it
  // takes the placeholder's place.
  for (const Case& c : cases) EXPECT_STREQ(c.result, c.changed.Arg("X").CStr()) << c.change;
  String truncated = message;
  truncated.Truncate(23);
  EXPECT_EQ(String("track (take%1.wav):  X"), truncated.Arg("X"));
  EXPECT_EQ(String("track (take%1.wav): X"), String("track (%1): %2").Arg("take%1.wav").Simplified().Arg("X"));
  // White space at the values' edges collapses as in any text.
  EXPECT_EQ(String("a%1 b X c"), String(" %1 \t%2\n %3").Arg("  a%1  b ").Simplified().Arg("X").Arg("c"));
  // The format is read once: the values of a long chain are never read.
  String chain("%1%2%3%4%5%6%7%8%9");
  // Each value looks like the next placeholder. After the first step the bytes start with "%2%2",
  // and a search through them would take the left one, which is a value; the right one has to be
  // filled.
  for (const char* value : {"%2", "%3", "%4", "%5", "%6", "%7", "%8", "%9", "%1"}) chain = chain.Arg(value);
  EXPECT_EQ(String("%2%3%4%5%6%7%8%9%1"), chain);
}

// A change gives a formatted text the bytes it gives the same bytes
// unformatted: the pieces decide only where the next value goes.
TEST(StringArg, AChangeGivesTheBytesOfAnUnformattedText) {
  // The values bring spaces to their edges, are empty, end in a lone '%' or in half a character,
  // so that matches and runs of white space cross the borders between value and format.
  const String formats[] = {
      String(" a%1 b  %2\t").Arg(" x  y "),
      String("%1%2%1").Arg("ab").Arg(" "),
      String("%1 %2").Arg("aa").Arg("a a"),
      String("x%1%2").Arg("").Arg("%"),
      String(" %1 ").Arg(" "),
      String("%1").Arg("\xC3\xA0 \xC3"),
  };
  const std::pair<const char*, const char*> replaces[] = {
      {"a", "b"}, {"aa", ""}, {"a a", "%1"}, {" ", ""}, {"%", "#"}, {"%2", "z"}, {"b%2", "-"}, {" x", "%0"},
  };
  for (const String& f : formats) {
    // Built anew from the bytes, this copy knows nothing of inserted values and serves as the
    // measure for every change below.
    const String plain(f.StdString());
    EXPECT_EQ(plain.Simplified().StdString(), f.Simplified().StdString()) << f.CStr();
    EXPECT_EQ(plain.Simplified().IsNull(), f.Simplified().IsNull()) << f.CStr();
    for (const auto& r : replaces) {
      const String changed = f.Replace(String(r.first), String(r.second));
      EXPECT_EQ(plain.Replace(String(r.first), String(r.second)).StdString(), changed.StdString())
          << f.CStr() << " " << r.first;
      EXPECT_EQ(plain.Replace(String(r.first), String(r.second)).IsNull(), changed.IsNull()) << f.CStr();
      // The pieces hold those bytes: the next value takes a placeholder's
      // place in them or follows them.
      const std::string bytes = changed.StdString(), next = changed.Arg("#").StdString();
      // The next value may be appended or may replace one '%' and digit, and the loop tries every
      // such place. Which one is right is not asked here, just that all other bytes stay as they
      // were.
      bool inPlace = next == bytes + "#";
      for (size_t p = 0; p + 1 < bytes.size(); ++p)
        inPlace |= bytes[p] == '%' && std::isdigit(static_cast<unsigned char>(bytes[p + 1])) &&
                   next == bytes.substr(0, p) + "#" + bytes.substr(p + 2);
      EXPECT_TRUE(inPlace) << f.CStr() << " " << r.first << ": " << next;
    }
  }
}

// A text never formatted carries no pieces: its changes make the heap calls
// of its bytes alone.
TEST(StringArg, AnUnformattedTextPaysNothingForFormats) {
  ASSERT_TRUE(TestSupport::HeapCounter::Active());
  // Both texts are made before counting starts, so that their own heap calls are not added to
  // those of the change.
  const String text("  a short text\t");
  const String other("x");
  struct Case {
    const char* change;
    // An upper limit, not an exact count: a change that needs fewer heap calls passes too.
    unsigned most;
    // A plain function pointer, which the lambdas convert to because they capture nothing.
    String (*make)(const String&, const String&);
  } cases[] = {
      {"make", 1, [](const String&, const String&) { return String("abc"); }},
      {"join", 2, [](const String& t, const String& o) { return t + o; }},
      {"Mid", 1, [](const String& t, const String&) { return t.Mid(3, 5u); }},
      {"Trimmed", 1, [](const String& t, const String&) { return t.Trimmed(); }},
      {"Simplified", 3, [](const String& t, const String&) { return t.Simplified(); }},
      {"ToLower", 1, [](const String& t, const String&) { return t.ToLower(); }},
      {"Replace byte", 1, [](const String& t, const String&) { return t.Replace('a', 'b'); }},
      {"Replace text", 3, [](const String& t, const String& o) { return t.Replace(String("short"), o); }},
  };
  for (const Case& c : cases) {
    TestSupport::HeapCounter::Begin();
    String made = c.make(text, other);
    // Read before the check, whose message may itself allocate, and while made is still alive, so
    // its release is not counted.
    const unsigned calls = TestSupport::HeapCounter::End();
    EXPECT_LE(calls, c.most) << c.change << ": " << made.CStr();
  }
}

TEST(StringArg, IntegerFormatting) {
  // Arg writes a negative int in base 16 as its 32 unsigned bits, while Number keeps the sign. The
  // 64-bit Number further down gives unsigned bits again.
  EXPECT_EQ(String("FFFFFFFF"), String("%1").Arg(-1, 16));
  EXPECT_EQ(String("-1"), String::Number(-1, 16));
  EXPECT_EQ(String("FF"), String("%1").Arg(255, 16));
  EXPECT_EQ(String("Z"), String::Number(35, 36));
  // A base of 1 cannot be used for digits; the number still comes out as 7.
  EXPECT_EQ(String("7"), String::Number(7, 1));
  EXPECT_EQ(String("005"), String::Number(5, 10, 3u));
  // The width counts digits alone and the sign comes on top, so -5 with width 3 is four characters
  // long. A number wider than that, like 1234, is not cut.
  EXPECT_EQ(String("-005"), String::Number(-5, 10, 3u));
  EXPECT_EQ(String("1234"), String::Number(1234, 10, 3u));
  // The ten digits are padded to twelve behind the sign. The value is written as a difference
  // because 2147483648 does not fit an int.
  EXPECT_EQ(String("-002147483648"), String::Number(-2147483647 - 1, 10, 12u));
  EXPECT_EQ(String("FFFFFFFFFFFFFFFB"), String::Number(-5LL, 16));
  EXPECT_EQ(String("0000FFFFFFFFFFFFFFFB"), String::Number(-5LL, 16, 20u));
  EXPECT_EQ(String("8"), String::Number(8LL, 8));
  EXPECT_EQ(String("4294967295"), String("%1").Arg(4294967295u));
  EXPECT_EQ(String("c"), String("%1").Arg('c'));
}

// Saves the separator before each test and restores it in TearDown, which also runs when an
// assertion fails; otherwise a ',' set here would change the numbers in later tests.
class DecimalSeparator : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = String::DecimalSeparator(); }
  void TearDown() override { String::SetDecimalSeparatorForTesting(saved_); }
  char saved_ = '.';
};

TEST_F(DecimalSeparator, FloatFormatting) {
  String::SetDecimalSeparatorForTesting('.');
  EXPECT_EQ(String("1.500000"), String::Number(1.5));
  EXPECT_EQ(String("1.50"), String::Number(1.5, 2));
  // Precision has an upper limit: 120 gives the same text as 99.
  EXPECT_EQ(String::Number(1.5, 99), String::Number(1.5, 120));
  // A precision of -1 means the usual six digits, and an unknown format letter, as in the next
  // check, falls back to fixed notation.
  EXPECT_EQ(String("1.500000e+00"), String::Number(1.5, -1, 'e'));
  EXPECT_EQ(String("1.500000"), String::Number(1.5, -1, 'x'));
  String::SetDecimalSeparatorForTesting(',');
  EXPECT_EQ(String("1,500000"), String::Number(1.5));
  // NumberC writes a point whatever separator is set, while Number and Arg follow the setting.
  EXPECT_EQ(String("1.25"), String::NumberC(1.25, 2));
  EXPECT_EQ(String("v=2,5"), String("v=%1").Arg(2.5, 1));
}

TEST_F(DecimalSeparator, DoubleParsingAcceptsBothSeparators) {
  for (char sep : {'.', ','}) {
    // The separator set for output must not matter for reading: every check runs with both.
    String::SetDecimalSeparatorForTesting(sep);
    EXPECT_DOUBLE_EQ(1.5, String("1,5").ToDouble().get());
    EXPECT_DOUBLE_EQ(1.5, String("1.5").ToDouble().get());
    EXPECT_DOUBLE_EQ(2.5, String(" 2.5 ").ToDouble().get());
    EXPECT_FALSE(String("2.5x").ToDouble().valid());
  }
}

TEST(StringParse, Integers) {
  // White space around a number is skipped, but not inside it. An empty or blank text counts as a
  // valid 0 for ToInt. Group separators, fractions and a "0x" prefix are refused, the last even in
  // base 16.
  struct Case {
    const char* text;
    int base;
    bool valid;
    int value;
  } ints[] = {{" 42 ", 10, true, 42},        {"4 2", 10, false, 0},   {"", 10, true, 0},
              {"   ", 10, true, 0},          {"-2147483648", 10, true, -2147483647 - 1},
              {"2147483648", 10, false, 0},  {"1.5", 10, false, 0},   {"1,000", 10, false, 0},
              {"ff", 16, true, 255},         {"FF", 16, true, 255},   {"0x1F", 16, false, 0},
              {"+12", 10, true, 12},         {"-", 10, false, 0},     {"9g", 16, false, 0}};
  for (const Case& c : ints) {
    checked_value<int> r = String(c.text).ToInt(c.base);
    EXPECT_EQ(c.valid, r.valid()) << '"' << c.text << '"';
    // The value is read only if there is one; an invalid row says nothing about it.
    if (c.valid) {
      EXPECT_EQ(c.value, r.get()) << c.text;
    }
  }
  EXPECT_TRUE(String().ToInt().valid());
  // Unlike ToInt, ToUInt refuses an empty text.
  EXPECT_FALSE(String("").ToUInt().valid());
  EXPECT_EQ(7u, String("+7").ToUInt().get());
  EXPECT_FALSE(String("-1").ToUInt().valid());
  // One above the largest 32-bit value, 4294967295, so it must be refused and not wrap round to 0.
  // The other types are tested at their borders in the same way.
  EXPECT_FALSE(String("4294967296").ToUInt().valid());
  EXPECT_EQ(4294967295u, String("4294967295").ToUInt().get());
  EXPECT_FALSE(String("65536").ToUShort().valid());
  EXPECT_EQ(-32768, String("-32768").ToShort().get());
  EXPECT_FALSE(String("32768").ToShort().valid());
  EXPECT_EQ(-9223372036854775807LL - 1, String("-9223372036854775808").ToLongLong().get());
  EXPECT_FALSE(String("18446744073709551616").ToULongLong().valid());
  EXPECT_EQ(18446744073709551615ULL, String("18446744073709551615").ToULongLong().get());
}

TEST(StringParse, FloatsAndUnicodeDigits) {
  EXPECT_FALSE(String("").ToDouble().valid());
  EXPECT_TRUE(String("  ").ToDouble().valid());
  EXPECT_DOUBLE_EQ(12.0, String("\xEF\xBC\x91\xEF\xBC\x92").ToDouble().get());  // full-width 12
  // This is U+2212, not the ASCII hyphen. The literal is split because "3" would otherwise be read
  // as part of the hex escape.
  EXPECT_DOUBLE_EQ(-3.0, String("\xE2\x88\x92" "3").ToDouble().get());          // minus sign
  EXPECT_FALSE(String("nan").ToFloat().valid());
  EXPECT_TRUE(std::isnan(String("nan").ParseFloat().get()));
  EXPECT_TRUE(String("nan").ParseFloat().valid());
  EXPECT_TRUE(std::isnan(String("nan").ToDouble().get()));
  EXPECT_FLOAT_EQ(0.25f, String("0.25").ToFloat().get());
}

TEST(ExceptionBase, Description) {
  Exception::Base e("Bad header", "TsBase/Util/ByteStream", 83);
  EXPECT_EQ(String("Base:\n\tBad header\n\tTsBase/Util/ByteStream (83): Thrown, GetLastError(): 0\n"),
            e.getDescription());
  // Without a place the file name stays empty and the line is -1, but the layout with its tabs and
  // brackets is kept.
  Exception::Base noPlace{String("m")};
  EXPECT_EQ(String("Base:\n\tm\n\t (-1): Thrown, GetLastError(): 0\n"), noPlace.getDescription());
  EXPECT_EQ(-1, noPlace.LastError());
  Exception::Base empty(String(), String(), 1);
  EXPECT_EQ(String("Base:\n\t\n\t (1): Thrown, GetLastError(): 0\n"), empty.getDescription());
  try {
    TS_THROW(Exception::Base, String("thrown"));
  } catch (const Exception::Base& caught) {
    EXPECT_EQ(String("thrown"), caught.Message());
    // TS_THROW fills in the place by itself. The exact line is not compared, so adding lines to
    // this test does no harm, but the file name below must match the name of this source file.
    EXPECT_GT(caught.Line(), 0);
    EXPECT_TRUE(caught.File().EndsWith(String("StringTest.cpp")));
  }
}

}  // namespace
