#pragma once

#include <cstddef>
#include <vector>

#include "TsBase/Util/Exception.h"
#include "TsBase/Util/String.h"

namespace Util {

namespace Exception {

class TabDelimitedValuesParse : public ::Exception::Base {
 public:
  TabDelimitedValuesParse(const String& message, const String& file, int line)
      : ::Exception::Base(message, file, line) {}
  // The base description followed by "\nTabDelimitedValuesParse\n".
  String getDescription() const override;
};

}  // namespace Exception

// Records separated by line breaks (LF or CR; blank lines vanish), fields by
// tabs. The first line fixes the number of fields; the last field of a
// record runs to the line break and may hold tabs.
class TabDelimitedValues {
 public:
  struct Record {
    const String* fields = nullptr;
    unsigned count = 0;
    const String& operator[](unsigned i) const { return fields[i]; }
  };

  TabDelimitedValues() = default;
  // Throws Util::Exception::TabDelimitedValuesParse; nothing is kept then.
  TabDelimitedValues(const void* data, size_t size);

  unsigned GetRecordCount() const { return recordCount_; }
  unsigned GetColumnCount() const { return fieldsPerRecord_; }
  // The fields of one record; an empty view for an index past the end.
  Record GetRecord(unsigned index) const;

 private:
  unsigned recordCount_ = 0;
  unsigned fieldsPerRecord_ = 0;
  std::vector<String> fields_;
};

}  // namespace Util
