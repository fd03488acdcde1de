#include "TsBase/Util/XMLWriter.h"

#include <libxml/xmlwriter.h>

#include <cstdarg>

#include "TsBase/Util/File.h"
#include "TsBase/Util/XMLErrorSilencer.h"


namespace Util {

namespace {

[[noreturn]] void fail() { throw Exception::XMLWriter(String("xml output error")); }

void check(int result) {
  if (result < 0) fail();
}

const xmlChar* xml(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

}  // namespace

XMLTextWriter::XMLTextWriter(const char* fileName, int compression) : writer_(nullptr), started_(false) {
  XMLErrorSilencer quiet;
  if (fileName) writer_ = xmlNewTextWriterFilename(fileName, compression);
}


namespace {

// Output callback over a File: the byte count written, or -1 when the file
// refused the bytes. Nothing may be thrown back through libxml2.
int writeToFile(void* context, const char* buffer, int length) {
  auto* file = static_cast<File*>(context);
  if (!file || length < 0) return -1;
  try {
    file->Write(buffer, static_cast<uint32_t>(length));
    return length;
  } catch (const Exception::FileIO&) {
    return -1;
  } catch (...) {
    return -1;
  }
}

}  // namespace

XMLTextWriter::XMLTextWriter(File& file) : writer_(nullptr), started_(false) {
  xmlOutputBufferPtr out = xmlOutputBufferCreateIO(&writeToFile, nullptr, &file, nullptr);
  if (!out) return;
  writer_ = xmlNewTextWriter(out);
  if (!writer_) xmlOutputBufferClose(out);
}

XMLTextWriter::~XMLTextWriter() {
  XMLErrorSilencer quiet;
  if (writer_) xmlFreeTextWriter(writer_);
}

void XMLTextWriter::StartDocument(const char* version, const char*, const char* standalone) {
  XMLErrorSilencer quiet;
  // A second declaration would be malformed output (and libxml2 would lose
  // the first encoder).
  if (!writer_ || started_) fail();
  started_ = true;
  check(xmlTextWriterStartDocument(writer_, version, "UTF8", standalone));
}

void XMLTextWriter::EndDocument() {
  XMLErrorSilencer quiet;
  if (!writer_) fail();
  check(xmlTextWriterEndDocument(writer_));
  check(xmlTextWriterFlush(writer_));
}

void XMLTextWriter::StartElement(const char* name) {
  XMLErrorSilencer quiet;
  if (!writer_ || !name) fail();
  check(xmlTextWriterStartElement(writer_, xml(name)));
}

void XMLTextWriter::EndElement(const char*) {
  XMLErrorSilencer quiet;
  if (!writer_) fail();
  check(xmlTextWriterEndElement(writer_));
}

void XMLTextWriter::WriteAttribute(const char* name, const char* value) {
  XMLErrorSilencer quiet;
  if (!writer_ || !name || !value) fail();
  check(xmlTextWriterWriteAttribute(writer_, xml(name), xml(value)));
}

void XMLTextWriter::WriteFormatAttribute(const char* name, const char* format, ...) {
  XMLErrorSilencer quiet;
  if (!writer_ || !name || !format) fail();
  va_list args;
  va_start(args, format);
  int result = xmlTextWriterWriteVFormatAttribute(writer_, xml(name), format, args);
  va_end(args);
  check(result);
}

void XMLTextWriter::WriteString(const char* text) {
  XMLErrorSilencer quiet;
  if (!writer_ || !text) fail();
  check(xmlTextWriterWriteString(writer_, xml(text)));
}

void XMLTextWriter::WriteFormatString(const char* format, ...) {
  XMLErrorSilencer quiet;
  if (!writer_ || !format) fail();
  va_list args;
  va_start(args, format);
  int result = xmlTextWriterWriteVFormatString(writer_, format, args);
  va_end(args);
  check(result);
}

void XMLTextWriter::WriteBase64(const void* data, int length) {
  XMLErrorSilencer quiet;
  if (!writer_ || length < 0 || (!data && length > 0)) fail();
  if (length == 0) return;
  check(xmlTextWriterWriteBase64(writer_, static_cast<const char*>(data), 0, length));
}

void XMLTextWriter::SetIndent(const checked_value<String>& indent) {
  XMLErrorSilencer quiet;
  if (!writer_) fail();
  if (!indent.valid()) {
    check(xmlTextWriterSetIndent(writer_, 0));
    return;
  }
  check(xmlTextWriterSetIndent(writer_, 1));
  check(xmlTextWriterSetIndentString(writer_, xml(indent.get().CStr())));
}

XMLMemoryWriter::XMLMemoryWriter() : buffer_(xmlBufferCreate()) {
  if (buffer_) writer_ = xmlNewTextWriterMemory(buffer_, 0);
}

XMLMemoryWriter::~XMLMemoryWriter() {
  XMLErrorSilencer quiet;
  if (writer_) xmlFreeTextWriter(writer_);
  writer_ = nullptr;
  if (buffer_) xmlBufferFree(buffer_);
}

std::pair<const char*, size_t> XMLMemoryWriter::GetContent() {
  if (!buffer_) return {nullptr, 0};
  if (writer_) xmlTextWriterFlush(writer_);
  return {reinterpret_cast<const char*>(xmlBufferContent(buffer_)),
          static_cast<size_t>(xmlBufferLength(buffer_))};
}

}  // namespace Util
