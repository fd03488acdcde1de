#include "app/controllers/MenuController.h"

#include <algorithm>

#include "TsBase/Util/ConfigFile.h"
#include "TsBase/Util/File.h"
#include "app-frame/application/Application.h"
#include "app/engine/AudioEngine.h"
#include "app/project/TavroProject.h"

namespace UIControllers {

namespace {

Util::ConfigFile* applicationPreferences(Util::ConfigFile* given) {
  if (given) return given;
  return Application::instance ? Application::instance->getConfigFile() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- recent projects

RecentProjects::RecentProjects(Util::ConfigFile* prefs) : prefs_(applicationPreferences(prefs)) {
  if (prefs_) {
    for (unsigned i = 1; i <= kMaxEntries; ++i) {
      const String value = prefs_->GetString(keyFor(i), String());
      if (!value.IsEmpty()) projects.push_back(Util::FilePath(value));
    }
  }
  changed();
}

RecentProjects::~RecentProjects() { save(); }

String RecentProjects::keyFor(unsigned index) { return String("RecentProject%1").Arg(index); }

void RecentProjects::addProject(const Util::FilePath& given) {
  const Util::FilePath path = given;  // given may be one of the entries
  auto found = std::find(projects.begin(), projects.end(), path);
  if (found != projects.end()) {
    projects.erase(found);
  } else if (projects.size() >= kMaxEntries) {
    projects.resize(kMaxEntries - 1);
  }
  projects.insert(projects.begin(), path);
  removed_.erase(std::remove(removed_.begin(), removed_.end(), path), removed_.end());
  save();
  changed();
}

void RecentProjects::removeProject(const Util::FilePath& given) {
  const Util::FilePath path = given;  // given may be one of the entries
  const auto end = std::remove(projects.begin(), projects.end(), path);
  if (end == projects.end()) return;
  projects.erase(end, projects.end());
  removed_.push_back(path);
  save();
  changed();
}

void RecentProjects::clear() {
  removed_.insert(removed_.end(), projects.begin(), projects.end());
  if (prefs_) {
    for (unsigned i = 1; i <= kMaxEntries; ++i) prefs_->RemoveKey(keyFor(i));
    prefs_->Synchronize();
  }
  projects.clear();
  changed();
}

void RecentProjects::save() {
  if (!prefs_) return;
  // What is on disk now: another running program may have written its list.
  prefs_->Synchronize();
  for (unsigned i = 1; i <= kMaxEntries && projects.size() < kMaxEntries; ++i) {
    const String value = prefs_->GetString(keyFor(i), String());
    if (value.IsEmpty()) continue;
    const Util::FilePath other(value);
    if (std::find(projects.begin(), projects.end(), other) != projects.end()) continue;
    if (std::find(removed_.begin(), removed_.end(), other) != removed_.end()) continue;
    projects.push_back(other);
  }
  unsigned index = 1;
  for (const Util::FilePath& p : projects) {
    if (index > kMaxEntries) break;
    prefs_->SetString(keyFor(index++), p.GetPathString());
  }
  for (; index <= kMaxEntries; ++index) prefs_->RemoveKey(keyFor(index));
  prefs_->Synchronize();
}

// ---------------------------------------------------------------- menu controller

MenuController::MenuController(TavroApp::TavroProject* project, Util::ConfigFile* prefs)
    : prefs_(applicationPreferences(prefs)), project_(project), recent_(new RecentProjects(prefs_)) {
  recent_->changed.connect(this, [this] { recentProjectsChanged(); });
  if (!project_) return;
  project_->stateChanged.connect(this, [this](unsigned state) { projectStateChanged(state); });
  project_->getEngine().tracksChanged.connect(this, [this] { tracksChanged(); });
  project_->projectFileChanged.connect(this, [this](const Util::FilePath& path) { recent_->addProject(path); });
  project_->projectOpened.connect(this, [this] {
    if (project_->getState() != TavroApp::TavroProject::State::Untitled)
      recent_->addProject(project_->getStateFilePath());
  });
}

MenuController::~MenuController() = default;

void MenuController::importAudioFiles(const std::vector<Util::FilePath>& files) {
  if (files.empty()) return;
  rememberAudioFolder(files);
  if (!project_) return;
  // A file typed into the panel may be of any type; those the program does
  // not import are told, not imported.
  std::vector<Util::FilePath> audio, others;
  for (const Util::FilePath& file : files)
    (TavroApp::TavroProject::isImportType(file) ? audio : others).push_back(file);
  if (!audio.empty()) project_->importAudio(audio, {});
  project_->refuseImportTypes(others);
}

void MenuController::rememberAudioFolder(const std::vector<Util::FilePath>& files) {
  if (files.empty() || !prefs_) return;
  prefs_->SetString(String("LastAudioFilesFolder"), files.back().GetFolder().GetPathString());
}

void MenuController::requestPreferences() { preferencesRequested(); }

bool MenuController::checkRecentProject(const Util::FilePath& path) {
  if (Util::File(path).Exists()) return true;
  recent_->removeProject(path);
  return false;
}

const std::vector<Util::FilePath>& MenuController::getRecentProjects() const { return recent_->projects; }

void MenuController::clearRecentProjects() { recent_->clear(); }

}  // namespace UIControllers
