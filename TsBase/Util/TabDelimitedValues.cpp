/*
 * Splits a block of bytes into text fields in a single pass and stores them in one flat list,
 * record after record. The first line sets the column count, and each later record must supply
 * that many fields or parsing throws. Records are then read back as views into the list.
 */
#include "TsBase/Util/TabDelimitedValues.h"

#include <cstdint>

namespace Util {

namespace Exception {

String TabDelimitedValuesParse::getDescription() const {
  return ::Exception::Base::getDescription() + String("\nTabDelimitedValuesParse\n");
}

}  // namespace Exception

namespace {

const char* const kSource = "TsBase/Util/TabDelimitedValues";

bool IsLineBreak(uint8_t c) { return c == 0x0A || c == 0x0D; }

[[noreturn]] void Fail(const char* message, int line) {
  throw Exception::TabDelimitedValuesParse(String(message), String(kSource), line);
}

}  // namespace

TabDelimitedValues::TabDelimitedValues(const void* data, size_t size) {
  // Null or empty data is no error: it gives zero records and zero columns.
  if (size == 0 || data == nullptr) return;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  auto field = [&](size_t from, size_t to) {
    return String(reinterpret_cast<const char*>(bytes + from), static_cast<unsigned>(to - from));
  };

  // Columns are the tabs of the first line plus one, so "a", tab, "b" gives 2.
  unsigned columns = 1;
  for (size_t i = 0; i < size && !IsLineBreak(bytes[i]); ++i)
    if (bytes[i] == 0x09) ++columns;

  std::vector<String> fields;
  unsigned records = 0;
  size_t pos = 0;
  for (;;) {
    for (unsigned k = 1; k <= columns; ++k) {
      if (k < columns) {
        size_t tab = pos;
        while (tab < size && bytes[tab] != 0x09) ++tab;
        if (tab == size) Fail("Expected tab, hit end of data", __LINE__);
        fields.push_back(field(pos, tab));
        pos = tab + 1;
        // A tab as the very last byte is refused, though an empty last field is accepted when a
        // line break follows it.
        if (pos == size) Fail("Last record did not contain the right amount of fields", __LINE__);
      } else {
        size_t end = pos;
        while (end < size && !IsLineBreak(bytes[end])) ++end;
        fields.push_back(field(pos, end));
        pos = end;
      }
    }
    ++records;
    if (pos == size) break;
    while (pos < size && IsLineBreak(bytes[pos])) ++pos;
    // Trailing line breaks add no record.
    if (pos == size) break;
  }
  recordCount_ = records;
  fieldsPerRecord_ = columns;
  fields_.swap(fields);
}

TabDelimitedValues::Record TabDelimitedValues::GetRecord(unsigned index) const {
  Record r;
  if (index >= recordCount_) return r;
  // Record 2 of a 3-column table starts at field 6. The view points into fields_, so it must not
  // outlive this object.
  r.fields = fields_.data() + static_cast<size_t>(index) * fieldsPerRecord_;
  r.count = fieldsPerRecord_;
  return r;
}

}  // namespace Util
