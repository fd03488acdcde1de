#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"

namespace Util {

namespace ConfigFileDetail {
struct Domain;
}

// The preferences store of one domain ("com.tessaly.%1" and the like).
// Each domain is one file "<domain>.json" in $XDG_CONFIG_HOME (default
// ~/.config) with a layer for any host and a layer per host name; reads
// search the current host's layer first. Key paths are '/'-separated and
// every "//" reads as "/". Stores of the same domain in one process share
// their values; changes reach disk at Synchronize (and when a store ends),
// through a temporary file that replaces the old one in a single rename.
// A file that cannot be read is set aside, never replaced (TakeDamagedFiles).
// Nothing throws: getters return the caller's default.
class ConfigFile : private noncopyable {
 public:
  explicit ConfigFile(const String& domain);
  virtual ~ConfigFile();

  virtual String GetDomain() const;
  virtual void GetChildGroups(std::vector<String>& out, const String& path) const;
  virtual void GetChildKeys(std::vector<String>& out, const String& path) const;
  virtual String GetString(const String& key, const String& def) const;
  virtual void SetString(const String& key, const String& value);
  virtual float GetFloat(const String& key, float def) const;
  virtual void SetFloat(const String& key, float value);
  virtual bool GetBool(const String& key, bool def) const;
  virtual bool SetBool(const String& key, bool value);
  virtual int GetInt(const String& key, int def) const;
  virtual bool SetInt(const String& key, int value);
  virtual void SetIntForHost(const String& key, int value);
  virtual void SetStringForHost(const String& key, const String& value);
  virtual void RemoveKeyForHost(const String& key);
  virtual unsigned int GetWideUInt(const String& key, unsigned int def) const;
  virtual void SetWideUInt(const String& key, uint64_t value);
  virtual unsigned int GetUInt(const String& key, unsigned int def) const;
  virtual bool SetUInt(const String& key, unsigned int value);
  // True with the bytes when 1 to 1,000,000 bytes are stored; else false, `out` emptied.
  virtual bool GetData(const String& key, std::vector<uint8_t>& out) const;
  virtual bool SetData(const String& key, const void* bytes, unsigned int length);
  virtual bool SetData(const String& key, const std::vector<uint8_t>& bytes);
  virtual void RemoveKey(const String& key);
  virtual void NoOp();
  virtual void CopyKeyFrom(const String& key, const ConfigFile& source);
  // Writes pending changes to disk and takes in what other processes saved.
  virtual void Synchronize();
  // Whether changes wait for a Synchronize (also after one that failed).
  bool HasPendingChanges() const;
  // Why the changes could not be written at the last Synchronize, empty when
  // they were or none waited (a damaged file that is never written over is
  // told by TakeDamagedFiles instead).
  String GetWriteError() const;

  // The file that holds a domain: $XDG_CONFIG_HOME (or ~/.config) / <domain>.json.
  static String FileFor(const String& domain);

  // A settings file that could not be read: it was renamed beside itself
  // (keptAs, "<domain>.damaged-<date>-<time>.json") and its domain started
  // from the defaults. keptAs is empty when it could not be renamed; the
  // file is then left as it is and never written over. With partly set the
  // file read but some entries did not (not typed values, or values that do
  // not fit their type): keptAs is a copy, the other entries are read, and
  // the file is written again without the damaged ones.
  struct DamagedFile {
    String file;
    String keptAs;
    bool partly = false;
  };
  // The damaged files found since the last call, in the order found.
  static std::vector<DamagedFile> TakeDamagedFiles();

 private:
  String domain_;
  std::shared_ptr<ConfigFileDetail::Domain> store_;
};

// A value bound to one key of a store: read when made, written back at
// Save and when it ends. A null store is never touched.
template <typename T, T (ConfigFile::*Getter)(const String&, T) const, typename SetResult,
          SetResult (ConfigFile::*Setter)(const String&, T)>
class ConfigFileSetting {
 public:
  ConfigFileSetting() : file_(nullptr), value_() {}
  ConfigFileSetting(ConfigFile* file, const String& key, const T& def)
      : file_(file), key_(key), value_(file ? (file->*Getter)(key, def) : def) {}
  ~ConfigFileSetting() { Save(); }

  T Get() const { return value_; }
  void Set(const T& v) { value_ = v; }
  void Save() {
    if (file_) (file_->*Setter)(key_, value_);
  }
  void Load() {
    if (file_) value_ = (file_->*Getter)(key_, value_);
  }

 private:
  ConfigFile* file_;
  String key_;
  T value_;
};

// The String setting's store operations take the text by reference.
class ConfigFileString {
 public:
  ConfigFileString() : file_(nullptr) {}
  ConfigFileString(ConfigFile* file, const String& key, const String& def)
      : file_(file), key_(key), value_(file ? file->GetString(key, def) : def) {}
  ~ConfigFileString() { Save(); }

  String Get() const { return value_; }
  void Set(const String& v) { value_ = v; }
  void Save() {
    if (file_) file_->SetString(key_, value_);
  }
  void Load() {
    if (file_) value_ = file_->GetString(key_, value_);
  }

 private:
  ConfigFile* file_;
  String key_;
  String value_;
};

using ConfigFileFloat = ConfigFileSetting<float, &ConfigFile::GetFloat, void, &ConfigFile::SetFloat>;
using ConfigFileBool = ConfigFileSetting<bool, &ConfigFile::GetBool, bool, &ConfigFile::SetBool>;
using ConfigFileInt = ConfigFileSetting<int, &ConfigFile::GetInt, bool, &ConfigFile::SetInt>;
using ConfigFileUInt = ConfigFileSetting<unsigned int, &ConfigFile::GetUInt, bool, &ConfigFile::SetUInt>;

}  // namespace Util
