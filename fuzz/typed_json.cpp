// Typed JSON, the text of plug-in state and settings.

#include <json/json.h>

#include "TsBase/Util/Dictionary.h"

namespace {

// Takes every entry and every nested dictionary.
class Everything : public Util::DictionaryActions {
 public:
  void OnFloat(const String&, float) override { ++count; }
  void OnBool(const String&, bool) override { ++count; }
  void OnUInt(const String&, unsigned int) override { ++count; }
  void OnInt(const String&, int) override { ++count; }
  void OnString(const String& key, const String& value) override { count += key.Length() + value.Length(); }
  void OnData(const String&, const std::vector<uint8_t>& bytes) override { count += bytes.size(); }
  // Alternately a nested handler and this one.
  std::shared_ptr<DictionaryActions> BeginDictionary(const String&) override {
    return (++count & 1) ? std::make_shared<Everything>() : nullptr;
  }
  void EndDictionary(const String&) override { ++count; }
  void OnChildDictionary(std::shared_ptr<DictionaryActions>) override { ++count; }
  size_t count = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> text(data, data + size);
  auto actions = std::make_shared<Everything>();
  Util::DictionaryReaderJSON reader;
  try {
    reader.Read(actions, text);
    reader.Replay(actions);
  } catch (const Util::Exception::DictionaryJSON&) {
  }
  return 0;
}
