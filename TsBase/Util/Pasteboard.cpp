#include "TsBase/Util/Pasteboard.h"

#include <map>
#include <mutex>

#include "TsBase/Util/Utf8.h"

namespace Util {

namespace {

class ProcessPasteboard : public PasteboardBackend {
 public:
  void Write(const PasteboardContents& contents) override {
    std::lock_guard<std::mutex> lock(mutex_);
    contents_ = contents;
  }
  PasteboardContents Read() const override {
    std::lock_guard<std::mutex> lock(mutex_);
    return contents_;
  }

 private:
  mutable std::mutex mutex_;
  PasteboardContents contents_;
};

std::mutex& BackendMutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}

std::shared_ptr<PasteboardBackend>& BackendSlot() {
  static auto* slot = new std::shared_ptr<PasteboardBackend>(std::make_shared<ProcessPasteboard>());
  return *slot;
}

std::shared_ptr<PasteboardBackend> Backend() {
  std::lock_guard<std::mutex> lock(BackendMutex());
  return BackendSlot();
}

std::string TypeName(unsigned int code) { return std::to_string(code); }

std::map<unsigned int, String>& RegisteredNames() {
  static auto* names = new std::map<unsigned int, String>;
  return *names;
}

}  // namespace

void SetPasteboardBackend(std::shared_ptr<PasteboardBackend> backend) {
  std::lock_guard<std::mutex> lock(BackendMutex());
  BackendSlot() = backend ? std::move(backend) : std::make_shared<ProcessPasteboard>();
}

unsigned int RegisterPasteboardType(const String& name, unsigned int code) {
  std::lock_guard<std::mutex> lock(BackendMutex());
  RegisteredNames()[code] = name;
  return code;
}

String PasteboardTypeName(unsigned int code) {
  std::lock_guard<std::mutex> lock(BackendMutex());
  const auto it = RegisteredNames().find(code);
  return it == RegisteredNames().end() ? String() : it->second;
}

void SetPasteboardData(void*, checked_value<unsigned int> type, const std::vector<uint8_t>& data, const String& text) {
  const bool typed = type.valid() && !data.empty();
  if (!typed && text.IsEmpty()) return;
  PasteboardContents contents;
  if (typed) contents.typed[TypeName(type.get())] = data;
  if (!text.IsEmpty()) {
    contents.hasText = true;
    if (IsValidUtf8(text.CStr(), text.Length())) contents.text.assign(text.CStr(), text.Length());
  }
  Backend()->Write(contents);
}

bool PasteboardHasData(unsigned int code) {
  const PasteboardContents c = Backend()->Read();
  const auto it = c.typed.find(TypeName(code));
  return it != c.typed.end() && !it->second.empty();
}

String GetPasteboardString(void*, unsigned int) {
  const PasteboardContents c = Backend()->Read();
  return c.hasText ? String(c.text) : String();
}

void GetPasteboardData(void*, unsigned int code, std::vector<uint8_t>& out, unsigned int maxBytes) {
  const PasteboardContents c = Backend()->Read();
  const auto it = c.typed.find(TypeName(code));
  if (it == c.typed.end() || it->second.empty() || it->second.size() > maxBytes) return;
  out = it->second;
}

}  // namespace Util
