#include "app/controllers/MenuController.h"

namespace UIControllers {

RecentProjects::RecentProjects(Util::ConfigFile* prefs) : prefs_(prefs) {}
RecentProjects::~RecentProjects() = default;
void RecentProjects::addProject(const Util::FilePath&) {}
void RecentProjects::removeProject(const Util::FilePath&) {}
void RecentProjects::clear() {}
void RecentProjects::save() {}
String RecentProjects::keyFor(unsigned index) { return String("RecentProject%1").Arg(index); }

MenuController::MenuController(TavroApp::TavroProject* project, Util::ConfigFile* prefs)
    : prefs_(prefs), project_(project), recent_(new RecentProjects(prefs)) {}
MenuController::~MenuController() = default;
void MenuController::importAudioFiles(const std::vector<Util::FilePath>&) {}
void MenuController::requestPreferences() { preferencesRequested(); }
bool MenuController::checkRecentProject(const Util::FilePath&) { return false; }
const std::vector<Util::FilePath>& MenuController::getRecentProjects() const { return recent_->projects; }
void MenuController::clearRecentProjects() {}

}  // namespace UIControllers
