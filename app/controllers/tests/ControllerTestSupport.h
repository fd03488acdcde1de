#pragma once

// A project of tracks over the real front on the null device, with the
// session clips controller the other controllers are built on.
#include <memory>
#include <string>
#include <vector>

#include "app/controllers/SessionClipsController.h"
#include "app/project/tests/ProjectTestSupport.h"

namespace controller_test {

class TrackFixture : public project_test::Fixture {
 protected:
  void SetUp() override {
    project_test::Fixture::SetUp();
    clips.reset(new UIControllers::SessionClipsController(engine.get(), project.get()));
  }
  void TearDown() override {
    if (engine && engine->isPlaying()) engine->stop();
    clips.reset();
    project_test::Fixture::TearDown();
  }

  // A stereo file of that many seconds in the test's source folder.
  Util::FilePath longSource(const std::string& name, double seconds, int rate = 44100) {
    const std::string path = sources + "/" + name;
    project_test::writeWav(path, 2, rate, static_cast<int>(seconds * rate));
    return Util::FilePath(String(path.c_str()));
  }

  // A saved project with one track of that length per name, the first one
  // selected.
  void makeTracks(const std::vector<std::string>& names, double seconds) {
    makeProject();
    std::vector<Util::FilePath> files;
    for (const std::string& n : names) files.push_back(longSource(n, seconds));
    importAndWait(files, names.size());
    project->selectTrack(0, true);
    ASSERT_TRUE(pumpUntil([&] { return project->getSelectedTrack().valid(); }));
  }

  // Moves the play position and waits until the engine is there.
  bool seekTo(unsigned long long sample) {
    engine->setPlayPosition(sample);
    return pumpUntil([&] { return engine->getPlayPosition() == sample; });
  }

  std::unique_ptr<UIControllers::SessionClipsController> clips;
};

}  // namespace controller_test
