#pragma once

// The browser tests' temporary folder, removed with everything in it, and a
// browser whose user interaction is scripted.
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "TsBase/Util/ConfigFile.h"
#include "TsBase/Util/String.h"
#include "ui/graphics/DIBits.h"
#include "ui/widgets/controls/FileExplorerView.h"

// Paths print as text in failure messages.
inline void PrintTo(const String& s, std::ostream* os) { *os << '"' << s.StdString() << '"'; }

namespace file_explorer_test {

class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavro-browser-XXXXXX").string();
    if (::mkdtemp(pattern.data())) m_root = pattern;
  }
  ~ScratchFolder() {
    std::error_code ec;
    if (!m_root.empty()) std::filesystem::remove_all(m_root, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& root() const { return m_root; }
  // The root's path text without a trailing '/', or with a relative path appended.
  String path(const std::string& relative = std::string()) const {
    return String((relative.empty() ? m_root : m_root / relative).string());
  }
  void folder(const std::string& relative) const { std::filesystem::create_directories(m_root / relative); }
  void file(const std::string& relative, const std::string& content = "<x/>") const {
    std::filesystem::create_directories((m_root / relative).parent_path());
    std::ofstream(m_root / relative) << content;
  }
  bool exists(const std::string& relative) const { return std::filesystem::exists(m_root / relative); }

 private:
  std::filesystem::path m_root;
};

// A browser whose name editor, questions and failure reports are scripted.
class ScriptedView : public UI::FileExplorerView {
 public:
  using UI::FileExplorerView::Question;
  ScriptedView(UI::Frame* frame, UI::Window* parent, Util::ConfigFile* config = nullptr)
      : FileExplorerView(frame, parent, "Browser", config, "Browser/Open", "", icons(), false) {
    m_bEditingEnabled = true;
  }
  static Icons icons() {
    Icons i;
    for (int n = 0; n < 6; ++n) i.push_back(UI::DIBits::create(UI::Size(9, 9), 0xFFFFFFFFu));
    return i;
  }
  void setEditing(bool on) { m_bEditingEnabled = on; }

  // Names typed into the editor, one per rename; none left: the edit is cancelled.
  std::deque<String> typed;
  std::vector<String> editedFrom;
  // Answers to the questions, in order; none left: "No".
  std::deque<bool> answers;
  std::vector<Question> asked;
  std::vector<String> failures;
  std::vector<std::pair<String, bool>> toggled;

 protected:
  bool editRowName(unsigned row, String& text) override {
    editedFrom.push_back(getRows()[row].name);
    if (typed.empty()) return false;
    text = typed.front();
    typed.pop_front();
    return true;
  }
  bool ask(Question q, const String&) override {
    asked.push_back(q);
    if (answers.empty()) return false;
    const bool a = answers.front();
    answers.pop_front();
    return a;
  }
  void reportFailure(const String& text) override { failures.push_back(text); }
  void onFolderToggled(const String& path, bool open) override { toggled.emplace_back(path, open); }
};

}  // namespace file_explorer_test
