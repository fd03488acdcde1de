// The output device as a user chooses it: an ALSA device of the home's
// .asoundrc chosen in Edit > Audio Devices. The real program on its own X
// server, driven by XTest, in a private home.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <sys/resource.h>

#include "tests/e2e/AppFixture.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using e2e::FoundWindow;
using e2e::ScreenRect;

constexpr const char* kDevicesLayout = "Layout_AudioDevicesDialog";

std::string readText(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class AppEndToEndDevices : public e2e::AppFixture {
 protected:
  static constexpr MenuItem kAudioDevicesItem{1, 1, 0};

  void SetUp() override {
    for (const char* name : {"JACK_DEFAULT_SERVER", "PULSE_SERVER", "PIPEWIRE_REMOTE"})
      ASSERT_EQ(::setenv(name, "e2e-absent", 1), 0);
  }

  // The home's .asoundrc: one device that writes what it plays to `file`,
  // over a device that discards it; with `nullDefault` the default device
  // discards what it plays too.
  void writeAsoundrc(const fs::path& file, bool nullDefault = false) {
    std::ofstream(run_ / "home" / ".asoundrc") << (nullDefault ? "pcm.!default { type null }\n" : "")
                                               << "pcm.recorder {\n"
                                                  "  type file\n"
                                                  "  slave.pcm { type null }\n"
                                                  "  file \""
                                               << file.string()
                                               << "\"\n"
                                                  "  format \"raw\"\n"
                                                  "}\n";
  }

  // File > Create New Project, the rate typed into its rate box, and Save.
  void newProjectAt(const std::string& rate) {
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(kNewProjectItem, "new-project-" + rate));
    const FoundWindow ask = waitForSaveQuestionBeforeNewProject();
    if (ask.id) {
      waitForStill(ask.rect, "the save question");
      const ScreenRect discard = placeIn(ask.rect, "Layout_SaveBeforeClosingDialog", "Discard Project Button");
      user_->click(discard.centreX(), discard.centreY());
    }
    const FoundWindow dialog = user_->waitForWindow("New Project", kWindowAppears);
    ASSERT_NE(dialog.id, 0u) << "no New Project dialog";
    waitForStill(dialog.rect, "the new project dialog");
    const ScreenRect box = placeIn(dialog.rect, "Layout_NewProjectWindow", "Sampling Rate Combobox");
    user_->click(box.x + 10, box.centreY());
    user_->key("ctrl+a");
    user_->type(rate);
    waitForStill(dialog.rect, "the new project dialog with its rate");
    shot("new-project-" + rate);
    const ScreenRect save = placeIn(dialog.rect, "Layout_NewProjectWindow", "Save Button");
    user_->click(save.centreX(), save.centreY());
    ASSERT_TRUE(user_->waitForWindowGone("New Project", kWindowAppears)) << "the New Project dialog stayed open";
  }

  // Edit > Audio Devices, the output box's list opened, its `row`th entry
  // (from 0) clicked and OK pressed.
  void chooseOutputDevice(int row, int rows, const std::string& step) {
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(kAudioDevicesItem, step));
    const FoundWindow dialog = user_->waitForWindow("Audio Devices", kWindowAppears);
    ASSERT_NE(dialog.id, 0u) << "no Audio Devices dialog";
    waitForStill(dialog.rect, "the audio devices dialog");
    shot(step + "-dialog");
    const ScreenRect origin{dialog.rect.x, dialog.rect.y, 0, 0};
    const ScreenRect box = placeOf(kDevicesLayout, "Output Device Selector", origin);
    user_->click(box.centreX(), box.centreY());
    const FoundWindow list = user_->waitForWindow("Output Device Selector Popup", kWindowAppears);
    ASSERT_NE(list.id, 0u) << "the output box did not open its list";
    waitForStill(list.rect, "the device list");
    shot(step + "-list");
    const int rowHeight = list.rect.height / rows;
    user_->click(list.rect.centreX(), list.rect.y + rowHeight * row + rowHeight / 2);
    EXPECT_TRUE(user_->waitForWindowGone("Output Device Selector Popup", kWindowAppears)) << "the list stayed open";
    waitForStill(dialog.rect, "the dialog with the device chosen");
    shot(step + "-chosen");
    const ScreenRect ok = placeOf(kDevicesLayout, "Close Button", origin);
    user_->click(ok.centreX(), ok.centreY());
    EXPECT_TRUE(user_->waitForWindowGone("Audio Devices", kWindowAppears)) << "the dialog stayed open";
  }
};

// The device a user chose stays through a rate change (a new project at
// another rate): the program opens no other device on the way and keeps
// the choice. ("recorder", the .asoundrc's device, is the default here: the
// user chose the null device.)
TEST_F(AppEndToEndDevices, AChosenDeviceStaysChosenThroughARateChange) {
  ASSERT_NO_FATAL_FAILURE(prepare("chosen-device-rate", 3));
  writeAsoundrc("/dev/null");
  ASSERT_NO_FATAL_FAILURE(startApp({"-a", tone_.string()}));
  ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
  ASSERT_TRUE(waitForQuiet(main_.rect, 1500ms)) << "the main window with the tone never settled";
  ASSERT_NO_FATAL_FAILURE(chooseOutputDevice(1, 2, "null"));
  ASSERT_TRUE(e2e::waitUntil([&] { return logs().find("output device: Null Output") != std::string::npos; },
                             kWindowAppears))
      << "the choice was not applied";
  ASSERT_NO_FATAL_FAILURE(newProjectAt("48000"));
  ASSERT_TRUE(waitForQuiet(main_.rect, 1500ms)) << "the new project never settled";
  ASSERT_NO_FATAL_FAILURE(quitDiscarding(false));
  const std::string log = logs();
  const size_t chosen = log.find("output device: Null Output");
  EXPECT_EQ(log.find("output device: recorder", chosen), std::string::npos)
      << "another device was opened after the choice:\n" << log;
  EXPECT_NE(readText(run_ / "config" / "com.tessaly.tavro7app.json").find("\"Value\" : \"Null Output\""),
            std::string::npos)
      << "the choice is not kept";
}

// The .asoundrc's file device over the null device takes audio as fast as
// it comes. Chosen and played, it is stopped after a few seconds of audio;
// a window and the log name it and say why, playback goes to the null
// device, the file holds a few seconds of audio, and the choice is kept.
// (The program's files are capped: a device that ran on would fail the
// test at the cap rather than fill the disk.)
TEST_F(AppEndToEndDevices, AnUnpacedDeviceIsStoppedAndTold) {
  ASSERT_NO_FATAL_FAILURE(prepare("unpaced-device", 20));
  const fs::path written = run_ / "recorder.raw";
  writeAsoundrc(written);
  const rlim_t cap = rlim_t(64) << 20;
  struct rlimit before {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  struct rlimit capped = before;
  capped.rlim_cur = cap;
  void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &capped), 0);
  startApp({"-a", tone_.string()});
  ::setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, previous);
  ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
  ASSERT_TRUE(waitForQuiet(main_.rect, 1500ms)) << "the main window with the tone never settled";
  ASSERT_NO_FATAL_FAILURE(chooseOutputDevice(1, 2, "null"));
  ASSERT_NO_FATAL_FAILURE(chooseOutputDevice(0, 2, "recorder"));
  focusMainWindow();
  user_->key("space");
  const FoundWindow told = user_->waitForWindow("Audio Device Stopped", kScreenChanges);
  EXPECT_NE(told.id, 0u) << "nothing was said";
  if (told.id) {
    waitForStill(told.rect, "the message");
    shot("told");
    user_->key("Return");
    EXPECT_TRUE(user_->waitForWindowGone("Audio Device Stopped", kWindowAppears));
  }
  ASSERT_NO_FATAL_FAILURE(quitDiscarding(false));
  std::error_code ec;
  const uintmax_t size = fs::file_size(written, ec);
  EXPECT_LT(size, uintmax_t(16) << 20) << "the device ran on";
  const std::string log = logs();
  EXPECT_NE(log.find("[audio] output device recorder failed: it took audio"), std::string::npos) << log;
  EXPECT_NE(log.find("output device: Null Output", log.find("output device recorder failed")), std::string::npos)
      << "the null device did not take its place";
  EXPECT_NE(readText(run_ / "config" / "com.tessaly.tavro7app.json").find("\"Value\" : \"recorder\""),
            std::string::npos)
      << "the choice is not kept";
}

// The file device stopped as above while the default device is another
// one: after a rate change (a new project at another rate) playback stays
// on the null device the message named, and the default is not opened
// unasked; the choice is kept for the next start.
TEST_F(AppEndToEndDevices, AfterAStoppedDeviceARateChangeStaysOnTheNullDevice) {
  ASSERT_NO_FATAL_FAILURE(prepare("stopped-device-rate", 20));
  const fs::path written = run_ / "recorder.raw";
  writeAsoundrc(written, true);
  const rlim_t cap = rlim_t(64) << 20;
  struct rlimit before {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  struct rlimit capped = before;
  capped.rlim_cur = cap;
  void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &capped), 0);
  startApp({"-a", tone_.string()});
  ::setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, previous);
  ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
  ASSERT_TRUE(waitForQuiet(main_.rect, 1500ms)) << "the main window with the tone never settled";
  ASSERT_TRUE(e2e::waitUntil([&] { return logs().find("output device: default") != std::string::npos; },
                             kWindowAppears))
      << "the default device did not open at the start:\n" << logs();
  // The list: the recorder, the default device, the null device.
  ASSERT_NO_FATAL_FAILURE(chooseOutputDevice(0, 3, "recorder"));
  ASSERT_TRUE(e2e::waitUntil([&] { return logs().find("output device: recorder") != std::string::npos; },
                             kWindowAppears))
      << "the recorder was not opened:\n" << logs();
  focusMainWindow();
  user_->key("space");
  const FoundWindow told = user_->waitForWindow("Audio Device Stopped", kScreenChanges);
  ASSERT_NE(told.id, 0u) << "nothing was said";
  waitForStill(told.rect, "the message");
  shot("told");
  user_->key("Return");
  EXPECT_TRUE(user_->waitForWindowGone("Audio Device Stopped", kWindowAppears));
  const size_t failedAt = logs().find("output device recorder failed");
  ASSERT_NE(failedAt, std::string::npos) << logs();

  // The null device in the failed one's place, then the device the new
  // rate's chain opens once it is built.
  const size_t fallback = logs().find("output device: Null Output", failedAt);
  ASSERT_NE(fallback, std::string::npos) << logs();
  ASSERT_NO_FATAL_FAILURE(newProjectAt("48000"));
  const auto reopened = [&] { return logs().find("output device: ", fallback + 1); };
  EXPECT_TRUE(e2e::waitUntil([&] { return reopened() != std::string::npos; }, std::chrono::seconds(180)))
      << "the new rate opened no device:\n" << logs();
  ASSERT_TRUE(waitForQuiet(main_.rect, 1500ms)) << "the new project never settled";
  const std::string log = logs();
  ASSERT_NO_FATAL_FAILURE(quitDiscarding(false));
  EXPECT_EQ(log.find("output device: default", failedAt), std::string::npos)
      << "the default device was opened after the failure, unasked:\n" << log;
  EXPECT_EQ(log.find("output device: recorder", failedAt), std::string::npos) << log;
  const size_t at = log.find("output device: ", fallback + 1);
  ASSERT_NE(at, std::string::npos) << log;
  EXPECT_EQ(log.compare(at, std::strlen("output device: Null Output"), "output device: Null Output"), 0)
      << "the new rate's chain plays elsewhere:\n" << log;
  EXPECT_NE(readText(run_ / "config" / "com.tessaly.tavro7app.json").find("\"Value\" : \"recorder\""),
            std::string::npos)
      << "the choice is not kept";
}

}  // namespace
