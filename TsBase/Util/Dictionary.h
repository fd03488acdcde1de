#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/variant.hpp>

#include "TsBase/Util/ArrayRef.h"
#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Exception.h"
#include "TsBase/Util/String.h"

namespace Json {
class Value;
}

namespace Util {

namespace Exception {

// Raised when a typed JSON text cannot be read: malformed JSON, or a value
// that does not convert to its declared type.
class DictionaryJSON : public ::Exception::Base {
 public:
  DictionaryJSON(const String& message, const String& file, int line) : ::Exception::Base(message, file, line) {}
  String getDescription() const override;
};

}  // namespace Exception

// Writes a tree of typed, named values. Keys name entries within the
// innermost open dictionary.
class DictionaryWriter {
 public:
  virtual ~DictionaryWriter() = default;
  virtual void WriteBool(const String& key, bool value) = 0;
  virtual void WriteFloat(const String& key, float value) = 0;
  virtual void WriteUInt(const String& key, unsigned int value) = 0;
  virtual void WriteInt(const String& key, int value) = 0;
  virtual void WriteString(const String& key, const String& value) = 0;
  // An empty range (null pointer, length 0) writes no bytes.
  virtual void WriteData(const String& key, array_ref<const uint8_t> bytes) = 0;
  virtual void BeginDictionary(const String& key) = 0;
  // Closes the innermost open dictionary, whatever the key.
  virtual void EndDictionary(const String& key) = 0;
  virtual std::string GetText() = 0;

  void WriteData(const String& key, const std::vector<uint8_t>& bytes) {
    WriteData(key, array_ref<const uint8_t>(bytes.empty() ? nullptr : bytes.data(), bytes.size()));
  }
};

// Receives a replayed dictionary.
class DictionaryActions {
 public:
  virtual void OnFloat(const String& key, float value) = 0;
  virtual void OnBool(const String& key, bool value) = 0;
  virtual void OnUInt(const String& key, unsigned int value) = 0;
  virtual void OnInt(const String& key, int value) = 0;
  virtual void OnString(const String& key, const String& value) = 0;
  virtual void OnData(const String& key, const std::vector<uint8_t>& bytes) = 0;
  // The handler for the nested dictionary, or null to receive its entries here.
  virtual std::shared_ptr<DictionaryActions> BeginDictionary(const String& key) = 0;
  // Called on the handler that received the nested dictionary's entries.
  virtual void EndDictionary(const String& key) = 0;
  // Called on the outer handler after the child's EndDictionary.
  virtual void OnChildDictionary(std::shared_ptr<DictionaryActions> child) = 0;
  virtual ~DictionaryActions() = default;
};

// Replays a stored dictionary into handlers.
class DictionaryReader {
 public:
  virtual void Read(const std::shared_ptr<DictionaryActions>& actions, const std::vector<uint8_t>& text) = 0;
  virtual void Replay(std::shared_ptr<DictionaryActions> actions) = 0;
  virtual ~DictionaryReader() = default;
  virtual void Push(std::shared_ptr<DictionaryActions> actions) = 0;
  virtual void Pop() = 0;
  virtual DictionaryActions* Current() = 0;
  // The handler below the innermost one, or null when fewer than two are open.
  virtual DictionaryActions* Parent() = 0;
};

// Typed JSON text: every entry is {"Type": <type name>, "Value": <value>} with
// the type names "Bool", "Float", "UInt", "Int", "String", "Base64" and
// "Dictionary". Numbers are written with '.' whatever the locale.
class JSONDictionaryWriter : public DictionaryWriter {
 public:
  JSONDictionaryWriter();
  ~JSONDictionaryWriter() override;
  JSONDictionaryWriter(const JSONDictionaryWriter&) = delete;
  JSONDictionaryWriter& operator=(const JSONDictionaryWriter&) = delete;

  void WriteBool(const String& key, bool value) override;
  void WriteFloat(const String& key, float value) override;
  void WriteUInt(const String& key, unsigned int value) override;
  void WriteInt(const String& key, int value) override;
  void WriteString(const String& key, const String& value) override;
  void WriteData(const String& key, array_ref<const uint8_t> bytes) override;
  using DictionaryWriter::WriteData;
  void BeginDictionary(const String& key) override;
  void EndDictionary(const String& key) override;
  std::string GetText() override;

  Json::Value GetValue() const;

 private:
  struct Open {
    String key;
    Json::Value* target;
  };
  Json::Value& Target();

  std::unique_ptr<Json::Value> root_;
  std::vector<Open> stack_;
};

// Reads typed JSON text. The whole document is checked before anything is
// delivered: malformed JSON, or a value that does not convert to its declared
// type, raises Exception::DictionaryJSON and leaves the handlers untouched.
// Entries not of the entry form and unknown type names are skipped. Entries
// are delivered in byte-wise order of their keys.
class DictionaryReaderJSON : public DictionaryReader {
 public:
  DictionaryReaderJSON();
  explicit DictionaryReaderJSON(const Json::Value& document);
  ~DictionaryReaderJSON() override;
  DictionaryReaderJSON(const DictionaryReaderJSON&) = delete;
  DictionaryReaderJSON& operator=(const DictionaryReaderJSON&) = delete;

  // Trailing zero bytes after the text are ignored.
  void Read(const std::shared_ptr<DictionaryActions>& actions, const std::vector<uint8_t>& text) override;
  void Replay(std::shared_ptr<DictionaryActions> actions) override;
  void Push(std::shared_ptr<DictionaryActions> actions) override;
  void Pop() override;
  DictionaryActions* Current() override;
  DictionaryActions* Parent() override;

 private:
  void ReplayObject(const Json::Value& object);

  std::vector<std::shared_ptr<DictionaryActions>> handlers_;
  std::unique_ptr<Json::Value> root_;
};

// In-memory typed dictionary. Alternatives by index: 0 unsigned int, 1 int,
// 2 float, 3 bool, 4 String, 5 bytes, 6 nested dictionary.
class Dictionary;
using DictionaryValue = boost::variant<unsigned int, int, float, bool, String, std::vector<uint8_t>,
                                       boost::recursive_wrapper<Dictionary>>;
class Dictionary : public std::map<String, DictionaryValue> {
 public:
  using std::map<String, DictionaryValue>::map;
};

std::string DictionaryToJSON(const Dictionary& dictionary);
// Invalid when the text is malformed, an entry is not of the entry form, a
// type name is unknown or a value does not convert (nested dictionaries
// included). An empty range gives a valid empty dictionary.
checked_value<Dictionary> DictionaryFromJSON(array_ref<const uint8_t> bytes);
inline checked_value<Dictionary> DictionaryFromJSON(const std::vector<uint8_t>& bytes) {
  return DictionaryFromJSON(array_ref<const uint8_t>(bytes.empty() ? nullptr : bytes.data(), bytes.size()));
}

}  // namespace Util
