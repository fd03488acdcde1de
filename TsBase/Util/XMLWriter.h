#pragma once

#include <cstddef>
#include <utility>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Exception.h"
#include "TsBase/Util/String.h"

struct _xmlTextWriter;
struct _xmlBuffer;

namespace Util {

class File;

namespace Exception {

// Every failing step of an XML writer: "xml output error".
class XMLWriter : public ::Exception::Base {
 public:
  explicit XMLWriter(const String& message) : ::Exception::Base(message) {}
};

}  // namespace Exception

// Writes a document element by element with libxml2's text writer. Every
// step that libxml2 reports as failed throws Exception::XMLWriter.
class XMLTextWriter : private noncopyable {
 public:
  // Writes to the named file; a file that cannot be created makes the first
  // step fail.
  XMLTextWriter(const char* fileName, int compression);
  // Writes through an open file; a write that the file refuses fails the step
  // whose output it was.
  explicit XMLTextWriter(File& file);
  virtual ~XMLTextWriter();

  // The declaration; the encoding is always written as "UTF8".
  void StartDocument(const char* version, const char* encoding, const char* standalone);
  // Closes all open elements, ends the document and flushes.
  void EndDocument();
  void StartElement(const char* name);
  // Closes the innermost open element; the name is not used.
  void EndElement(const char* name);
  void WriteAttribute(const char* name, const char* value);
  void WriteFormatAttribute(const char* name, const char* format, ...)
      __attribute__((format(printf, 3, 4)));
  void WriteString(const char* text);
  void WriteFormatString(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void WriteBase64(const void* data, int length);
  // Unset turns indentation off; set turns it on with the text as one level.
  void SetIndent(const checked_value<String>& indent);

 protected:
  XMLTextWriter() : writer_(nullptr), started_(false) {}

  _xmlTextWriter* writer_;
  bool started_;
};

// An XML writer into a memory buffer of its own.
class XMLMemoryWriter : public XMLTextWriter {
 public:
  XMLMemoryWriter();
  ~XMLMemoryWriter() override;

  // The bytes written so far and their count; read after EndDocument.
  std::pair<const char*, size_t> GetContent();

 private:
  _xmlBuffer* buffer_;
};

}  // namespace Util
