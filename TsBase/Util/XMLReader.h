#pragma once

#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Exception.h"
#include "TsBase/Util/Path.h"
#include "TsBase/Util/String.h"

struct _xmlTextReader;

namespace Util {

class XMLSAXParser;

namespace Exception {

// Raised by element handlers to abort a parse; passes through the parse calls
// unchanged. The message reads "xml parse error: <message> at <document>:<line>".
class XMLReader : public ::Exception::Base {
 public:
  XMLReader(const String& message, XMLSAXParser* parser);
};

}  // namespace Exception

// The attributes of the element being started; valid only during the
// StartElement call that receives it.
class XMLSAXAttributes {
 public:
  explicit XMLSAXAttributes(_xmlTextReader* reader) : reader_(reader) {}

  bool HasAttribute(const char* name) const;
  // The value, or an empty String when the element has no such attribute.
  String GetAttribute(const char* name) const;
  String GetAttribute(int index) const;
  int GetAttributeCount() const;
  // Attribute names in document order.
  std::vector<String> GetAttributeNames() const;

 private:
  _xmlTextReader* reader_;
};

// Receives the events of a parse. The base versions ignore them.
class XMLSAXParserHandler {
 public:
  virtual ~XMLSAXParserHandler() = default;
  virtual void StartElement(const char* name, const XMLSAXAttributes& attributes);
  virtual void EndElement(const char* name);
  // A piece of text content; one element's text may come in several pieces.
  virtual void Characters(const char* text);
};

// Walks a document with libxml2's pull reader and reports start-element,
// end-element and text events to the handler. Network access is refused and
// entity references are not expanded (no external entity is ever loaded).
class XMLSAXParser : private noncopyable {
 public:
  XMLSAXParser();
  ~XMLSAXParser();

  void SetHandler(XMLSAXParserHandler* handler) { handler_ = handler; }
  XMLSAXParserHandler* GetHandler() const { return handler_; }

  // Each returns true when the whole document was read, false when it could
  // not be opened or is not well formed. Only Exception::XMLReader leaves them.
  bool ParseFile(const char* path);
  bool ParseFile(const FilePath& path);
  bool ParseString(const String& text, const String& url);
  bool ParseString(const char* text, const char* url);
  bool ParseMemory(const char* data, int size, const char* url);

  // The replacement text of an entity declared in the document being read,
  // or null when there is none.
  const char* GetEntityContent(const char* name) const;

  // The parser's message for the last document that was not well formed;
  // empty when the last parse met no parser error.
  const String& GetErrorMessage() const { return errorMessage_; }
  // Document name and line of the reader's position, for messages.
  String GetDocumentName() const;
  int GetLineNumber() const;

 private:
  friend struct XMLReaderErrorSink;
  bool run(_xmlTextReader* reader, const char* url);
  bool walk();

  XMLSAXParserHandler* handler_;
  _xmlTextReader* reader_;
  int options_;
  String errorMessage_;
  bool fatalError_;
  String url_;
};

}  // namespace Util
