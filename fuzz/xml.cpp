// The XML pull reader with a handler that takes every event.

#include <string>

#include "TsBase/Util/XMLReader.h"
#include "TsBase/Util/XMLText.h"

namespace {
class Everything : public Util::XMLSAXParserHandler {
 public:
  void StartElement(const char* name, const Util::XMLSAXAttributes& attributes) override {
    count += std::char_traits<char>::length(name);
    for (const String& n : attributes.GetAttributeNames()) count += attributes.GetAttribute(n.CStr()).Length();
    const int n = attributes.GetAttributeCount();
    for (int i = 0; i < n; ++i) count += attributes.GetAttribute(i).Length();
    (void)attributes.HasAttribute("id");
  }
  void EndElement(const char* name) override { count += std::char_traits<char>::length(name); }
  void Characters(const char* text) override { count += std::char_traits<char>::length(text); }
  size_t count = 0;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  Everything handler;
  Util::XMLSAXParser parser;
  parser.SetHandler(&handler);
  try {
    parser.ParseString(text.c_str(), "fuzz.xml");
  } catch (const Util::Exception::XMLReader&) {
  }
  // The well-formedness check in front of TinyXML.
  std::string padded;
  Util::XMLText::Check(data, size, padded);
  return 0;
}
