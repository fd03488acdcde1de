/*
 * Answers questions about the process and its host, makes and converts 16-byte identifiers, and
 * hands addresses to the desktop's opener. Folder lookups work on plain strings taken from the
 * environment, the account database or /proc, where an empty string stands for "not known"; the
 * public functions then pick a fallback and wrap the text in a path type. The opener functions
 * build their text first and pass it to one launcher that forks twice and reports whether the
 * program started. Apart from one atomic tag, nothing that changes is kept between calls.
 */
#include "TsBase/Util/SystemInfo.h"

#include <climits>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <pwd.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>

#include "TsBase/Util/File.h"
#include "TsBase/Util/MemoryMapping.h"

namespace Util {

namespace {

// One value for the whole process, not one per thread: each thread reads what was stored last by
// whichever thread.
std::atomic<int64_t> threadTag{0};

// An unset variable and one set to nothing look the same to callers. The text is copied, so later
// changes to the environment do not reach it.
std::string EnvText(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// $HOME wins over the account database. The record from getpwuid lies in storage that later calls
// may overwrite, so its folder is copied out by the return.
std::string HomeText() {
  std::string home = EnvText("HOME");
  if (!home.empty()) return home;
  struct passwd* pw = ::getpwuid(::getuid());
  if (pw && pw->pw_dir && pw->pw_dir[0]) return pw->pw_dir;
  return std::string();
}

// A relative $XDG_DATA_HOME is ignored: "data" with the home "/home/u" gives
// "/home/u/.local/share". Empty only when no home is known either.
std::string DataHomeText() {
  std::string xdg = EnvText("XDG_DATA_HOME");
  if (!xdg.empty() && xdg[0] == '/') return xdg;
  std::string home = HomeText();
  return home.empty() ? std::string() : home + "/.local/share";
}

// Reads a small text file; empty when missing or unreadable.
std::string ReadSmallFile(const std::string& path, size_t limit) {
  std::string out;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return out;
  char buffer[4096];
  while (out.size() < limit) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A read interrupted by a signal is repeated; another error ends the loop and keeps what was
    // read so far.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  // The loop tests the limit only before a read, so one read of up to 4096 bytes can overshoot it:
  // with a limit of 256, this cuts the text back.
  if (out.size() > limit) out.resize(limit);
  return out;
}

// A folder of the user-dirs.dirs file, such as XDG_DOCUMENTS_DIR="$HOME/Documents".
std::string UserDir(const char* key, const std::string& home) {
  std::string config = EnvText("XDG_CONFIG_HOME");
  if (config.empty() || config[0] != '/') config = home + "/.config";
  std::string text = ReadSmallFile(config + "/user-dirs.dirs", 65536);
  // The opening quote is part of the prefix, so a line counts only when the key starts it and a
  // quoted value follows directly. Comment lines and indented lines are passed over.
  const std::string prefix = std::string(key) + "=\"";
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    // For a last line without a line feed this steps past the end of the text, which ends the
    // loop.
    at = end + 1;
    if (line.compare(0, prefix.size(), prefix) != 0) continue;
    size_t close = line.find('"', prefix.size());
    if (close == std::string::npos) continue;
    std::string value = line.substr(prefix.size(), close - prefix.size());
    // "$HOME" must be the whole value or be followed by '/': with the home "/home/u",
    // "$HOME/Music" becomes "/home/u" + "/Music", while "$HOMES/a" matches neither test and the
    // search goes on with the next line.
    if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/')) return home + value.substr(5);
    if (!value.empty() && value[0] == '/') return value;
  }
  return std::string();
}

// Without a home the result is the empty folder, even if the configuration names an absolute one,
// because the home is needed to find that file and to build the fallback.
FolderPath UserFolder(const char* key, const char* fallbackName) {
  std::string home = HomeText();
  if (home.empty()) return FolderPath();
  std::string dir = UserDir(key, home);
  if (dir.empty()) dir = home + "/" + fallbackName;
  return FolderPath(String(dir), false);
}

// Does nothing; only its address matters, as a point known to lie inside the module that holds
// this code.
void ModuleAnchor() {}

// The file mapped at `address` as the kernel names it (absolute, links
// resolved, whatever folder the process is in); empty when the name is not
// to be trusted as it stands (a line feed written as "\012").
std::string MappedFileAt(const void* address) {
  const std::optional<MemoryMapping> mapping = MappingAt(reinterpret_cast<uintptr_t>(address));
  if (!mapping) return std::string();
  std::string path = mapping->name;
  const std::string deleted = " (deleted)";
  // The kernel adds this ending when the mapped file has been unlinked, as happens when a running
  // program is replaced. Without the cut the folder search would start from a file name that never
  // existed.
  if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
    path.resize(path.size() - deleted.size());
  if (path.empty() || path[0] != '/' || path.find("\\012") != std::string::npos) return std::string();
  return path;
}

// "Contents" is appended without a separator, so the folder's path text has to end in '/' itself.
// A plain file named "Contents" does not count.
bool IsPackage(const FolderPath& folder) {
  struct stat st;
  std::string contents = folder.GetPathString().StdString() + "Contents";
  return ::stat(contents.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Starts the desktop's opener with one argument, detached, without a shell.
bool Launch(const std::string& argument) {
  // A leading '-' would be read as an option of the opener.
  if (argument.empty() || argument[0] == '-') return false;
  const char* program = "xdg-open";
  // Built before the fork, so the child only has to call exec. The casts satisfy the signature of
  // execvp, which does not change the strings.
  char* const argv[] = {const_cast<char*>(program), const_cast<char*>(argument.c_str()), nullptr};
  int report[2];
  // The pipe tells the parent how exec went. Close-on-exec shuts the write end when exec succeeds,
  // so the parent reads end of file; when exec fails, the opener writes its errno instead.
  if (::pipe2(report, O_CLOEXEC) != 0) return false;
  pid_t child = ::fork();
  if (child < 0) {
    ::close(report[0]);
    ::close(report[1]);
    return false;
  }
  if (child == 0) {
    // The intermediate child exits at once so that the opener is not left
    // as a zombie of ours.
    ::close(report[0]);
    pid_t opener = ::fork();
    if (opener == 0) {
      ::setsid();
      ::execvp(program, argv);
      // Saved at once, before another call can change errno.
      int error = errno;
      ssize_t ignored = ::write(report[1], &error, sizeof error);
      (void)ignored;
      ::_exit(127);
    }
    ::_exit(opener < 0 ? 1 : 0);
  }
  ::close(report[1]);
  // Collects the intermediate child, which ends right after its own fork, so this wait does not
  // last as long as the opener runs.
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int error = 0;
  ssize_t n;
  // Blocks until the opener has either run exec or written its error. The parent must have closed
  // its own write end before this, or end of file would never come.
  do {
    n = ::read(report[0], &error, sizeof error);
  } while (n < 0 && errno == EINTR);
  ::close(report[0]);
  // Both tests are needed: a failed second fork also gives end of file (n == 0) but exit status 1,
  // while a missing program gives status 0 and n == sizeof error. True means the opener started,
  // not that it could open the argument.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && n == 0;
}

// Gives 0 to 15, or -1 for a character that is no hexadecimal digit.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

// ---------------------------------------------------------------------------
// UUIDs

UUID::UUID() { std::memset(bytes_, 0, sizeof bytes_); }

// Copies exactly 16 bytes; a null pointer gives the nil UUID.
UUID::UUID(const uint8_t* bytes16) {
  if (bytes16)
    std::memcpy(bytes_, bytes16, sizeof bytes_);
  else
    std::memset(bytes_, 0, sizeof bytes_);
}

UUID UUID::Create() {
  uint8_t bytes[16];
  size_t got = 0;
  // getrandom may deliver fewer bytes than asked for, so the loop goes on from what it has. After
  // a real error the bytes already received stay and random_device fills only the rest.
  while (got < sizeof bytes) {
    ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    got += static_cast<size_t>(n);
  }
  if (got < sizeof bytes) {
    std::random_device device;
    for (size_t i = got; i < sizeof bytes; ++i) bytes[i] = static_cast<uint8_t>(device());
  }
  // The high four bits of byte 6 hold the version, 4, and the top two bits of byte 8 the variant,
  // binary 10: 0xAB becomes 0x4B and 0xFF becomes 0xBF. The other 122 bits stay random.
  bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
  return UUID(bytes);
}

void UUID::GetBytes(uint8_t* bytes16) const {
  if (bytes16) std::memcpy(bytes16, bytes_, sizeof bytes_);
}

bool UUID::IsNil() const {
  for (uint8_t b : bytes_)
    if (b) return false;
  return true;
}

bool UUID::operator==(const UUID& o) const { return std::memcmp(bytes_, o.bytes_, sizeof bytes_) == 0; }
// Compares unsigned bytes from the first one on, so identifiers sort in the same order as their
// texts from UUIDToString.
bool UUID::operator<(const UUID& o) const { return std::memcmp(bytes_, o.bytes_, sizeof bytes_) < 0; }

String UUIDToString(const UUID& uuid) {
  static const char* hex = "0123456789ABCDEF";
  uint8_t b[16];
  uuid.GetBytes(b);
  std::string out;
  for (int i = 0; i < 16; ++i) {
    out += hex[b[i] >> 4];
    out += hex[b[i] & 15];
    // Separators follow bytes 3, 5, 7 and 9, which makes 32 digits and 4 dashes, the 36 characters
    // that UUIDFromString asks for.
    if (i == 3 || i == 5 || i == 7 || i == 9) out += '-';
  }
  return String(out);
}

// A malformed text and the text of the nil UUID give the same result, so callers cannot tell them
// apart by IsNil.
UUID UUIDFromString(const String& text) {
  if (text.Length() != 36) return UUID();
  const char* s = text.CStr();
  uint8_t bytes[16];
  int digit = 0;
  for (unsigned i = 0; i < 36; ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) continue;
    int v = HexValue(s[i]);
    if (v < 0) return UUID();
    // digit counts hexadecimal digits only, not separators, so its parity tells the half of the
    // byte: "4F" first stores 0x40, then adds 15 to give 0x4F. The first digit of a pair also
    // initialises the byte.
    if (digit % 2 == 0)
      bytes[digit / 2] = static_cast<uint8_t>(v << 4);
    else
      bytes[digit / 2] = static_cast<uint8_t>(bytes[digit / 2] | v);
    ++digit;
  }
  return UUID(bytes);
}

// ---------------------------------------------------------------------------
// Folders

FolderPath Path::GetTempFolder() {
  std::string tmp = EnvText("TMPDIR");
  // A relative $TMPDIR is treated like an unset one.
  if (tmp.empty() || tmp[0] != '/') tmp = "/tmp";
  return FolderPath(String(tmp), false);
}

FolderPath Path::GetModuleFolder(const String&, int, bool packageFolder) {
  // Not the name the object was opened by: that of the main program is the
  // one it was started by, and a relative one names another file once the
  // process has changed folder.
  std::string image = MappedFileAt(reinterpret_cast<const void*>(&ModuleAnchor));
  if (image.empty()) {
    Dl_info info;
    struct link_map* object = nullptr;
    // Second choice, when the mapping gives no usable name: the name the loader holds for the
    // object that contains the anchor.
    if (::dladdr1(reinterpret_cast<void*>(&ModuleAnchor), &info, reinterpret_cast<void**>(&object),
                  RTLD_DL_LINKMAP) != 0 &&
        object && object->l_name)
      image = object->l_name;
    if (image.empty()) {
      // The main program's object has no name of its own.
      char buffer[4096];
      // readlink does not terminate the text, so the returned length sets the end of the string.
      ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
      if (n > 0) image.assign(buffer, static_cast<size_t>(n));
    } else if (image[0] != '/') {
      // A relative name is resolved against the current folder; if that fails it stays as it is.
      char resolved[PATH_MAX];
      if (::realpath(image.c_str(), resolved)) image = resolved;
    }
  }
  if (image.empty()) return FolderPath(String("~"), false);
  FilePath p(String(image), false);
  FolderPath q = p.GetFolder();
  // Climbs from the module's own folder until a package is found: for
  // "/opt/Tool/Contents/Linux/tool.so" it stops at "/opt/Tool". That folder is returned with
  // packageFolder set, and "/opt" without it. The root itself is never tested; reaching it means
  // no package, and the module's own folder is returned.
  while (!q.IsRoot()) {
    if (IsPackage(q)) break;
    q = q.GetParentFolder();
  }
  if (q.IsRoot()) return FolderPath(p.GetFolder().GetPathString(), false);
  return packageFolder ? FolderPath(q.GetPathString(), false) : FolderPath(q.GetParentFolder().GetPathString(), false);
}

FolderPath GetUserApplicationSupportFolder() {
  std::string data = DataHomeText();
  return FolderPath(String(data.empty() ? std::string("/usr/local/share") : data), false);
}

FolderPath GetLocalApplicationSupportFolder() {
  std::string dirs = EnvText("XDG_DATA_DIRS");
  // Without a ':' find gives npos and substr takes the whole text. "/a/share:/b/share" gives
  // "/a/share"; an empty or relative first entry leads to the fallback, not to the second entry.
  std::string first = dirs.substr(0, dirs.find(':'));
  if (first.empty() || first[0] != '/') first = "/usr/local/share";
  return FolderPath(String(first), false);
}

FolderPath GetDocumentsFolder() { return UserFolder("XDG_DOCUMENTS_DIR", "Documents"); }
FolderPath GetDesktopFolder() { return UserFolder("XDG_DESKTOP_DIR", "Desktop"); }

FolderPath GetHomeFolder() {
  std::string home = HomeText();
  return home.empty() ? FolderPath() : FolderPath(String(home), false);
}

FolderPath GetRootFolder() { return FolderPath(String("/"), false); }

std::vector<FolderPath> GetFontFolders() {
  std::vector<FolderPath> folders;
  folders.push_back(FolderPath(String("/usr/local/share/fonts"), false));
  folders.push_back(FolderPath(String("/usr/share/fonts"), false));
  std::string data = DataHomeText();
  // Without a known home the entry keeps a literal '~', so the list has three entries in either
  // case.
  folders.push_back(data.empty() ? FolderPath(String("~/.local/share/fonts"), false)
                                 : FolderPath(String(data + "/fonts"), false));
  return folders;
}

// ---------------------------------------------------------------------------
// Unique names

FilePath MakeUniqueFilePath(const FilePath& wanted, bool, unsigned maxTries, bool randomSuffix) {
  const FolderPath folder = wanted.GetFolder();
  const String base = wanted.GetFileNameWithoutExtension();
  const String extension = wanted.GetExtension();
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> next(0, 32767);
  // Numbering starts at 2, as the plain name counts as the first: with maxTries 3 the names tried
  // are "take.wav", "take 2.wav" and "take 3.wav". With randomSuffix even the first try carries a
  // suffix. Nothing is created here; that is left to the caller.
  for (unsigned i = 0;; ++i) {
    String suffix;
    if (randomSuffix)
      suffix = String("%1").Arg(next(random) % 65535, 16).ToUpper();
    else if (i > 0)
      suffix = String(" %1").Arg(i + 1);
    // Joined directly: a '%' in the name must not be read as a placeholder.
    FilePath candidate = folder.GetFilePath(base + suffix + String(".") + extension);
    // An existing file is never removed to make room.
    if (!File(candidate).Exists()) return candidate;
    // Tested after the attempt, so one name is tried even when maxTries is 0.
    if (i + 1 >= maxTries) return FilePath();
  }
}

// ---------------------------------------------------------------------------
// Process and system

String GetProcessName() {
  // The C library's name for the program, without folders. The /proc fallback ends in a line feed,
  // and the kernel cuts it to 15 characters.
  const char* name = program_invocation_short_name;
  if (name && *name) return String(name);
  std::string comm = ReadSmallFile("/proc/self/comm", 256);
  while (!comm.empty() && (comm.back() == '\n' || comm.back() == '\r')) comm.pop_back();
  return comm.empty() ? String() : String(comm);
}

String GetApplicationName() { return GetProcessName(); }

String GetApplicationVersion() { return String(); }

int GetProcessID() { return static_cast<int>(::getpid()); }

unsigned GetProcessorCount() {
  long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  // sysconf gives -1 on failure; the result is at least 1, so callers may divide by it or size a
  // pool with it.
  return n > 0 ? static_cast<unsigned>(n) : 1u;
}

// Looks only at the environment; no connection is tried.
bool IsWindowServerSessionAvailable() { return !EnvText("DISPLAY").empty() || !EnvText("WAYLAND_DISPLAY").empty(); }

int GetOSVersion() { return 0; }

bool GetOSVersionNumbers(int& major, int& minor, int& patch) {
  struct utsname u;
  if (::uname(&u) != 0) return false;
  int numbers[3] = {0, 0, 0};
  const char* s = u.release;
  int found = 0;
  // Reads up to three numbers joined by dots and stops at the first other character:
  // "6.8.0-45-generic" gives 6, 8, 0 and "6.8-rc1" gives 6, 8 with the third left at 0.
  while (found < 3 && *s >= '0' && *s <= '9') {
    long v = 0;
    while (*s >= '0' && *s <= '9' && v < 1000000) v = v * 10 + (*s++ - '0');
    // The digit loop stops once v reaches 1000000, so v is at most 9999999 and fits an int. A
    // digit left over is not a dot and ends the parse.
    numbers[found++] = static_cast<int>(v);
    if (*s != '.') break;
    ++s;
  }
  // The outputs are written only after this check, which keeps them untouched on failure.
  if (found < 2) return false;
  major = numbers[0];
  minor = numbers[1];
  patch = numbers[2];
  return true;
}

String GetOSVersionString() {
  struct utsname u;
  if (::uname(&u) != 0) return String();
  // The release text is kept whole, including a suffix such as "-45-generic".
  return String("Linux ") + String(u.release);
}

// Chosen when compiling, so it describes the build and not the machine: a 32-bit build on a 64-bit
// system reports I386.
Architecture GetCurrentArchitecture() {
#if defined(__x86_64__)
  return Architecture::X86_64;
#elif defined(__i386__)
  return Architecture::I386;
#elif defined(__powerpc64__)
  return Architecture::PPC64;
#elif defined(__powerpc__)
  return Architecture::PPC;
#else
  return Architecture::X86_64;
#endif
}

bool HasVectorUnit() { return true; }

int64_t GetThreadTag() { return threadTag.load(std::memory_order_relaxed); }
// Relaxed order makes the tag itself atomic but orders no other memory, so it cannot signal that
// other data is ready.
void SetThreadTag(int64_t tag) { threadTag.store(tag, std::memory_order_relaxed); }

unsigned CaptureStackTrace(unsigned count, void** frames) {
  if (count > 0 && frames) frames[0] = nullptr;
  return 0;
}

// ---------------------------------------------------------------------------
// Desktop

bool OpenURL(const String& text, bool isFilePath) {
  if (text.IsEmpty()) return false;
  std::string url;
  if (isFilePath) {
    // A path is encoded as a whole, so characters with a meaning in URLs stay part of the file
    // name.
    url = "file://" + PathText::EncodeForURL(FilePath(text, false).GetPathString()).StdString();
  } else {
    // A URL may already hold escapes, a query or an anchor, so only spaces are replaced: "a b%20c"
    // becomes "a%20b%20c".
    for (char c : text.StdString()) {
      if (c == ' ')
        url += "%20";
      else
        url += c;
    }
  }
  return Launch(url);
}

String MakeHelpPageURL(const FilePath& helpFile, checked_value<int> topic, unsigned count, const HelpTopic* table) {
  String page;
  if (topic.valid() && count != 0 && table) {
    for (unsigned i = 0; i < count; ++i) {
      // The first entry with the topic wins. A null page there gives an empty page, and the URL
      // then names the help file alone.
      if (table[i].topic == topic.get()) {
        page = String(table[i].page ? table[i].page : "").ToLower();
        break;
      }
    }
  }
  String url = helpFile.GetPathString();
  if (!page.IsEmpty()) {
    if (page.Find('#').valid())
      url += page;
    else
      url += String("?page=pages/") + page;
  }
  return String("file://") + url;
}

bool OpenHelpPage(void*, const FilePath& helpFile, checked_value<int> topic, unsigned count, const HelpTopic* table) {
  return OpenURL(MakeHelpPageURL(helpFile, topic, count, table), false);
}

void RevealInFileBrowser(const String& path) {
  if (path.IsEmpty()) return;
  // Opens the enclosing folder and does not select the item; whether the opener started is not
  // reported.
  Launch(FilePath(path, false).GetFolder().GetPathString().StdString());
}

}  // namespace Util
