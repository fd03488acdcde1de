#pragma once

// A note left for a later start in a folder of notes: a small file named
// prefix + 6 characters that holds lines (paths and words), one a line, or,
// when a line holds a line feed, escaped after a first line "%escaped"
// ("\n" a line feed, "\\" a backslash). The run that
// writes a note holds it locked while the run lasts, so a note that nobody
// holds was left by a run that ended; a start reads it, and keeps, rewrites
// or removes it, while holding it itself.

#include <functional>
#include <string>
#include <vector>

namespace TavroApp {

class NoteFile {
 public:
  NoteFile() = default;
  // Closes the note: its lock goes, the note stays for a later start.
  ~NoteFile();
  NoteFile(const NoteFile&) = delete;
  NoteFile& operator=(const NoteFile&) = delete;

  // Makes a new note in folder (made 0700 when missing), held locked from
  // before anything is written into it: a sweep that takes a note between
  // its making and its lock has it made again. False, with failure() in
  // words, when none could be made; an open note is closed first.
  bool make(const std::string& folder, const std::string& prefix);
  // Adds the lines. A line that cannot be read back (it holds a NUL)
  // refuses the whole call, and nothing is written. False, with failure()
  // in words, on any failure.
  bool append(const std::vector<std::string>& lines);
  // Removes the note and closes it; nothing for a note not open.
  void remove();
  // Closes the note, which stays, unheld, for a later start.
  void close();

  bool isOpen() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }
  // Why the last make or append failed, for the log and the user; empty
  // after one that did not.
  const std::string& failure() const { return failure_; }

  // Why line cannot go into a note, in words naming it; empty when it can.
  static std::string refusal(const std::string& line);
  // The lines of a note's text: each piece ended by a line feed (empty ones
  // too), and a last piece without one when it is not empty; those of an
  // escaped note as they were given.
  static std::vector<std::string> linesOf(const std::string& text);

  // What becomes of a note once it was read.
  enum class Verdict { Keep, Rewrite, Remove };
  // Each note in folder whose name is prefix + 6 characters that no running
  // program holds, in name order: visit is given its path and lines while
  // it is held locked here, and the note is then kept, rewritten with the
  // lines as visit left them, or removed. Links and notes of other users
  // are left alone. An exception from visit keeps the note and does not
  // leave. The count of notes visited.
  using Visit = std::function<Verdict(const std::string& path, std::vector<std::string>& lines)>;
  static unsigned sweep(const std::string& folder, const std::string& prefix, const Visit& visit);

 private:
  int fd_ = -1;
  std::string path_;
  // The lines written, and whether the note is of the escaped form.
  std::vector<std::string> written_;
  bool escapes_ = false;
  std::string failure_;
};

}  // namespace TavroApp
