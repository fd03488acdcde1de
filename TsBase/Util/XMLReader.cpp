#include "TsBase/Util/XMLReader.h"

#include <libxml/parser.h>
#include <libxml/xmlreader.h>

#include <string>

#include "TsBase/Util/XMLErrorSilencer.h"

namespace Util {

namespace Exception {

XMLReader::XMLReader(const String& message, XMLSAXParser* parser)
    : ::Exception::Base(String("xml parse error: %1 at %2:%3")
                            .Arg(message)
                            .Arg(parser ? parser->GetDocumentName() : String())
                            .Arg(parser ? parser->GetLineNumber() : 0)) {}

}  // namespace Exception

// ---------------------------------------------------------------------------
// Attributes

namespace {

String takeXmlString(xmlChar* text) {
  if (!text) return String();
  String s(reinterpret_cast<const char*>(text));
  xmlFree(text);
  return s;
}

}  // namespace

bool XMLSAXAttributes::HasAttribute(const char* name) const {
  if (!reader_ || !name) return false;
  xmlChar* value = xmlTextReaderGetAttribute(reader_, reinterpret_cast<const xmlChar*>(name));
  if (!value) return false;
  xmlFree(value);
  return true;
}

String XMLSAXAttributes::GetAttribute(const char* name) const {
  if (!reader_ || !name) return String();
  String value;
  if (xmlTextReaderMoveToAttribute(reader_, reinterpret_cast<const xmlChar*>(name)) == 1) {
    value = takeXmlString(xmlTextReaderValue(reader_));
    xmlTextReaderMoveToElement(reader_);
  }
  return value.IsNull() ? String("") : value;
}

String XMLSAXAttributes::GetAttribute(int index) const {
  if (!reader_ || index < 0) return String("");
  String value;
  if (xmlTextReaderMoveToAttributeNo(reader_, index) == 1) {
    value = takeXmlString(xmlTextReaderValue(reader_));
    xmlTextReaderMoveToElement(reader_);
  }
  return value.IsNull() ? String("") : value;
}

int XMLSAXAttributes::GetAttributeCount() const {
  if (!reader_) return 0;
  int n = xmlTextReaderAttributeCount(reader_);
  return n < 0 ? 0 : n;
}

std::vector<String> XMLSAXAttributes::GetAttributeNames() const {
  std::vector<String> names;
  if (!reader_) return names;
  if (xmlTextReaderMoveToFirstAttribute(reader_) == 1) {
    do {
      const xmlChar* name = xmlTextReaderConstName(reader_);
      names.push_back(String(name ? reinterpret_cast<const char*>(name) : ""));
    } while (xmlTextReaderMoveToNextAttribute(reader_) == 1);
    xmlTextReaderMoveToElement(reader_);
  }
  return names;
}

// ---------------------------------------------------------------------------
// Handler

void XMLSAXParserHandler::StartElement(const char*, const XMLSAXAttributes&) {}
void XMLSAXParserHandler::EndElement(const char*) {}
void XMLSAXParserHandler::Characters(const char*) {}

// ---------------------------------------------------------------------------
// Parser

// Keeps libxml2's diagnostics off the error stream and records the first
// fatal one as the parser's error message.
struct XMLReaderErrorSink {
  static void onError(void* userData, xmlErrorPtr error) {
    auto* parser = static_cast<XMLSAXParser*>(userData);
    if (!parser || !error || error->level != XML_ERR_FATAL || parser->fatalError_) return;
    parser->fatalError_ = true;
    String text(error->message ? error->message : "");
    parser->errorMessage_ = text.Trimmed();
  }
};

XMLSAXParser::XMLSAXParser()
    : handler_(nullptr), reader_(nullptr), options_(XML_PARSE_NONET), fatalError_(false) {
  xmlInitParser();
}

XMLSAXParser::~XMLSAXParser() {
  if (reader_) xmlFreeTextReader(reader_);
}

bool XMLSAXParser::ParseFile(const char* path) {
  if (!path || !*path) return run(nullptr, path);
  XMLErrorSilencer quiet;
  return run(xmlReaderForFile(path, nullptr, options_), path);
}

bool XMLSAXParser::ParseFile(const FilePath& path) { return ParseFile(path.GetPathString().CStr()); }

bool XMLSAXParser::ParseString(const String& text, const String& url) {
  return ParseString(text.CStr(), url.IsEmpty() ? nullptr : url.CStr());
}

bool XMLSAXParser::ParseString(const char* text, const char* url) {
  if (!text) return run(nullptr, url);
  XMLErrorSilencer quiet;
  return run(xmlReaderForDoc(reinterpret_cast<const xmlChar*>(text), url, nullptr, options_), url);
}

bool XMLSAXParser::ParseMemory(const char* data, int size, const char* url) {
  if (!data || size < 0) return run(nullptr, url);
  XMLErrorSilencer quiet;
  return run(xmlReaderForMemory(data, size, url, nullptr, options_), url);
}

bool XMLSAXParser::run(xmlTextReaderPtr reader, const char* url) {
  if (reader_) xmlFreeTextReader(reader_);
  reader_ = reader;
  url_ = String(url ? url : "");
  errorMessage_ = String();
  fatalError_ = false;
  if (!reader_) {
    errorMessage_ = String("cannot open document");
    return false;
  }
  xmlTextReaderSetStructuredErrorHandler(reader_, &XMLReaderErrorSink::onError, this);
  return walk();
}

bool XMLSAXParser::walk() {
  XMLSAXParserHandler ignoring;
  XMLSAXParserHandler* handler = handler_ ? handler_ : &ignoring;
  // References to declared entities stay references; no entity is loaded.
  xmlTextReaderSetParserProp(reader_, XML_PARSER_SUBST_ENTITIES, 0);
  try {
    for (;;) {
      int result = xmlTextReaderRead(reader_);
      if (result == 0) return !fatalError_;
      if (result != 1) {
        if (errorMessage_.IsEmpty()) errorMessage_ = String("document is not well formed");
        return false;
      }
      switch (xmlTextReaderNodeType(reader_)) {
        case XML_READER_TYPE_ELEMENT: {
          bool empty = xmlTextReaderIsEmptyElement(reader_) == 1;
          const xmlChar* raw = xmlTextReaderConstName(reader_);
          std::string name(raw ? reinterpret_cast<const char*>(raw) : "");
          XMLSAXAttributes attributes(reader_);
          handler->StartElement(name.c_str(), attributes);
          if (empty) handler->EndElement(name.c_str());
          break;
        }
        case XML_READER_TYPE_END_ELEMENT: {
          const xmlChar* raw = xmlTextReaderConstName(reader_);
          std::string name(raw ? reinterpret_cast<const char*>(raw) : "");
          handler->EndElement(name.c_str());
          break;
        }
        case XML_READER_TYPE_TEXT: {
          const xmlChar* raw = xmlTextReaderConstValue(reader_);
          std::string text(raw ? reinterpret_cast<const char*>(raw) : "");
          handler->Characters(text.c_str());
          break;
        }
        default:
          break;
      }
    }
  } catch (const Exception::XMLReader&) {
    throw;
  } catch (...) {
    // Only the reader's own exception leaves a parse; anything else a
    // handler throws ends the parse as a failure.
    errorMessage_ = String("handler failed");
    return false;
  }
}

const char* XMLSAXParser::GetEntityContent(const char* name) const {
  if (!reader_ || !name) return nullptr;
  xmlNodePtr node = xmlTextReaderCurrentNode(reader_);
  if (!node || !node->doc) return nullptr;
  xmlEntityPtr entity = xmlGetDocEntity(node->doc, reinterpret_cast<const xmlChar*>(name));
  if (!entity || entity->etype == XML_INTERNAL_PREDEFINED_ENTITY) return nullptr;
  return reinterpret_cast<const char*>(entity->content);
}

String XMLSAXParser::GetDocumentName() const { return url_; }

int XMLSAXParser::GetLineNumber() const {
  return reader_ ? xmlTextReaderGetParserLineNumber(reader_) : 0;
}

}  // namespace Util
