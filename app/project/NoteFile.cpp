/*
 * Writes notes of lines, reads them back and sweeps a folder of them. An open note is a descriptor
 * whose lock lasts until close, and append remembers the lines already written because a switch to
 * the escaped form writes the whole note again. Reading undoes what joined produced, and sweep
 * uses both directions on notes whose lock it can take.
 */
#include "app/project/NoteFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "TsBase/Util/Dir.h"
#include "TsBase/Util/Exception.h"
#include "TsBase/Util/SafeFileWrite.h"

namespace TavroApp {

namespace {

// Compared before each read, so after short reads the text can pass this by up to 4095 bytes.
constexpr size_t kMostRead = size_t(1) << 20;

std::string readAll(int fd) {
  std::string text;
  char buffer[4096];
  while (text.size() < kMostRead) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A read broken off by a signal is tried again; any other error ends the text like the end of
    // the file, with what came before it returned.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  return text;
}

// The first line of a note whose lines are escaped: one of them holds a
// line feed. No note of the plain form starts so: their first line is a
// path, and one that is this line is escaped as well.
const char kEscapedMark[] = "%escaped";

// Only the line that opens a note can be mistaken for the mark, hence first: {"%escaped"} needs
// escapes in an empty note, but not when added after other lines.
bool needsEscapes(const std::vector<std::string>& lines, bool first) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].find('\n') != std::string::npos || (first && i == 0 && lines[i] == kEscapedMark)) return true;
  return false;
}

// Backslashes are doubled too, or a line that really holds a backslash and an "n" would read back
// as a line feed.
std::string escaped(const std::string& line) {
  std::string text;
  for (const char c : line) {
    if (c == '\\')
      text += "\\\\";
    else if (c == '\n')
      text += "\\n";
    else
      text += c;
  }
  return text;
}

std::string unescaped(const std::string& line) {
  std::string text;
  for (size_t i = 0; i < line.size(); ++i) {
    // Both characters of a pair are consumed at once, so an escaped backslash followed by "n"
    // stays those two characters. A backslash at the end or before any other character is kept as
    // it is.
    if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == 'n' || line[i + 1] == '\\')) {
      text += line[i + 1] == 'n' ? '\n' : '\\';
      ++i;
    } else {
      text += line[i];
    }
  }
  return text;
}

// The lines as a note holds them: plain, one a line, as every note was
// written before, unless one needs the escaped form.
std::string body(const std::vector<std::string>& lines, bool escapes) {
  std::string text;
  for (const std::string& line : lines) text += (escapes ? escaped(line) : line) + "\n";
  return text;
}

std::string joined(const std::vector<std::string>& lines, bool escapes) {
  return (escapes ? std::string(kEscapedMark) + "\n" : std::string()) + body(lines, escapes);
}

std::string joined(const std::vector<std::string>& lines) { return joined(lines, needsEscapes(lines, true)); }

}  // namespace

NoteFile::~NoteFile() { close(); }

bool NoteFile::make(const std::string& folder, const std::string& prefix) {
  close();
  failure_.clear();
  if (folder.empty()) {
    failure_ = "there is no folder for notes";
    return false;
  }
  try {
    Util::Dir(Util::FolderPath(String((folder + "/").c_str()))).Create(true, 0700);
  } catch (const Util::Exception::FileIO& e) {
    failure_ = "the folder \"" + folder + "\" could not be made: " + e.Message().StdString();
    return false;
  }
  // The six X are the 6 characters that sweep expects after the prefix, so the two must change
  // together.
  std::string path = folder + "/" + prefix + "XXXXXX";
  // With O_APPEND each write lands at the end of the file, so append can cut the note to 0 bytes
  // and write again without seeking.
  fd_ = Util::SafeFileWrite::MakeHeld(path, O_APPEND);
  if (fd_ < 0) {
    failure_ = errno == EAGAIN ? "no note in \"" + folder + "\" could be held: another program took each one made"
                               : "no note could be made in \"" + folder + "\": " + std::strerror(errno);
    return false;
  }
  path_ = path;
  return true;
}

std::string NoteFile::refusal(const std::string& line) {
  // c_str() ends at the NUL, so the message shows the part of the line before it.
  if (line.find('\0') != std::string::npos)
    return "\"" + std::string(line.c_str()) + "...\" holds a NUL character, which a note cannot hold";
  return std::string();
}

bool NoteFile::append(const std::vector<std::string>& lines) {
  failure_.clear();
  if (fd_ < 0) {
    failure_ = "the note is not open";
    return false;
  }
  // All lines are checked before the first byte is written, so one refused line leaves the note as
  // it was.
  for (const std::string& line : lines) {
    failure_ = refusal(line);
    if (!failure_.empty()) return false;
  }
  std::string text;
  // True at most once per note, when a plain one first gets a line that needs escapes: a note
  // holding "a" that is given "b", a line feed and "c" becomes the mark, "a" and "b\nc", the last
  // with its line feed spelled out.
  const bool rewrite = !escapes_ && needsEscapes(lines, written_.empty());
  if (rewrite) {
    // The lines written so far go into the escaped form with these.
    std::vector<std::string> all = written_;
    all.insert(all.end(), lines.begin(), lines.end());
    text = joined(all, true);
  } else {
    text = body(lines, escapes_);
  }
  if ((rewrite && ::ftruncate(fd_, 0) != 0) || !Util::SafeFileWrite::WriteAll(fd_, text.data(), text.size())) {
    failure_ = "the note \"" + path_ + "\" could not be written: " + std::strerror(errno != 0 ? errno : EIO);
    return false;
  }
  if (rewrite) escapes_ = true;
  // Recorded only after the write succeeded, since a later rewrite starts from these lines.
  written_.insert(written_.end(), lines.begin(), lines.end());
  return true;
}

void NoteFile::remove() {
  // Unlinked while the lock is still held, so no sweep can take the note in between; close also
  // clears path_, which is needed here.
  if (fd_ >= 0) ::unlink(path_.c_str());
  close();
}

// Closing the descriptor releases the lock. failure_ is left alone, and a second call finds
// nothing to close.
void NoteFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  path_.clear();
  written_.clear();
  escapes_ = false;
}

std::vector<std::string> NoteFile::linesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  // "a\n\nb" gives "a", "" and "b"; an empty text gives no lines.
  for (size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(text.substr(at, end - at));
  if (at < text.size()) lines.push_back(text.substr(at));
  if (lines.empty() || lines.front() != kEscapedMark) return lines;
  lines.erase(lines.begin());
  for (std::string& line : lines) line = unescaped(line);
  return lines;
}

unsigned NoteFile::sweep(const std::string& folder, const std::string& prefix, const Visit& visit) {
  if (folder.empty()) return 0;
  // Names are collected before any note is visited, so notes removed or made during the visits do
  // not disturb the listing.
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const struct dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0) names.push_back(name);
    }
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  unsigned visited = 0;
  for (const std::string& name : names) {
    // O_NOFOLLOW makes a symbolic link fail to open, and O_NONBLOCK keeps a FIFO from stalling the
    // sweep until the check for a regular file turns it away.
    const std::string path = folder + "/" + name;
    // Read-only where the note cannot be written (a read-only disk): it is
    // read all the same, and stays.
    int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && (errno == EROFS || errno == EACCES || errno == EPERM))
      fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    // Closes the descriptor on every way out of this round, so the lock lasts through the visit
    // and the rewrite or removal after it.
    struct Held {
      int fd;
      ~Held() { ::close(fd); }
    } held{fd};
    // A running program holds its own note.
    struct stat st {};
    // The status is read again under the lock because the holder may have removed the note between
    // the open and the lock; a link count of 0 shows that.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        ::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &st) != 0 || st.st_nlink == 0)
      continue;
    const std::string text = readAll(fd);
    std::vector<std::string> lines = linesOf(text);
    Verdict verdict = Verdict::Keep;
    try {
      verdict = visit ? visit(path, lines) : Verdict::Keep;
    } catch (...) {
      verdict = Verdict::Keep;
    }
    ++visited;
    if (verdict == Verdict::Remove || (verdict == Verdict::Rewrite && lines.empty())) {
      ::unlink(path.c_str());
    } else if (verdict == Verdict::Rewrite) {
      // The form is chosen anew from the lines left, so an escaped note can become plain again.
      // This descriptor has no O_APPEND and stands at the end of what was read, hence the seek to
      // 0 before writing. Unchanged text is not written.
      const std::string kept = joined(lines);
      if (kept != text && (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0 ||
                           !Util::SafeFileWrite::WriteAll(fd, kept.data(), kept.size())))
        ::unlink(path.c_str());
    }
  }
  return visited;
}

}  // namespace TavroApp
