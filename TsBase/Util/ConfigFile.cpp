#include "TsBase/Util/ConfigFile.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include <json/json.h>

#include "TsBase/Util/Base64.h"
#include "TsBase/Util/SafeFileWrite.h"
#include "TsBase/Util/Utf8.h"

namespace Util {

namespace ConfigFileDetail {

// One stored value with the type it was stored as. An entry of the file that
// is no value of ours (a wrong type, another shape) is kept as it was read
// (Unread): no getter answers it, and it is written back unchanged.
struct Value {
  enum Type { Text, Number, Data, Boolean, Real, Unread };
  Type type = Text;
  std::string text;
  int64_t number = 0;
  double real = 0;
  bool boolean = false;
  std::vector<uint8_t> data;
  Json::Value raw;
};

using Layer = std::map<std::string, Value>;

enum LayerId { AnyHost = 0, ThisHost = 1 };

struct Contents {
  Layer anyHost;
  std::map<std::string, Layer> hosts;
};

struct Domain {
  std::mutex mutex;
  std::string path;
  std::string host;
  Contents contents;
  std::map<std::pair<int, std::string>, std::optional<Value>> pending;
  // False once a damaged file could not be set aside: it is never replaced.
  bool writable = true;
  // Why the last write failed, empty after one that went through.
  std::string writeError;

  Layer& LayerOf(int id) { return id == ThisHost ? contents.hosts[host] : contents.anyHost; }
  const Value* Find(const std::string& key) {
    auto h = contents.hosts.find(host);
    if (h != contents.hosts.end()) {
      auto it = h->second.find(key);
      if (it != h->second.end()) return &it->second;
    }
    auto it = contents.anyHost.find(key);
    return it != contents.anyHost.end() ? &it->second : nullptr;
  }
};

}  // namespace ConfigFileDetail

namespace {

using ConfigFileDetail::Contents;
using ConfigFileDetail::Domain;
using ConfigFileDetail::Layer;
using ConfigFileDetail::Value;

constexpr size_t kMaxData = 1000000;
constexpr std::streamsize kMaxFileSize = 64 * 1024 * 1024;

// Platform text of a String: its UTF-8 bytes, or empty when they are not valid UTF-8.
std::string Text(const String& s) {
  std::string t(s.CStr(), s.Length());
  return IsValidUtf8(t.data(), t.size()) ? t : std::string();
}

std::string NormalizedKey(const String& key) {
  std::string k = Text(key);
  for (size_t p; (p = k.find("//")) != std::string::npos;) k.replace(p, 2, "/");
  return k;
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  struct passwd pw;
  struct passwd* result = nullptr;
  char buffer[4096];
  if (getpwuid_r(getuid(), &pw, buffer, sizeof(buffer), &result) == 0 && result && result->pw_dir)
    return result->pw_dir;
  return "/tmp";
}

std::string ConfigFolder() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') return xdg;
  return HomeFolder() + "/.config";
}

std::string FileName(const std::string& domain) {
  std::string name;
  for (char c : domain) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                       c == '-' || c == '_';
    name += plain ? c : '_';
  }
  if (name.empty() || name[0] == '.') name.insert(0, "_");
  return name + ".json";
}

std::string HostName() {
  char name[HOST_NAME_MAX + 1] = {0};
  if (gethostname(name, sizeof(name) - 1) != 0 || !name[0]) return "localhost";
  return name;
}

// File format

Json::Value ToJson(const Value& v) {
  Json::Value e(Json::objectValue);
  switch (v.type) {
    case Value::Text:
      e["Type"] = "String";
      e["Value"] = v.text;
      break;
    case Value::Number:
      e["Type"] = "Number";
      e["Value"] = Json::Int64(v.number);
      break;
    case Value::Data: {
      e["Type"] = "Data";
      const String b = Base64Encode(static_cast<unsigned>(v.data.size()), v.data.data());
      e["Value"] = std::string(b.CStr(), b.Length());
      break;
    }
    case Value::Boolean:
      e["Type"] = "Boolean";
      e["Value"] = v.boolean;
      break;
    case Value::Real:
      e["Type"] = "Real";
      e["Value"] = v.real;
      break;
    case Value::Unread:
      return v.raw;
  }
  return e;
}

bool FromJson(const Json::Value& e, Value& v) {
  if (!e.isObject() || !e["Type"].isString() || !e.isMember("Value")) return false;
  const std::string type = e["Type"].asString();
  const Json::Value& x = e["Value"];
  if (type == "String" && x.isString()) {
    v.type = Value::Text;
    v.text = x.asString();
  } else if (type == "Number" && x.isInt64()) {
    v.type = Value::Number;
    v.number = x.asInt64();
  } else if (type == "Data" && x.isString()) {
    v.type = Value::Data;
    Base64Decode(String(x.asString()), v.data);
  } else if (type == "Boolean" && x.isBool()) {
    v.type = Value::Boolean;
    v.boolean = x.asBool();
  } else if (type == "Real" && x.isNumeric()) {
    v.type = Value::Real;
    v.real = x.asDouble();
  } else {
    return false;
  }
  return true;
}

// Whether an entry is a typed value of a type this store does not know: it
// is kept as it is. A value that does not fit its known type, and anything
// that is no typed value, is damage.
bool ForeignEntry(const Json::Value& e) {
  if (!e.isObject() || !e["Type"].isString() || !e.isMember("Value")) return false;
  const std::string type = e["Type"].asString();
  return type != "String" && type != "Number" && type != "Data" && type != "Boolean" && type != "Real";
}

// The entries of one layer; a damaged entry is left out and sets damaged.
Layer LayerFromJson(const Json::Value& object, bool& damaged) {
  Layer layer;
  if (!object.isObject()) {
    if (!object.isNull()) damaged = true;
    return layer;
  }
  for (const std::string& key : object.getMemberNames()) {
    Value v;
    if (!FromJson(object[key], v)) {
      if (!ForeignEntry(object[key])) {
        damaged = true;
        continue;
      }
      v = Value();
      v.type = Value::Unread;
      v.raw = object[key];
    }
    layer[key] = std::move(v);
  }
  return layer;
}

Json::Value LayerToJson(const Layer& layer) {
  Json::Value object(Json::objectValue);
  for (const auto& [key, value] : layer) object[key] = ToJson(value);
  return object;
}

// The damaged files set aside in this process and not yet taken.
std::mutex& DamagedMutex() {
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}
std::vector<ConfigFile::DamagedFile>& DamagedFiles() {
  static auto* files = new std::vector<ConfigFile::DamagedFile>;
  return *files;
}

// Keeps a damaged file beside itself (moved, or copied when only some of
// its entries are damaged) and notes it for TakeDamagedFiles; a file that
// could not be kept clears *keep, so that nothing is written over it.
void KeepAndTell(const std::string& path, bool partly, bool* keep) {
  const std::string kept = SafeFileWrite::KeepDamaged(path, partly);
  if (kept.empty() && keep) *keep = false;
  std::lock_guard<std::mutex> lock(DamagedMutex());
  DamagedFiles().push_back(ConfigFile::DamagedFile{String(path), String(kept), partly});
}

// Whatever can be read of the file; a missing file reads as empty. A file
// that is there but cannot be read as settings is set aside under another
// name (told by TakeDamagedFiles) and reads as empty; when it cannot be moved
// *keep is cleared, so that nothing is written over it.
Contents Load(const std::string& path, bool* keep = nullptr, bool* wasDamaged = nullptr, bool* rewrite = nullptr) {
  Contents c;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // Only a missing file reads as a fresh start; one that is there but does
    // not open (no permission, a loop of links, a failing disk) is never
    // written over.
    struct stat st;
    // A folder on the way that is a file holds no settings file either.
    if (keep && (::stat(path.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR))) *keep = false;
    return c;
  }
  std::string text;
  char chunk[65536];
  bool damaged = false;
  while (in.read(chunk, sizeof(chunk)) || in.gcount() > 0) {
    text.append(chunk, static_cast<size_t>(in.gcount()));
    if (static_cast<std::streamsize>(text.size()) > kMaxFileSize) {
      damaged = true;
      break;
    }
  }
  in.close();
  Json::Value root;
  // A settings file holds at least its two layers: an empty one was cut
  // short. (A folder in its place reads as empty too, and is no file.)
  struct stat st {};
  if (text.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) damaged = true;
  if (!damaged && !text.empty()) {
    try {
      Json::CharReaderBuilder builder;
      std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
      std::string errors;
      damaged = !reader->parse(text.data(), text.data() + text.size(), &root, &errors) || !root.isObject();
    } catch (const std::exception&) {
      damaged = true;
    }
  }
  if (damaged) {
    if (wasDamaged) *wasDamaged = true;
    KeepAndTell(path, false, keep);
    return c;
  }
  if (text.empty()) return c;
  bool partly = false;
  c.anyHost = LayerFromJson(root["AnyHost"], partly);
  const Json::Value& hosts = root["Hosts"];
  if (hosts.isObject()) {
    for (const std::string& h : hosts.getMemberNames()) {
      Layer l = LayerFromJson(hosts[h], partly);
      if (!l.empty()) c.hosts[h] = std::move(l);
    }
  } else if (!hosts.isNull()) {
    partly = true;
  }
  if (partly) {
    // The entries that read stay; a copy keeps the file as it was, and the
    // rewrite that follows leaves the damaged entries out.
    if (rewrite) *rewrite = true;
    KeepAndTell(path, true, keep);
  }
  return c;
}

bool MakeFolders(const std::string& folder) {
  for (size_t p = 1; p <= folder.size(); ++p) {
    if (p == folder.size() || folder[p] == '/') {
      const std::string part = folder.substr(0, p);
      if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
  }
  return true;
}

// Replaces the file in one rename after the new contents are on disk, so
// that a crash leaves either the old or the new settings.
bool Save(const std::string& path, const Contents& c, std::string* error) {
  Json::Value root(Json::objectValue);
  root["AnyHost"] = LayerToJson(c.anyHost);
  Json::Value hosts(Json::objectValue);
  for (const auto& [h, layer] : c.hosts)
    if (!layer.empty()) hosts[h] = LayerToJson(layer);
  root["Hosts"] = hosts;
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "  ";
  const std::string text = Json::writeString(builder, root) + "\n";

  const std::string folder = path.substr(0, path.rfind('/'));
  if (!MakeFolders(folder)) {
    if (error) *error = "the folder " + folder + " cannot be made: " + std::strerror(errno);
    return false;
  }
  // A new settings file is private to its user.
  if (SafeFileWrite::WriteThrough(
          path, [&](int fd) { return SafeFileWrite::WriteAll(fd, text.data(), text.size()); }, 0600))
    return true;
  if (error) *error = std::strerror(errno);
  return false;
}

std::shared_ptr<Domain> DomainFor(const std::string& path) {
  static std::mutex* registryMutex = new std::mutex;
  static auto* registry = new std::map<std::string, std::shared_ptr<Domain>>;
  std::lock_guard<std::mutex> lock(*registryMutex);
  std::shared_ptr<Domain>& d = (*registry)[path];
  if (!d) {
    d = std::make_shared<Domain>();
    d->path = path;
    d->host = HostName();
    // What a write killed before its rename left beside the file.
    SafeFileWrite::RemoveAbandoned(path);
    bool rewrite = false;
    d->contents = Load(path, &d->writable, nullptr, &rewrite);
    // Written again at once without the damaged entries, so that they are
    // kept and told once.
    if (rewrite && d->writable) Save(path, d->contents, nullptr);
  }
  return d;
}

void Store(Domain& d, int layer, const std::string& key, std::optional<Value> v) {
  std::lock_guard<std::mutex> lock(d.mutex);
  if (v)
    d.LayerOf(layer)[key] = *v;
  else
    d.LayerOf(layer).erase(key);
  d.pending[{layer, key}] = std::move(v);
}

std::optional<Value> Lookup(Domain& d, const std::string& key) {
  std::lock_guard<std::mutex> lock(d.mutex);
  const Value* v = d.Find(key);
  return v ? std::optional<Value>(*v) : std::nullopt;
}

Value Number(int64_t n) {
  Value v;
  v.type = Value::Number;
  v.number = n;
  return v;
}

checked_value<int> Int32(const std::optional<Value>& v) {
  if (!v || v->type != Value::Number || v->number < INT32_MIN || v->number > INT32_MAX) return checked_value<int>();
  return static_cast<int>(v->number);
}

// All keys of the domain, normalised, in byte-wise order, split into parent and leaf.
std::vector<std::pair<std::string, std::string>> SplitKeys(Domain& d) {
  std::set<std::string> keys;
  {
    std::lock_guard<std::mutex> lock(d.mutex);
    for (const auto& [h, layer] : d.contents.hosts)
      if (h == d.host)
        for (const auto& kv : layer) keys.insert(NormalizedKey(String(kv.first)));
    for (const auto& kv : d.contents.anyHost) keys.insert(NormalizedKey(String(kv.first)));
  }
  std::vector<std::pair<std::string, std::string>> out;
  for (const std::string& k : keys) {
    const size_t slash = k.rfind('/');
    if (slash == std::string::npos)
      out.emplace_back(std::string(), k);
    else
      out.emplace_back(k.substr(0, slash), k.substr(slash + 1));
  }
  return out;
}

std::string ListingPath(const String& path) {
  std::string p = NormalizedKey(path);
  while (!p.empty() && p.back() == '/') p.pop_back();
  return p;
}

}  // namespace

std::vector<ConfigFile::DamagedFile> ConfigFile::TakeDamagedFiles() {
  std::lock_guard<std::mutex> lock(DamagedMutex());
  std::vector<DamagedFile> taken;
  taken.swap(DamagedFiles());
  return taken;
}

String ConfigFile::FileFor(const String& domain) {
  return String(ConfigFolder() + "/" + FileName(Text(domain)));
}

ConfigFile::ConfigFile(const String& domain) : domain_(domain) {
  try {
    store_ = DomainFor(FileFor(domain).StdString());
  } catch (...) {
    store_ = std::make_shared<Domain>();
  }
}

ConfigFile::~ConfigFile() { Synchronize(); }

String ConfigFile::GetDomain() const { return domain_; }

void ConfigFile::GetChildGroups(std::vector<String>& out, const String& path) const {
  out.clear();
  try {
    const std::string p = ListingPath(path);
    const std::string lp = Lower(p);
    std::set<std::string> groups;
    for (const auto& [parent, leaf] : SplitKeys(*store_)) {
      std::string candidate;
      if (p.empty()) {
        candidate = parent;
      } else {
        if (parent.size() <= p.size() || parent[p.size()] != '/' || Lower(parent.substr(0, p.size())) != lp) continue;
        candidate = parent.substr(p.size() + 1);
      }
      const std::string name = candidate.substr(0, candidate.find('/'));
      if (!name.empty()) groups.insert(name);
    }
    for (const std::string& g : groups) out.push_back(String(g));
  } catch (...) {
    out.clear();
  }
}

void ConfigFile::GetChildKeys(std::vector<String>& out, const String& path) const {
  out.clear();
  try {
    const std::string lp = Lower(ListingPath(path));
    for (const auto& [parent, leaf] : SplitKeys(*store_))
      if (Lower(parent) == lp) out.push_back(String(leaf));
  } catch (...) {
    out.clear();
  }
}

String ConfigFile::GetString(const String& key, const String& def) const {
  try {
    const std::optional<Value> v = Lookup(*store_, NormalizedKey(key));
    if (v && v->type == Value::Text) return String(v->text);
  } catch (...) {
  }
  return def;
}

void ConfigFile::SetString(const String& key, const String& value) {
  try {
    Value v;
    v.text = Text(value);
    Store(*store_, ConfigFileDetail::AnyHost, NormalizedKey(key), v);
  } catch (...) {
  }
}

float ConfigFile::GetFloat(const String& key, float def) const {
  try {
    const std::optional<Value> v = Lookup(*store_, NormalizedKey(key));
    if (!v || v->type != Value::Data) return def;
    const std::vector<uint8_t>& d = v->data;
    uint8_t b[4];
    if (d.size() == 4) {
      for (int i = 0; i < 4; ++i) b[i] = d[3 - i];
    } else if (d.size() == 8 && d[0] == 0 && d[1] == 0 && d[2] == 0 && d[3] == 0) {
      std::memcpy(b, d.data() + 4, 4);
    } else {
      return def;
    }
    float f;
    std::memcpy(&f, b, 4);
    return f;
  } catch (...) {
    return def;
  }
}

void ConfigFile::SetFloat(const String& key, float value) {
  try {
    Value v;
    v.type = Value::Data;
    v.data.assign(8, 0);
    std::memcpy(v.data.data() + 4, &value, 4);
    Store(*store_, ConfigFileDetail::AnyHost, NormalizedKey(key), v);
  } catch (...) {
  }
}

bool ConfigFile::GetBool(const String& key, bool def) const {
  try {
    const checked_value<int> n = Int32(Lookup(*store_, NormalizedKey(key)));
    return n.valid() ? n.get() != 0 : def;
  } catch (...) {
    return def;
  }
}

bool ConfigFile::SetBool(const String& key, bool value) { return SetInt(key, value ? 1 : 0); }

int ConfigFile::GetInt(const String& key, int def) const {
  try {
    return Int32(Lookup(*store_, NormalizedKey(key))).value_or(def);
  } catch (...) {
    return def;
  }
}

bool ConfigFile::SetInt(const String& key, int value) {
  try {
    Store(*store_, ConfigFileDetail::AnyHost, NormalizedKey(key), Number(value));
    return true;
  } catch (...) {
    return false;
  }
}

void ConfigFile::SetIntForHost(const String& key, int value) {
  try {
    Store(*store_, ConfigFileDetail::ThisHost, NormalizedKey(key), Number(value));
  } catch (...) {
  }
}

void ConfigFile::SetStringForHost(const String& key, const String& value) {
  try {
    Value v;
    v.text = Text(value);
    Store(*store_, ConfigFileDetail::ThisHost, NormalizedKey(key), v);
  } catch (...) {
  }
}

void ConfigFile::RemoveKeyForHost(const String& key) {
  try {
    Store(*store_, ConfigFileDetail::ThisHost, NormalizedKey(key), std::nullopt);
  } catch (...) {
  }
}

unsigned int ConfigFile::GetWideUInt(const String& key, unsigned int def) const {
  try {
    const std::optional<Value> v = Lookup(*store_, NormalizedKey(key));
    if (v && v->type == Value::Number) return static_cast<unsigned int>(static_cast<uint64_t>(v->number));
  } catch (...) {
  }
  return def;
}

void ConfigFile::SetWideUInt(const String& key, uint64_t value) {
  try {
    Store(*store_, ConfigFileDetail::AnyHost, NormalizedKey(key), Number(static_cast<int64_t>(value)));
  } catch (...) {
  }
}

unsigned int ConfigFile::GetUInt(const String& key, unsigned int def) const {
  try {
    const checked_value<int> n = Int32(Lookup(*store_, NormalizedKey(key)));
    return n.valid() ? static_cast<unsigned int>(n.get()) : def;
  } catch (...) {
    return def;
  }
}

bool ConfigFile::SetUInt(const String& key, unsigned int value) { return SetInt(key, static_cast<int>(value)); }

bool ConfigFile::GetData(const String& key, std::vector<uint8_t>& out) const {
  try {
    const std::optional<Value> v = Lookup(*store_, NormalizedKey(key));
    if (v && v->type == Value::Data && !v->data.empty() && v->data.size() <= kMaxData) {
      out = v->data;
      return true;
    }
  } catch (...) {
  }
  out.clear();
  return false;
}

bool ConfigFile::SetData(const String& key, const void* bytes, unsigned int length) {
  if (length > 0 && !bytes) return false;
  try {
    Value v;
    v.type = Value::Data;
    const auto* p = static_cast<const uint8_t*>(bytes);
    if (length > 0) v.data.assign(p, p + length);
    Store(*store_, ConfigFileDetail::AnyHost, NormalizedKey(key), v);
    return true;
  } catch (...) {
    return false;
  }
}

bool ConfigFile::SetData(const String& key, const std::vector<uint8_t>& bytes) {
  return SetData(key, bytes.empty() ? nullptr : bytes.data(), static_cast<unsigned int>(bytes.size()));
}

void ConfigFile::RemoveKey(const String& key) {
  try {
    Store(*store_, ConfigFileDetail::AnyHost, NormalizedKey(key), std::nullopt);
  } catch (...) {
  }
}

void ConfigFile::NoOp() {}

void ConfigFile::CopyKeyFrom(const String& key, const ConfigFile& source) {
  try {
    const std::string k = Text(key);
    std::optional<Value> v = Lookup(*source.store_, k);
    if (v) Store(*store_, ConfigFileDetail::AnyHost, k, std::move(v));
  } catch (...) {
  }
}

bool ConfigFile::HasPendingChanges() const {
  try {
    std::lock_guard<std::mutex> lock(store_->mutex);
    return !store_->pending.empty();
  } catch (...) {
    return false;
  }
}

String ConfigFile::GetWriteError() const {
  try {
    std::lock_guard<std::mutex> lock(store_->mutex);
    return String(store_->writeError);
  } catch (...) {
    return String();
  }
}

void ConfigFile::Synchronize() {
  try {
    Domain& d = *store_;
    if (d.path.empty()) return;
    std::lock_guard<std::mutex> lock(d.mutex);
    // A file that is never written over is not read again either: its
    // damage was told once.
    if (!d.writable) return;
    // Take in what was saved meanwhile, then lay this process's changes over it.
    bool damaged = false;
    bool rewrite = false;
    Contents merged = Load(d.path, &d.writable, &damaged, &rewrite);
    if (!d.writable) return;
    // A file damaged since it was read: what this process holds goes back.
    if (damaged) merged = d.contents;
    for (const auto& [where, value] : d.pending) {
      Layer& layer = where.first == ConfigFileDetail::ThisHost ? merged.hosts[d.host] : merged.anyHost;
      if (value)
        layer[where.second] = *value;
      else
        layer.erase(where.second);
    }
    if (!d.pending.empty() || rewrite) {
      std::string error;
      if (Save(d.path, merged, &error)) {
        d.pending.clear();
        d.writeError.clear();
      } else {
        d.writeError = error.empty() ? std::string("it cannot be written") : error;
      }
    }
    d.contents = std::move(merged);
  } catch (...) {
  }
}

}  // namespace Util
