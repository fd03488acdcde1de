#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/shared_array.hpp>

#include "TsBase/Util/CheckedValue.h"

// The system's text type: a shared, immutable-while-shared UTF-8 byte string.
// A String may be null (no text) or empty-but-not-null; both count as empty.
// Lengths and indices count bytes.
class String {
 public:
  String() = default;
  String(const char* text);
  String(const char* text, unsigned length);
  String(const std::string& text);
  explicit String(const uint32_t* utf32);
  String(const uint16_t* utf16, int encoding);

  // UTF-16 of the C-string reading followed by a 0 unit; encoding 2 reads the
  // text as Mac Roman, any other value as UTF-8. Null array on failure.
  boost::shared_array<uint16_t> Unicode(int encoding = 1) const;
  static unsigned UnicodeLength(const uint16_t* utf16);
  static String LineBreak();

  // Access
  unsigned Length() const { return text_ ? static_cast<unsigned>(text_->size()) : 0u; }
  bool IsEmpty() const { return !text_ || text_->empty(); }
  bool IsNull() const { return !text_; }
  const char* CStr() const { return text_ ? text_->c_str() : ""; }
  std::string StdString() const { return text_ ? std::string(text_->c_str()) : std::string(); }
  char operator[](unsigned i) const;
  char& operator[](unsigned i);

  // Pieces
  String Left(unsigned n) const;
  String Mid(unsigned start, checked_value<unsigned> count = checked_value<unsigned>()) const;
  String Right(unsigned n) const;
  String Between(char delimiter, unsigned from = 0) const;
  // Keeps the first n bytes; a multi-byte character cut by the end goes
  // whole, so the length may come out below n.
  void Truncate(unsigned n);
  // Sets the length to n bytes (new bytes are 0); with keepCharactersWhole a
  // character cut by the end goes whole, as with Truncate.
  void Resize(unsigned n, bool keepCharactersWhole = false);
  void Insert(unsigned pos, const String& text);
  void Remove(unsigned start, checked_value<unsigned> count = checked_value<unsigned>());

  // Search
  checked_value<unsigned> Find(char c, unsigned from = 0, bool caseSensitive = true) const;
  checked_value<unsigned> Find(const char* pattern, unsigned from = 0, bool caseSensitive = true) const;
  checked_value<unsigned> Find(const String& pattern, unsigned from = 0, bool caseSensitive = true) const {
    return Find(pattern.CStr(), from, caseSensitive);
  }
  checked_value<unsigned> FindLast(char c, checked_value<unsigned> from = checked_value<unsigned>(),
                                   bool caseSensitive = true) const;
  bool StartsWith(const String& prefix, bool caseSensitive = true) const;
  bool StartsWith(char c, bool caseSensitive = true) const;
  bool EndsWith(const String& suffix, bool caseSensitive = true) const;

  // Comparison
  bool operator==(const String& o) const;
  bool operator==(const char* o) const;
  bool operator!=(const String& o) const { return !(*this == o); }
  bool operator!=(const char* o) const { return !(*this == o); }
  bool operator<(const String& o) const;
  bool operator<(const char* o) const;
  bool operator<=(const String& o) const;
  bool operator<=(const char* o) const;

  // Transforms
  String ToLower() const;
  String ToUpper() const;
  String Replace(char from, char to) const;
  String Replace(const String& what, const String& with) const;
  String Trimmed() const;
  String Simplified() const;
  String& operator+=(const String& other);

  // Splitting and joining
  void Split(char separator, std::vector<String>& out) const;
  std::vector<String> Split(char separator) const;
  static String Join(const String& separator, const std::vector<String>& parts);

  // Placeholder substitution: fills the lowest-numbered "%0".."%9" left of
  // the format, or appends the value when none is left. The format is read
  // once, by the first Arg; the String that Arg returns keeps it with the
  // values in their places, and the next Arg fills the format's next
  // placeholder, so a '%' in a file name or any other value is never one.
  // Every change keeps the format: the bytes are those of the same change to
  // an unformatted text, and each piece keeps what it holds. A placeholder
  // whose bytes a change alters (a Replace over it, a written byte) is text
  // from then on, and no change makes a new one. A text made again from
  // bytes (a std::string) is a new format.
  String Arg(const String& value) const;
  String Arg(const char* value) const { return Arg(String(value)); }
  String Arg(char value) const;
  String Arg(int value, int base = 10, checked_value<unsigned> width = checked_value<unsigned>()) const;
  String Arg(long value, int base = 10, checked_value<unsigned> width = checked_value<unsigned>()) const;
  String Arg(short value, int base = 10, checked_value<unsigned> width = checked_value<unsigned>()) const;
  String Arg(unsigned short value, int base = 10, checked_value<unsigned> width = checked_value<unsigned>()) const;
  String Arg(unsigned value, int base = 10, checked_value<unsigned> width = checked_value<unsigned>()) const;
  String Arg(unsigned long value, int base = 10, checked_value<unsigned> width = checked_value<unsigned>()) const;
  String Arg(long long value, int base = 10, checked_value<unsigned> width = checked_value<unsigned>()) const;
  String Arg(unsigned long long value, int base = 10,
             checked_value<unsigned> width = checked_value<unsigned>()) const;
  String Arg(float value, int precision = -1, checked_value<char> format = checked_value<char>()) const;
  String Arg(double value, int precision = -1, checked_value<char> format = checked_value<char>()) const;
  String Arg(long double value, int precision = -1, checked_value<char> format = checked_value<char>()) const;

  // Number formatting for display (uses DecimalSeparator()).
  static String Number(int value, int base = 10, checked_value<unsigned> width = checked_value<unsigned>());
  static String Number(unsigned value, int base = 10, checked_value<unsigned> width = checked_value<unsigned>());
  static String Number(long long value, int base = 10, checked_value<unsigned> width = checked_value<unsigned>());
  static String Number(unsigned long long value, int base = 10,
                       checked_value<unsigned> width = checked_value<unsigned>());
  static String Number(double value, int precision = -1, checked_value<char> format = checked_value<char>());
  static String Number(float value, int precision = -1, checked_value<char> format = checked_value<char>()) {
    return Number(static_cast<double>(value), precision, format);
  }
  // Number formatting for text that machines read back: always '.', never
  // the user's separator.
  static String NumberC(double value, int precision = -1, checked_value<char> format = checked_value<char>());

  // Parsing; '.' and ',' (and the user's separator) are accepted as decimal point.
  checked_value<int> ToInt(int base = 10) const;
  checked_value<unsigned> ToUInt(int base = 10) const;
  checked_value<short> ToShort(int base = 10) const;
  checked_value<unsigned short> ToUShort(int base = 10) const;
  checked_value<long long> ToLongLong(int base = 10) const;
  checked_value<unsigned long long> ToULongLong(int base = 10) const;
  checked_value<double> ToDouble() const;
  checked_value<float> ToFloat() const;
  checked_value<float> ParseFloat() const;
  String NormalizeNumberText() const;

  // The user's decimal separator, read from the locale once at load.
  static char DecimalSeparator();
  // Tests only: pretend the user's locale has another separator.
  static void SetDecimalSeparatorForTesting(char separator);

 private:
  // One piece of a format: its own text, a placeholder not filled yet, or a
  // value put in (whose bytes are never read as a placeholder).
  struct Piece {
    enum Kind : unsigned char { Literal, Placeholder, Value };
    Kind kind;
    char number;  // of a placeholder: '0'..'9'
    std::string bytes;
  };
  using Pieces = std::vector<Piece>;
  // The bytes; for a text made by Arg also its format's pieces, which give
  // the bytes when joined. Once a byte may have been written in place, the
  // pieces are read against the bytes before use.
  struct Text : std::string {
    Text() = default;
    Text(const char* text) : std::string(text) {}
    Text(const char* text, size_t n) : std::string(text, n) {}
    Text(const std::string& text) : std::string(text) {}
    Text(std::string&& text) : std::string(std::move(text)) {}
    std::shared_ptr<const Pieces> pieces;
    bool written = false;
  };
  explicit String(std::shared_ptr<Text> text) : text_(std::move(text)) {}
  static String Own(std::string&& bytes) { return String(std::make_shared<Text>(std::move(bytes))); }
  // Reading, cutting and joining pieces (String.cpp).
  struct Format;
  bool Formatted() const { return text_ && text_->pieces; }
  // The pieces this text fills as a format: its own, or its bytes read once.
  Pieces PiecesOf() const;
  // bytes taken from this text at offset: a format's pieces come along.
  String OwnPiece(std::string&& bytes, unsigned offset) const;
  // This text with each byte changed by map; a format's pieces alike.
  String Mapped(char (*map)(char, char, char), char from = 0, char to = 0) const;
  std::shared_ptr<Text> text_;
};

String operator+(const String& a, const String& b);
String operator+(const String& a, const char* b);
String operator+(const char* a, const String& b);
String operator+(const String& a, char c);
