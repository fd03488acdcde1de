/*
 * Implements a byte string whose copies share one Text until a change, with searching, slicing,
 * Unicode conversion, number formatting and parsing, and the filling of "%0".."%9" placeholders. A
 * null text_ is a null string, kept apart from an empty one. Besides its bytes, a Text may carry
 * pieces that tell literals, open placeholders and filled-in values apart; PiecesOf supplies them,
 * and each operation that changes formatted text must build pieces that add up to the new bytes.
 * Changes mostly build a fresh Text and swap it in, so other holders of the old one see nothing.
 * Numbers pass through a cached decimal separator on the way out and through NormalizeNumberText
 * on the way in.
 */
#include "TsBase/Util/String.h"

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <langinfo.h>
#include <locale.h>

namespace {

// Only ASCII white space counts, whatever the locale. Bytes from 0x80 up never match, so trimming
// can't split a UTF-8 character; callers cast to unsigned char to keep those bytes positive.
bool IsWhite(unsigned char c) { return (c >= 9 && c <= 13) || c == 32; }
// Changes ASCII letters only, which leaves the bytes of multi-byte characters as they are.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Limits the scan for the terminating 0 in UTF-16 and UTF-32 input; input with no 0 within this
// many units gives a null string.
const unsigned kMaxUnits = 100000;

// Mac Roman bytes 0x80..0xFF as Unicode code points.
const uint16_t kMacRoman[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
    0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
    0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
    0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
    0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
    0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
    0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
    0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7};

// Doesn't check cp, so callers pass valid code points only. For example 0x20AC takes the
// three-byte branch and becomes E2 82 AC.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Surrogates are halves of UTF-16 pairs and no characters of their own, so they are refused along
// with values past the Unicode range.
bool ValidCodePoint(uint32_t cp) { return cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF); }

// Strict UTF-8 decoding of a C string into code points.
bool DecodeUtf8(const char* s, std::vector<uint32_t>& out) {
  // On failure, out keeps what was decoded so far, so callers must look at the result before using
  // it.
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
  while (*p) {
    uint32_t c = *p++;
    if (c < 0x80) {
      out.push_back(c);
      continue;
    }
    int extra;
    uint32_t min;
    if ((c & 0xE0) == 0xC0) {
      extra = 1, c &= 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2, c &= 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3, c &= 0x07, min = 0x10000;
    } else {
      return false;
    }
    for (int i = 0; i < extra; ++i) {
      // The terminating 0 is no continuation byte either, so a sequence cut off by the end of the
      // text fails here before anything behind it is read.
      if ((*p & 0xC0) != 0x80) return false;
      c = (c << 6) | (*p++ & 0x3F);
    }
    // The minimum rejects overlong forms: C0 80 decodes to 0, which is below the 0x80 that two
    // bytes must reach.
    if (c < min || !ValidCodePoint(c)) return false;
    out.push_back(c);
  }
  return true;
}

void AppendUtf16(std::vector<uint16_t>& out, uint32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<uint16_t>(cp));
  } else {
    // For 0x1F600 the rest is 0xF600; its upper ten bits give 0xD83D and its lower ten give
    // 0xDE00.
    cp -= 0x10000;
    out.push_back(static_cast<uint16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<uint16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

// 0 means not read yet; DecimalSeparator fills it on demand.
char g_decimalSeparator = 0;

char ReadLocaleSeparator() {
  char sep = '.';
  // The empty name selects the locale of the environment, and a separate locale object leaves the
  // process's own locale untouched.
  locale_t loc = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
  if (loc) {
    const char* radix = nl_langinfo_l(RADIXCHAR, loc);
    // A separator that starts with a non-ASCII byte doesn't fit into one char, so '.' stays.
    if (radix && radix[0] && static_cast<unsigned char>(radix[0]) < 0x80) sep = radix[0];
    freelocale(loc);
  }
  return sep;
}

// Read the separator when the library loads, before any other code runs.
struct SeparatorInit {
  SeparatorInit() {
    // Another static initializer may already have called DecimalSeparator; its value is kept.
    if (!g_decimalSeparator) g_decimalSeparator = ReadLocaleSeparator();
  }
} g_separatorInit;

const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// base must lie in 2..36, which the callers ensure. Digits come out lowest first and are read back
// in reverse; the longest case, 64 binary digits, fits the buffer.
std::string Digits(unsigned long long magnitude, int base) {
  if (magnitude == 0) return "0";
  char buf[72];
  int n = 0;
  while (magnitude) {
    buf[n++] = kDigits[magnitude % static_cast<unsigned>(base)];
    magnitude /= static_cast<unsigned>(base);
  }
  std::string s;
  while (n) s += buf[--n];
  return s;
}

// width counts digits without the sign: "-5" at width 3 becomes "-005". Longer numbers aren't cut.
std::string PadSigned(std::string s, checked_value<unsigned> width) {
  bool neg = !s.empty() && s[0] == '-';
  if (neg) s.erase(0, 1);
  if (width.valid() && s.size() < width.get()) s.insert(0, width.get() - s.size(), '0');
  if (neg) s.insert(0, 1, '-');
  return s;
}

std::string FormatDouble(double value, int precision, checked_value<char> format) {
  char letter = format.valid() ? format.get() : 'f';
  // strchr also finds the terminating 0 of the list, so a letter of 0 needs its own test.
  if (std::strchr("efgEFG", letter) == nullptr || letter == 0) letter = 'f';
  std::string fmt = "%";
  // A precision of -1 leaves the choice to printf, which uses six; other values outside 0..99
  // become 99, which keeps even the largest double within buf.
  if (precision != -1) {
    if (precision > 99 || precision < 0) precision = 99;
    fmt += '.';
    fmt += std::to_string(precision);
  }
  fmt += letter;
  char buf[1024];
  std::snprintf(buf, sizeof buf, fmt.c_str(), value);
  return buf;
}

// Digit value of c in base, or -1.
int DigitValue(char c, int base) {
  int v;
  if (c >= '0' && c <= '9')
    v = c - '0';
  else if (c >= 'a' && c <= 'z')
    v = c - 'a' + 10;
  else if (c >= 'A' && c <= 'Z')
    v = c - 'A' + 10;
  else
    return -1;
  // Letters of both cases count from 10, so 'f' is 15 in base 16 and no digit in base 10.
  return v < base ? v : -1;
}

// Common integer parse over an unsigned accumulator of the given all-ones maximum.
// Returns false when the text is not a number; sets neg for a '-' sign.
bool ParseMagnitude(const char* s, int base, bool allowMinus, unsigned long long max, unsigned long long& value,
                    bool& neg) {
  // White space may stand on both sides, but at least one digit is required and anything else
  // after the digits fails. value is written only on success.
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
  while (*p && IsWhite(*p)) ++p;
  neg = false;
  if (*p == '+') {
    ++p;
  } else if (*p == '-') {
    // Without allowMinus even "-0" is refused.
    if (!allowMinus) return false;
    neg = true;
    ++p;
  }
  // A base of 0 or less has no digits, so it also ends here, before max is divided by it.
  if (DigitValue(static_cast<char>(*p), base) < 0) return false;
  unsigned long long v = 0;
  const unsigned long long b = static_cast<unsigned long long>(base);
  int d;
  while ((d = DigitValue(static_cast<char>(*p), base)) >= 0) {
    // Tested before multiplying, so v never wraps: with max 65535 and base 10, v = 6553 accepts a
    // 5 and refuses a 6.
    if (v > max / b || (v == max / b && static_cast<unsigned long long>(d) > max % b)) return false;
    v = v * b + static_cast<unsigned long long>(d);
    ++p;
  }
  while (*p) {
    if (!IsWhite(*p)) return false;
    ++p;
  }
  value = v;
  return true;
}

template <typename T>
checked_value<T> ParseSigned(const String& text, int base, unsigned long long allOnes) {
  String n = text.NormalizeNumberText();
  // Text that is empty or only white space counts as 0 here, while ParseUnsigned returns no value
  // for it.
  if (n.IsEmpty()) return checked_value<T>(T(0));
  unsigned long long mag;
  bool neg;
  if (!ParseMagnitude(n.CStr(), base, true, allOnes, mag, neg)) return checked_value<T>();
  const unsigned long long maxPos = allOnes >> 1;
  // The negative side reaches one further: for 0xFFFF the limits are 32767 and -32768. Hex text is
  // a magnitude too, so "FFFF" as a short is out of range and not -1.
  if (mag > maxPos + (neg ? 1 : 0)) return checked_value<T>();
  if (neg) {
    // Negate without overflow: -(mag - 1) - 1.
    if (mag == 0) return checked_value<T>(T(0));
    long long v = -static_cast<long long>(mag - 1) - 1;
    return checked_value<T>(static_cast<T>(v));
  }
  return checked_value<T>(static_cast<T>(mag));
}

template <typename T>
checked_value<T> ParseUnsigned(const String& text, int base, unsigned long long allOnes) {
  String n = text.NormalizeNumberText();
  if (n.IsEmpty()) return checked_value<T>();
  unsigned long long mag;
  bool neg;
  if (!ParseMagnitude(n.CStr(), base, false, allOnes, mag, neg)) return checked_value<T>();
  return checked_value<T>(static_cast<T>(mag));
}

}  // namespace

// ---------------------------------------------------------------------------
// Format pieces

struct String::Format {
  // The pieces of text read as a format: "%0".."%9" are placeholders.
  static Pieces Read(const std::string& text) {
    // Room for every piece and a value appended, in one allocation.
    size_t placeholders = 0;
    for (size_t i = 0; i + 1 < text.size(); ++i)
      if (text[i] == '%' && text[i + 1] >= '0' && text[i + 1] <= '9') ++placeholders, ++i;
    Pieces pieces;
    // Each placeholder brings at most one literal before it; the 2 covers the text behind the last
    // one and the value Arg may append.
    pieces.reserve(2 * placeholders + 2);
    size_t literal = 0;
    for (size_t i = 0; i + 1 < text.size(); ++i) {
      // One digit belongs to a placeholder, so "%12" is "%1" followed by the text "2". In "%%1"
      // the first '%' is text.
      if (text[i] != '%' || text[i + 1] < '0' || text[i + 1] > '9') continue;
      if (i > literal) pieces.push_back({Piece::Literal, 0, text.substr(literal, i - literal)});
      pieces.push_back({Piece::Placeholder, text[i + 1], std::string()});
      literal = i + 2;
      ++i;
    }
    if (literal < text.size()) pieces.push_back({Piece::Literal, 0, text.substr(literal)});
    return pieces;
  }

  // A placeholder stores its digit only and leaves bytes empty, so sizes and positions must be
  // taken through Size and not from bytes.
  static size_t Size(const Piece& piece) { return piece.kind == Piece::Placeholder ? 2 : piece.bytes.size(); }

  static std::string Bytes(const Piece& piece) {
    return piece.kind == Piece::Placeholder ? std::string{'%', piece.number} : piece.bytes;
  }

  static std::string Join(const Pieces& pieces) {
    size_t size = 0;
    for (const Piece& piece : pieces) size += Size(piece);
    std::string out;
    out.reserve(size);
    for (const Piece& piece : pieces) {
      if (piece.kind == Piece::Placeholder)
        out.append({'%', piece.number});
      else
        out += piece.bytes;
    }
    return out;
  }

  // The pieces of bytes [begin, end); a placeholder cut in two is text.
  static Pieces Cut(const Pieces& pieces, size_t begin, size_t end) {
    Pieces out;
    size_t at = 0;
    for (const Piece& piece : pieces) {
      const size_t size = Size(piece);
      const size_t from = std::max(begin, at), to = std::min(end, at + size);
      // A value filled with empty text has no bytes that could overlap the range, so its position
      // decides whether it stays.
      if (from < to || (piece.kind == Piece::Value && size == 0 && at >= begin && at < end)) {
        // Cutting "x%1y" to its first two bytes leaves the literals "x" and "%"; that '%' can't
        // become a placeholder again when more text is joined to it.
        if (piece.kind == Piece::Placeholder && to - from < size)
          out.push_back({Piece::Literal, 0, Bytes(piece).substr(from - at, to - from)});
        else if (piece.kind == Piece::Placeholder)
          out.push_back(piece);
        else
          out.push_back({piece.kind, 0, piece.bytes.substr(from - at, to - from)});
      }
      at += size;
    }
    return out;
  }

  // The pieces again after bytes were written in place (the text may also
  // have grown at its end): each piece takes its bytes anew, a placeholder
  // whose bytes changed is text, and grown bytes are text.
  static Pieces Rewritten(const Pieces& pieces, const std::string& bytes) {
    Pieces out;
    size_t at = 0;
    for (const Piece& piece : pieces) {
      const size_t size = Size(piece);
      // The text may have become shorter than the pieces; those beyond its end take empty bytes.
      std::string now = at < bytes.size() ? bytes.substr(at, size) : std::string();
      if (piece.kind != Piece::Placeholder)
        out.push_back({piece.kind, 0, std::move(now)});
      else if (now == Bytes(piece))
        out.push_back(piece);
      else
        out.push_back({Piece::Literal, 0, std::move(now)});
      at += size;
    }
    if (at < bytes.size()) out.push_back({Piece::Literal, 0, bytes.substr(at)});
    return out;
  }

  // pieces without the literals that hold nothing.
  static Pieces Tidied(Pieces pieces) {
    // The kind must be tested as well, because placeholders have empty bytes too. Empty values
    // stay.
    pieces.erase(std::remove_if(pieces.begin(), pieces.end(),
                                [](const Piece& piece) { return piece.kind == Piece::Literal && piece.bytes.empty(); }),
                 pieces.end());
    return pieces;
  }
};

String::Pieces String::PiecesOf() const {
  // Text without pieces is read as a format on each call. Once pieces exist they decide, so a "%1"
  // that came in with a value is never taken for a placeholder.
  if (!text_) return Pieces();
  if (!text_->pieces) return Format::Read(*text_);
  if (text_->written) return Format::Rewritten(*text_->pieces, *text_);
  return *text_->pieces;
}

// ---------------------------------------------------------------------------
// Construction and conversion

String::String(const char* text) {
  // A null pointer leaves the string null, while "" makes an empty one that isn't null.
  if (text) text_ = std::make_shared<Text>(text);
}

String::String(const char* text, unsigned length) {
  if (!text) return;
  // length is an upper bound: the text ends at the first 0 within it, so "ab\0cd" with 5 gives
  // "ab".
  const void* z = std::memchr(text, 0, length);
  size_t n = z ? static_cast<size_t>(static_cast<const char*>(z) - text) : length;
  text_ = std::make_shared<Text>(text, n);
}

String::String(const std::string& text) : text_(std::make_shared<Text>(text)) {}

String::String(const uint32_t* utf32) {
  if (!utf32) return;
  unsigned n = 0;
  while (n < kMaxUnits && utf32[n] != 0) ++n;
  if (n == kMaxUnits) return;
  std::string out;
  out.reserve(n);
  for (unsigned i = 0; i < n; ++i) {
    // One invalid code point leaves the whole string null, with no partial text.
    if (!ValidCodePoint(utf32[i])) return;
    AppendUtf8(out, utf32[i]);
  }
  text_ = std::make_shared<Text>(std::move(out));
}

// Encoding 2 stores Mac Roman bytes, every other value UTF-8. An unpaired surrogate, or a
// character that Mac Roman lacks, leaves the string null.
String::String(const uint16_t* utf16, int encoding) {
  if (!utf16) return;
  unsigned n = 0;
  while (n < kMaxUnits && utf16[n] != 0) ++n;
  if (n == kMaxUnits) return;
  std::string out;
  out.reserve(n);
  for (unsigned i = 0; i < n; ++i) {
    uint32_t u = utf16[i];
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 >= n || utf16[i + 1] < 0xDC00 || utf16[i + 1] > 0xDFFF) return;
      // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      u = 0x10000 + ((u - 0xD800) << 10) + (utf16[i + 1] - 0xDC00u);
      ++i;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      return;
    }
    if (encoding == 2) {
      if (u < 0x80) {
        out += static_cast<char>(u);
        continue;
      }
      int found = -1;
      // The table is searched backwards from code point to byte: 0x00C4 sits at index 0 and
      // becomes 0x80.
      for (int k = 0; k < 128; ++k)
        if (kMacRoman[k] == u) found = k;
      if (found < 0) return;
      out += static_cast<char>(0x80 + found);
    } else {
      AppendUtf8(out, u);
    }
  }
  text_ = std::make_shared<Text>(std::move(out));
}

// Returns units with a 0 behind them, or a null array when the bytes aren't valid UTF-8 or give
// too many units. With encoding 2 each byte has a code point, so decoding can't fail.
boost::shared_array<uint16_t> String::Unicode(int encoding) const {
  std::vector<uint32_t> cps;
  const char* s = CStr();
  if (encoding == 2) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p; ++p)
      cps.push_back(*p < 0x80 ? *p : kMacRoman[*p - 0x80]);
  } else if (!DecodeUtf8(s, cps)) {
    return boost::shared_array<uint16_t>();
  }
  std::vector<uint16_t> units;
  units.reserve(cps.size() + 1);
  for (uint32_t cp : cps) AppendUtf16(units, cp);
  if (units.size() > kMaxUnits) return boost::shared_array<uint16_t>();
  boost::shared_array<uint16_t> result(new uint16_t[units.size() + 1]);
  std::copy(units.begin(), units.end(), result.get());
  result[units.size()] = 0;
  return result;
}

unsigned String::UnicodeLength(const uint16_t* utf16) {
  if (!utf16) return 0;
  unsigned n = 0;
  while (utf16[n]) ++n;
  return n;
}

String String::LineBreak() { return String("\n"); }

// ---------------------------------------------------------------------------
// Access

char String::operator[](unsigned i) const { return (text_ && i < text_->size()) ? (*text_)[i] : 0; }

char& String::operator[](unsigned i) {
  // A shared text is copied first so that other strings don't see the write, and an index past the
  // end grows the text with 0 bytes. The caller should write through the reference before copying
  // the string, since a copy may share this Text.
  if (!text_ || text_.use_count() > 1 || text_->size() < static_cast<size_t>(i) + 1) {
    auto fresh = text_ ? std::make_shared<Text>(*text_) : std::make_shared<Text>();
    if (fresh->size() < static_cast<size_t>(i) + 1) fresh->resize(static_cast<size_t>(i) + 1, '\0');
    text_ = std::move(fresh);
  }
  // The byte may be written: the pieces are read against the bytes when next used.
  if (text_->pieces) text_->written = true;
  return (*text_)[i];
}

// ---------------------------------------------------------------------------
// Pieces

String String::OwnPiece(std::string&& bytes, unsigned offset) const {
  // offset must be where bytes starts in this string; the same span is then cut from the pieces,
  // so a slice of formatted text keeps its open placeholders and its values.
  String piece = Own(std::move(bytes));
  if (Formatted()) {
    const size_t end = offset + piece.text_->size();
    piece.text_->pieces = std::make_shared<const Pieces>(Format::Cut(PiecesOf(), offset, end));
  }
  return piece;
}

String String::Left(unsigned n) const {
  if (!text_) return String();
  if (n >= text_->size()) return *this;
  return OwnPiece(text_->substr(0, n), 0);
}

String String::Mid(unsigned start, checked_value<unsigned> count) const {
  // A start at or past the end gives a null string.
  if (!text_ || start >= text_->size()) return String();
  if (!count.valid()) return OwnPiece(text_->substr(start), start);
  return OwnPiece(text_->substr(start, count.get()), start);
}

String String::Right(unsigned n) const {
  if (!text_) return String();
  if (n >= text_->size()) return *this;
  const unsigned start = static_cast<unsigned>(text_->size()) - n;
  return OwnPiece(text_->substr(start), start);
}

// Takes the text between the first two delimiters: "k|v|x" with '|' gives "v". Neighbouring
// delimiters give no characters, and a missing second one gives a null string.
String String::Between(char delimiter, unsigned from) const {
  checked_value<unsigned> a = Find(delimiter, from, true);
  if (!a.valid()) return String();
  checked_value<unsigned> b = Find(delimiter, a.get() + 1, true);
  if (!b.valid()) return String();
  return OwnPiece(text_->substr(a.get() + 1, b.get() - a.get() - 1), a.get() + 1);
}

void String::Truncate(unsigned n) {
  if (n < Length()) Resize(n, true);
}

void String::Resize(unsigned n, bool keepCharactersWhole) {
  // Works on a copy, so strings sharing the old text keep their length. Growth is filled with 0
  // bytes.
  auto fresh = text_ ? std::make_shared<Text>(*text_) : std::make_shared<Text>();
  fresh->resize(n, '\0');
  if (keepCharactersWhole && !fresh->empty() && static_cast<unsigned char>(fresh->back()) >= 0x80) {
    size_t len = fresh->size();
    size_t i = len;
    bool found = false;
    // Walks back over continuation bytes, which lie below 0xC0, to the lead byte of the last
    // character.
    while (i > 0) {
      --i;
      if (static_cast<unsigned char>((*fresh)[i]) >= 0xC0) {
        found = true;
        break;
      }
    }
    if (found) {
      unsigned char lead = static_cast<unsigned char>((*fresh)[i]);
      unsigned seq = 0;
      // The leading one bits of the lead byte give the sequence length: 0xE2 has three. For 61 E2
      // 82 AC cut to 3 bytes, the lead at 1 needs 1 + 3 = 4, so only 61 remains.
      for (int bit = 7; bit >= 0 && (lead & (1u << bit)); --bit) ++seq;
      if (seq > 6) seq = 6;
      // A cut character goes whole: the text ends before its lead byte.
      if (i + seq > len) fresh->resize(i);
    }
  }
  if (Formatted()) {
    const size_t size = fresh->size();
    Pieces pieces = Format::Cut(PiecesOf(), 0, size);
    // Bytes gained by growing become a literal, so the pieces still add up to the text.
    if (size > text_->size()) pieces.push_back({Piece::Literal, 0, fresh->substr(text_->size())});
    fresh->pieces = std::make_shared<const Pieces>(std::move(pieces));
    // PiecesOf has already matched the pieces to written bytes, so the flag copied from the old
    // text must not make that happen again.
    fresh->written = false;
  }
  text_ = std::move(fresh);
}

void String::Insert(unsigned pos, const String& text) {
  // A pos past the end appends, since Left then gives the whole text and Mid nothing.
  String result = Left(pos);
  result += text;
  result += Mid(pos);
  *this = result;
}

void String::Remove(unsigned start, checked_value<unsigned> count) {
  if (!text_ || start >= text_->size()) return;
  if (count.valid() && count.get() == 0) return;
  String result = Left(start);
  // Added in 64 bits, so a huge count can't wrap and bring back text that should go.
  if (count.valid() && static_cast<unsigned long long>(start) + count.get() < text_->size())
    result += Mid(start + count.get());
  *this = result;
}

// ---------------------------------------------------------------------------
// Search

checked_value<unsigned> String::Find(char c, unsigned from, bool caseSensitive) const {
  const unsigned len = Length();
  if (from >= len) return checked_value<unsigned>();
  const char want = caseSensitive ? c : Lower(c);
  for (unsigned i = from; i < len; ++i) {
    char b = (*text_)[i];
    if ((caseSensitive ? b : Lower(b)) == want) return checked_value<unsigned>(i);
  }
  return checked_value<unsigned>();
}

checked_value<unsigned> String::Find(const char* pattern, unsigned from, bool caseSensitive) const {
  const unsigned len = Length();
  if (from >= len || !pattern) return checked_value<unsigned>();
  // An empty pattern matches at from, provided from lies inside the text.
  if (!*pattern) return checked_value<unsigned>(from);
  std::string hay(CStr());
  std::string needle(pattern);
  if (!caseSensitive) {
    for (char& ch : hay) ch = Lower(ch);
    for (char& ch : needle) ch = Lower(ch);
  }
  // hay ends at the first 0 byte and can be shorter than Length, so from is checked again.
  if (from >= hay.size()) return checked_value<unsigned>();
  size_t at = hay.find(needle, from);
  if (at == std::string::npos || at >= len) return checked_value<unsigned>();
  return checked_value<unsigned>(static_cast<unsigned>(at));
}

checked_value<unsigned> String::FindLast(char c, checked_value<unsigned> from, bool caseSensitive) const {
  const unsigned len = Length();
  if (len == 0) return checked_value<unsigned>();
  // from is the last index looked at, and the search runs towards the front. One past the end
  // finds nothing instead of being moved back.
  unsigned start = from.valid() ? from.get() : len - 1;
  if (start >= len) return checked_value<unsigned>();
  const char want = caseSensitive ? c : Lower(c);
  // Testing before the decrement lets the unsigned index reach 0 and still stop.
  for (unsigned i = start + 1; i-- > 0;) {
    char b = (*text_)[i];
    if ((caseSensitive ? b : Lower(b)) == want) return checked_value<unsigned>(i);
  }
  return checked_value<unsigned>();
}

bool String::StartsWith(const String& prefix, bool caseSensitive) const {
  if (Length() < prefix.Length()) return false;
  if (prefix.IsEmpty()) return true;
  String head = Left(prefix.Length());
  return caseSensitive ? head == prefix : head.ToLower() == prefix.ToLower();
}

bool String::StartsWith(char c, bool caseSensitive) const {
  char s[2] = {c, 0};
  // A c of 0 makes an empty prefix, which any text starts with.
  return StartsWith(String(s, 1), caseSensitive);
}

bool String::EndsWith(const String& suffix, bool caseSensitive) const {
  if (Length() < suffix.Length()) return false;
  if (suffix.IsEmpty()) return true;
  String tail = Right(suffix.Length());
  return caseSensitive ? tail == suffix : tail.ToLower() == suffix.ToLower();
}

// ---------------------------------------------------------------------------
// Comparison

bool String::operator==(const String& o) const { return std::strcmp(CStr(), o.CStr()) == 0; }

// A null pointer equals no string, not even a null one.
bool String::operator==(const char* o) const { return o && std::strcmp(CStr(), o) == 0; }

bool String::operator<(const String& o) const {
  // Null sorts before every non-null string, the empty one included. Otherwise bytes compare as
  // unsigned and a prefix comes first, so "ab" is less than "abc".
  if (!text_) return static_cast<bool>(o.text_);
  if (!o.text_) return false;
  const std::string& a = *text_;
  const std::string& b = *o.text_;
  size_t n = a.size() < b.size() ? a.size() : b.size();
  int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
  if (c != 0) return c < 0;
  return a.size() < b.size();
}

bool String::operator<(const char* o) const { return o && std::strcmp(CStr(), o) < 0; }
bool String::operator<=(const String& o) const { return std::strcmp(CStr(), o.CStr()) <= 0; }
bool String::operator<=(const char* o) const { return o && std::strcmp(CStr(), o) <= 0; }

// ---------------------------------------------------------------------------
// Transforms

String String::Mapped(char (*map)(char, char, char), char from, char to) const {
  std::string s(CStr());
  for (char& c : s) c = map(c, from, to);
  String result = Own(std::move(s));
  if (!Formatted()) return result;
  // The bytes end at the first 0, the pieces with them.
  Pieces pieces = Format::Cut(PiecesOf(), 0, result.Length());
  for (Piece& piece : pieces) {
    if (piece.kind != Piece::Placeholder) {
      for (char& c : piece.bytes) c = map(c, from, to);
    } else if (map('%', from, to) != '%' || map(piece.number, from, to) != piece.number) {
      // A placeholder with a changed byte turns into text: in a formatted string, Replace('1',
      // '2') makes "%1" the literal "%2", which a later Arg doesn't fill.
      piece = Piece{Piece::Literal, 0, std::string{map('%', from, to), map(piece.number, from, to)}};
    }
  }
  result.text_->pieces = std::make_shared<const Pieces>(std::move(pieces));
  return result;
}

String String::ToLower() const {
  if (!text_) return String();
  return Mapped([](char c, char, char) { return Lower(c); });
}

String String::ToUpper() const {
  if (IsEmpty()) return *this;
  return Mapped([](char c, char, char) { return Upper(c); });
}

String String::Replace(char from, char to) const {
  if (!text_) return String();
  return Mapped([](char c, char from, char to) { return c == from ? to : c; }, from, to);
}

String String::Replace(const String& what, const String& with) const {
  if (!text_) return String();
  if (text_->empty()) return Own(std::string());
  // An empty what would match without moving pos on, so the loop below would never end.
  if (what.IsEmpty()) return *this;
  const unsigned wl = what.Length();
  const unsigned len = Length();
  std::string out;
  std::vector<unsigned> matches;
  unsigned pos = 0;
  while (pos < len) {
    // Matches are taken from left to right without overlap, and inserted text isn't searched
    // again: "aaa" with "aa" replaced by "b" gives "ba".
    if (len - pos >= wl && text_->compare(pos, wl, what.CStr(), wl) == 0) {
      out.append(with.CStr(), with.Length());
      if (Formatted()) matches.push_back(pos);
      pos += wl;
    } else {
      out += (*text_)[pos];
      ++pos;
    }
  }
  // If nothing remains, the result is null, not empty.
  if (out.empty()) return String();
  String result = Own(std::move(out));
  if (!Formatted()) return result;
  // The same bytes as pieces: a match inside one piece of text changes that
  // piece; one across pieces, or over a placeholder, is text of its own, and
  // a placeholder keeps its place only where no match touches it.
  const Pieces pieces = PiecesOf();
  std::vector<size_t> owner;
  owner.reserve(len);
  // Maps each byte to the piece that holds it: "x%1y" gives 0, 1, 1, 2. Empty pieces own no byte.
  for (size_t k = 0; k < pieces.size(); ++k) owner.insert(owner.end(), Format::Size(pieces[k]), k);
  const size_t none = pieces.size();
  Pieces changed;
  size_t changedFrom = none;  // the piece that changed.back() comes from
  auto put = [&](Piece::Kind kind, size_t from, const char* bytes, size_t n) {
    // Bytes arriving one at a time from the same piece gather in one new piece; a different source
    // or kind opens another.
    if (changed.empty() || changedFrom != from || changed.back().kind != kind)
      changed.push_back({kind, 0, std::string()});
    changed.back().bytes.append(bytes, n);
    changedFrom = from;
  };
  size_t next = 0;
  for (pos = 0; pos < len && pos < owner.size();) {
    const size_t k = owner[pos];
    if (next < matches.size() && matches[next] == pos) {
      const size_t last = owner[std::min<size_t>(pos + wl, owner.size()) - 1];
      if (last == k && pieces[k].kind != Piece::Placeholder)
        put(pieces[k].kind, k, with.CStr(), with.Length());
      else
        put(Piece::Literal, none, with.CStr(), with.Length());
      pos += wl;
      ++next;
    } else if (pieces[k].kind != Piece::Placeholder) {
      put(pieces[k].kind, k, text_->data() + pos, 1);
      ++pos;
    } else if (pos + 1 < owner.size() && owner[pos + 1] == k &&
               !(next < matches.size() && matches[next] == pos + 1)) {
      changed.push_back(pieces[k]);
      changedFrom = k;
      pos += 2;
    } else {
      // A match took one half of this placeholder, so the half that is left becomes text.
      put(Piece::Literal, k, text_->data() + pos, 1);
      ++pos;
    }
  }
  result.text_->pieces = std::make_shared<const Pieces>(std::move(changed));
  return result;
}

String String::Trimmed() const {
  if (IsEmpty()) return *this;
  const std::string& s = *text_;
  if (!IsWhite(static_cast<unsigned char>(s.front())) && !IsWhite(static_cast<unsigned char>(s.back())))
    return *this;
  size_t b = 0, e = s.size();
  while (b < e && IsWhite(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && IsWhite(static_cast<unsigned char>(s[e - 1]))) --e;
  // b is passed on so that the pieces are cut at the same place as the bytes.
  return OwnPiece(s.substr(b, e - b), static_cast<unsigned>(b));
}

String String::Simplified() const {
  if (IsEmpty()) return *this;
  const std::string& s = *text_;
  std::string out(s.size(), '\0');
  size_t w = 0, i = 0;
  while (i < s.size()) {
    while (i < s.size() && IsWhite(static_cast<unsigned char>(s[i]))) ++i;
    if (i >= s.size()) break;
    while (i < s.size() && !IsWhite(static_cast<unsigned char>(s[i]))) out[w++] = s[i++];
    out[w++] = ' ';
  }
  if (w > 0) --w;
  if (!Formatted()) {
    String result = Own(std::move(out));
    result.Resize(static_cast<unsigned>(w), true);
    return result;
  }
  // The same over the pieces: a run of white space between two other bytes
  // (a placeholder is none) is one space, in the piece where the run begins.
  const Pieces pieces = PiecesOf();
  Pieces simple;
  bool begun = false;
  // The space is owed, not written, until another visible byte or a placeholder follows, so white
  // space at the end of the text leaves nothing behind.
  size_t space = pieces.size();  // the piece that owes a space
  for (const Piece& piece : pieces) {
    // Each piece gets a counterpart at the same index, even if it stays empty; space relies on
    // this, so empty literals are removed only after the loop.
    simple.push_back({piece.kind, piece.number, std::string()});
    if (piece.kind == Piece::Placeholder) {
      if (space < pieces.size()) simple[space].bytes += ' ';
      space = pieces.size();
      begun = true;
      continue;
    }
    for (char c : piece.bytes) {
      if (IsWhite(static_cast<unsigned char>(c))) {
        // White space before the first visible byte owes nothing, and a run across pieces is
        // charged once: "a " followed by the value " b" becomes "a " and "b".
        if (begun && space == pieces.size()) space = simple.size() - 1;
        continue;
      }
      if (space < pieces.size()) simple[space].bytes += ' ';
      space = pieces.size();
      simple.back().bytes += c;
      begun = true;
    }
  }
  simple = Format::Tidied(std::move(simple));
  String result = Own(Format::Join(simple));
  result.text_->pieces = std::make_shared<const Pieces>(std::move(simple));
  // Drops an incomplete character at the end, as the path without pieces does.
  result.Resize(result.Length(), true);
  return result;
}

String& String::operator+=(const String& other) {
  if (other.IsEmpty()) return *this;
  if (IsEmpty()) {
    // Sharing the other text also takes over its pieces.
    text_ = other.text_;
    return *this;
  }
  // Builds a new text instead of appending in place, so copies that share the old one don't change
  // and adding a string to itself works.
  auto fresh = std::make_shared<Text>();
  fresh->reserve(text_->size() + other.text_->size());
  *fresh += *text_;
  *fresh += *other.text_;
  // Joined formats go on as one: the values keep their places.
  if (Formatted() || other.Formatted()) {
    // A side without pieces is read as a format here, so its placeholders stay open. "%" and "1"
    // joined this way remain text, whereas two plain strings are read anew as a whole and form
    // "%1".
    Pieces pieces = PiecesOf();
    Pieces more = other.PiecesOf();
    pieces.insert(pieces.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    fresh->pieces = std::make_shared<const Pieces>(std::move(pieces));
  }
  text_ = std::move(fresh);
  return *this;
}

String operator+(const String& a, const String& b) {
  String r(a);
  r += b;
  return r;
}
String operator+(const String& a, const char* b) { return a + String(b); }
String operator+(const char* a, const String& b) { return String(a) + b; }
String operator+(const String& a, char c) { return a + String(std::string(1, c)); }

// ---------------------------------------------------------------------------
// Splitting and joining

void String::Split(char separator, std::vector<String>& out) const {
  // The string being split must not be an element of out, as this would destroy it.
  out.clear();
  checked_value<unsigned> hit = Find(separator, 0, true);
  if (!hit.valid()) {
    out.push_back(*this);
    return;
  }
  out.push_back(Left(hit.get()));
  const unsigned len = Length();
  unsigned prev = hit.get();
  while (prev + 1 < len) {
    checked_value<unsigned> next = Find(separator, prev + 1, true);
    if (!next.valid()) break;
    out.push_back(Mid(prev + 1, next.get() - prev - 1));
    prev = next.get();
  }
  // A separator at the very end yields a last entry that is null: "a,b," gives "a", "b" and a null
  // string.
  out.push_back(Mid(prev + 1));
}

std::vector<String> String::Split(char separator) const {
  std::vector<String> out;
  // Empty text gives no entries here, while the overload with out gives one.
  if (IsEmpty()) return out;
  Split(separator, out);
  return out;
}

String String::Join(const String& separator, const std::vector<String>& parts) {
  String result;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) result += separator;
    result += parts[i];
  }
  // Appending empty strings never creates a text, so parts that are all empty could end as null;
  // only an empty list may do that.
  if (!parts.empty() && result.IsNull()) return String("");
  return result;
}

// ---------------------------------------------------------------------------
// Substitution

String String::Arg(const String& value) const {
  // Nothing into nothing keeps the pattern, null or empty.
  if (IsEmpty() && value.IsEmpty()) return *this;
  // The lowest placeholder of the format, the leftmost of equals; the values
  // already in are pieces of their own and never read.
  Pieces pieces = PiecesOf();
  // The strict comparison keeps the leftmost of equal numbers: "%2 %1 %1" with "x" becomes "%2 x
  // %1", the next call fills the other "%1", and then "%2" follows.
  Piece* lowest = nullptr;
  for (Piece& piece : pieces)
    if (piece.kind == Piece::Placeholder && (!lowest || piece.number < lowest->number)) lowest = &piece;
  // The value goes in as one piece, so a "%1" inside it stays as it is in later calls.
  Piece filled{Piece::Value, 0, value.text_ ? std::string(*value.text_) : std::string()};
  // Without an open placeholder the value goes to the end of the text.
  if (lowest)
    *lowest = std::move(filled);
  else
    pieces.push_back(std::move(filled));
  // The bytes must be joined before the pieces are moved away below.
  String result = Own(Format::Join(pieces));
  result.text_->pieces = std::make_shared<const Pieces>(std::move(pieces));
  return result;
}

String String::Arg(char value) const { return Arg(String(std::string(1, value))); }

String String::Arg(int value, int base, checked_value<unsigned> width) const {
  // Hex shows the bit pattern: -1 becomes "FFFFFFFF". Other bases write a minus sign.
  if (base == 16) return Arg(Number(static_cast<unsigned>(value), base, width));
  return Arg(Number(value, base, width));
}
String String::Arg(long value, int base, checked_value<unsigned> width) const {
  return Arg(static_cast<int>(value), base, width);
}
String String::Arg(short value, int base, checked_value<unsigned> width) const {
  // Shorts keep their sign in every base, so -1 in base 16 is "-1".
  return Arg(Number(static_cast<int>(value), base, width));
}
String String::Arg(unsigned short value, int base, checked_value<unsigned> width) const {
  return Arg(Number(static_cast<int>(value), base, width));
}
String String::Arg(unsigned value, int base, checked_value<unsigned> width) const {
  return Arg(Number(value, base, width));
}
String String::Arg(unsigned long value, int base, checked_value<unsigned> width) const {
  return Arg(Number(static_cast<unsigned>(value), base, width));
}
String String::Arg(long long value, int base, checked_value<unsigned> width) const {
  return Arg(Number(value, base, width));
}
String String::Arg(unsigned long long value, int base, checked_value<unsigned> width) const {
  return Arg(Number(value, base, width));
}
String String::Arg(float value, int precision, checked_value<char> format) const {
  return Arg(Number(static_cast<double>(value), precision, format));
}
String String::Arg(double value, int precision, checked_value<char> format) const {
  return Arg(Number(value, precision, format));
}
String String::Arg(long double value, int precision, checked_value<char> format) const {
  return Arg(Number(static_cast<double>(value), precision, format));
}

// ---------------------------------------------------------------------------
// Number formatting

String String::Number(int value, int base, checked_value<unsigned> width) {
  if (base < 2 || base > 36) base = 10;
  // Widened before negating, since the magnitude of the smallest int, 2147483648, doesn't fit an
  // int.
  unsigned long long mag = value < 0 ? static_cast<unsigned long long>(-(static_cast<long long>(value)))
                                     : static_cast<unsigned long long>(value);
  std::string s = Digits(mag, base);
  if (value < 0) s.insert(0, 1, '-');
  return String(PadSigned(s, width));
}

String String::Number(unsigned value, int base, checked_value<unsigned> width) {
  if (base < 2 || base > 36) base = 10;
  return String(PadSigned(Digits(value, base), width));
}

String String::Number(long long value, int base, checked_value<unsigned> width) {
  char buf[32];
  // Knows base 16 and decimal; any other base prints decimal. Negative values in hex show all 64
  // bits, so -1 gives sixteen F digits.
  std::snprintf(buf, sizeof buf, base == 16 ? "%llX" : "%lld", value);
  return String(PadSigned(buf, width));
}

String String::Number(unsigned long long value, int base, checked_value<unsigned> width) {
  char buf[32];
  std::snprintf(buf, sizeof buf, base == 16 ? "%llX" : "%llu", value);
  return String(PadSigned(buf, width));
}

String String::Number(double value, int precision, checked_value<char> format) {
  String s = String(FormatDouble(value, precision, format)).Trimmed();
  const char sep = DecimalSeparator();
  // snprintf writes the separator of the process's locale, which may differ from the cached one,
  // so both '.' and ',' are turned into sep.
  return s.Replace('.', sep).Replace(',', sep);
}

String String::NumberC(double value, int precision, checked_value<char> format) {
  // snprintf follows LC_NUMERIC, which the process may have set to a ',' locale.
  String s = String(FormatDouble(value, precision, format)).Trimmed();
  return s.Replace(',', '.');
}

char String::DecimalSeparator() {
  if (!g_decimalSeparator) g_decimalSeparator = ReadLocaleSeparator();
  return g_decimalSeparator;
}

// Setting 0 makes the next DecimalSeparator call read the locale again.
void String::SetDecimalSeparatorForTesting(char separator) { g_decimalSeparator = separator; }

// ---------------------------------------------------------------------------
// Parsing

String String::NormalizeNumberText() const {
  if (IsEmpty()) return *this;
  const struct lconv* lc = localeconv();
  // strtod expects the separator of the process's current locale, so every accepted separator is
  // turned into this one.
  const char p = (lc && lc->decimal_point && lc->decimal_point[0]) ? lc->decimal_point[0] : '.';
  String s = Trimmed();
  if (p != '.') s = s.Replace('.', p);
  if (p != ',') s = s.Replace(',', p);
  const char sep = DecimalSeparator();
  if (p != sep) s = s.Replace(sep, p);
  bool high = false;
  for (unsigned i = 0; i < s.Length(); ++i)
    if (static_cast<unsigned char>(s[i]) >= 0x80) high = true;
  if (!high) return s;
  std::vector<uint32_t> cps;
  // Bytes that aren't valid UTF-8 are handed back undecoded, and the parsers then fail on them.
  if (!DecodeUtf8(s.CStr(), cps)) return s;
  std::string out;
  for (uint32_t cp : cps) {
    // Other forms of the minus, the full stop and the digits are mapped to ASCII: 0xFF13 becomes
    // '0' + 3, which is '3'.
    if (cp == 0x2212 || cp == 0xFF0D)
      cp = '-';
    else if (cp == 0x3002 || cp == 0xFF0E)
      cp = static_cast<unsigned char>(p);
    else if (cp >= 0xFF10 && cp <= 0xFF19)
      cp = '0' + (cp - 0xFF10);
    AppendUtf8(out, cp);
  }
  return String(out);
}

checked_value<int> String::ToInt(int base) const { return ParseSigned<int>(*this, base, 0xFFFFFFFFull); }
checked_value<unsigned> String::ToUInt(int base) const {
  return ParseUnsigned<unsigned>(*this, base, 0xFFFFFFFFull);
}
checked_value<short> String::ToShort(int base) const { return ParseSigned<short>(*this, base, 0xFFFFull); }
checked_value<unsigned short> String::ToUShort(int base) const {
  return ParseUnsigned<unsigned short>(*this, base, 0xFFFFull);
}
checked_value<long long> String::ToLongLong(int base) const {
  return ParseSigned<long long>(*this, base, ~0ull);
}
checked_value<unsigned long long> String::ToULongLong(int base) const {
  return ParseUnsigned<unsigned long long>(*this, base, ~0ull);
}

checked_value<double> String::ToDouble() const {
  if (IsEmpty()) return checked_value<double>();
  String n = NormalizeNumberText();
  // Only white space counts as 0, while an empty string gave no value above.
  if (n.IsEmpty()) return checked_value<double>(0.0);
  const char* s = n.CStr();
  char* end = nullptr;
  double v = std::strtod(s, &end);
  // strtod stops at the first character it can't use, so the whole text must be consumed; "12x"
  // gives no value.
  if (static_cast<unsigned>(end - s) != n.Length()) return checked_value<double>();
  return checked_value<double>(v);
}

checked_value<float> String::ToFloat() const {
  checked_value<double> d = ToDouble();
  // Only NaN differs from itself. strtod accepts "nan", which gives no value here but passes
  // through ParseFloat.
  if (!d.valid() || d.get() != d.get()) return checked_value<float>();
  return checked_value<float>(static_cast<float>(d.get()));
}

checked_value<float> String::ParseFloat() const {
  checked_value<double> d = ToDouble();
  if (!d.valid()) return checked_value<float>();
  return checked_value<float>(static_cast<float>(d.get()));
}
