#include "app-frame/MeteringDataClient.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "AppFrameTestSupport.h"

namespace {

using SharedDataMux::Registry;

struct Listener : SharedDataMux::DataSink, SharedDataMux::DataSinkSubscriber {
  std::vector<std::string> log;
  float** lastData = nullptr;

  void SourceRegistered(uint32_t s) override { log.push_back("registered " + std::to_string(s)); }
  void SourceUnregistered(uint32_t s) override { log.push_back("unregistered " + std::to_string(s)); }
  void SourceChanged(uint32_t s) override { log.push_back("changed " + std::to_string(s)); }
  void ReceiveData(uint32_t s, checked_value<int64_t>& position, uint32_t channels, uint32_t frames,
                   float** data) override {
    lastData = data;
    log.push_back("data " + std::to_string(s) + " at " +
                  (position.valid() ? std::to_string(position.get()) : std::string("-")) + " " +
                  std::to_string(channels) + "x" + std::to_string(frames) + " " +
                  std::to_string(int(data[channels - 1][frames - 1])));
  }
  void ResetStream(uint32_t s) override { log.push_back("reset " + std::to_string(s)); }
  void NotifyCode0(uint32_t s) override { log.push_back("code0 " + std::to_string(s)); }
  void NotifyCode1(uint32_t s) override { log.push_back("code1 " + std::to_string(s)); }
  void NotifyCode2(uint32_t s) override { log.push_back("code2 " + std::to_string(s)); }

  std::vector<std::string> take() {
    std::vector<std::string> out;
    out.swap(log);
    return out;
  }
};

using Log = std::vector<std::string>;

// A fresh copy of a stand-in bundle, so that it loads with fresh state,
// made the folder the next registry loads from.
struct InstalledBundle {
  std::string folder;
  std::string code;

  InstalledBundle(const std::string& name, const char* module, bool install = true) {
    // A path never loaded before in this process: the loader knows code by path.
    static int serial = 0;
    folder = AppFrameTest::makeFolder("bundles/" + name + std::to_string(++serial)) + "/Sondrel.bundle";
    code = folder + "/Contents/Linux/Sondrel.so";
    if (install) this->install(module);
    SharedDataMux::ResetForTesting(Util::FolderPath(String(folder.c_str())));
  }
  void install(const char* module) {
    std::filesystem::create_directories(folder + "/Contents/Linux");
    std::filesystem::copy_file(module, code, std::filesystem::copy_options::overwrite_existing);
  }
  template <typename Fn>
  Fn hook(const char* name) {
    void* handle = ::dlopen(code.c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(handle, nullptr);
    Fn fn = handle ? reinterpret_cast<Fn>(::dlsym(handle, name)) : nullptr;
    if (handle) ::dlclose(handle);
    return fn;
  }
};

void ExpectEmpty(Registry& r) {
  EXPECT_FALSE(r.IsValid());
  EXPECT_TRUE(r.GetSources().empty());
  EXPECT_TRUE(r.GetProperties(1).empty());
  EXPECT_EQ(r.GetSamplingRate(1), 0.0f);
  EXPECT_EQ(r.GetChannelCount(1), 0);
  EXPECT_FALSE(r.RegisterSource({"Stream", 48000.0f, 2}).valid());
  Listener listener;
  EXPECT_FALSE(r.RegisterSink(&listener).valid());
  EXPECT_FALSE(r.Subscribe(1, 1, &listener));
  EXPECT_FALSE(r.Unsubscribe(1, 1));
  EXPECT_EQ(r.GetDataInput(1), nullptr);
  r.SetProperty(1, "Name", "x");
  r.UnregisterSource(1, {"Stream", 48000.0f, 2});
  r.UnregisterSink(1);
  EXPECT_TRUE(listener.log.empty());
}

TEST(MeteringDataClient, BundleFolderIsTheMakersSharedDataFolder) {
  EXPECT_TRUE(SharedDataMux::GetBundleFolder().GetPathString().EndsWith("/Tessaly/Sondrel/Sondrel.bundle/"));
  EXPECT_EQ(SharedDataMux::kRegistryName, String("TessalyDataMux"));
}

TEST(MeteringDataClient, WithoutTheBundleEverythingIsEmptyUntilTheNextProcess) {
  InstalledBundle missing("missing", TAVRO_FAKE_METERING_BUNDLE, false);
  Registry first(SharedDataMux::kRegistryName, 0);
  ExpectEmpty(first);
  // Installed after the failed attempt: not tried again in this process.
  missing.install(TAVRO_FAKE_METERING_BUNDLE);
  Registry second(SharedDataMux::kRegistryName, 0);
  ExpectEmpty(second);
}

TEST(MeteringDataClient, RefusedRegistryHandleServesNothing) {
  InstalledBundle bundle("refused", TAVRO_FAKE_METERING_BUNDLE);
  Registry refused("refused", 0);
  ExpectEmpty(refused);
  Registry normal(SharedDataMux::kRegistryName, 0);
  EXPECT_TRUE(normal.IsValid());
}

TEST(MeteringDataClient, SourcesReachSubscribedSinksThroughTheBundle) {
  InstalledBundle bundle("full", TAVRO_FAKE_METERING_BUNDLE);
  Registry registry(SharedDataMux::kRegistryName, 0);
  ASSERT_TRUE(registry.IsValid());

  Listener listener;
  checked_value<uint32_t> sink = registry.RegisterSink(&listener);
  ASSERT_TRUE(sink.valid());
  const SharedDataMux::SourceDescription description{"Program", 48000.0f, 2};
  checked_value<uint32_t> source = registry.RegisterSource(description);
  ASSERT_TRUE(source.valid());
  EXPECT_FALSE(registry.RegisterSource({"No channels", 48000.0f, 0}).valid());
  const std::string id = std::to_string(source.get());
  EXPECT_EQ(listener.take(), Log({"registered " + id}));

  registry.SetProperty(source.get(), "Name", "First");
  registry.SetProperty(source.get(), "SerializationToken", "token");
  registry.SetProperty(source.get(), "Name", "Second");
  EXPECT_EQ(listener.take(), Log({"changed " + id, "changed " + id, "changed " + id}));
  std::map<String, String> properties = registry.GetProperties(source.get());
  ASSERT_EQ(properties.size(), 2u);
  EXPECT_EQ(properties[String("Name")], String("Second"));
  EXPECT_EQ(properties[String("SerializationToken")], String("token"));
  EXPECT_TRUE(registry.GetProperties(999).empty());

  EXPECT_EQ(registry.GetSources(), std::vector<uint32_t>({source.get()}));
  EXPECT_EQ(registry.GetSamplingRate(source.get()), 48000.0f);
  EXPECT_EQ(registry.GetChannelCount(source.get()), 2);

  ASSERT_TRUE(registry.Subscribe(source.get(), sink.get(), &listener));
  EXPECT_FALSE(registry.Subscribe(999, sink.get(), &listener));
  std::unique_ptr<SharedDataMux::DataInput> input = registry.GetDataInput(source.get());
  ASSERT_TRUE(input);
  EXPECT_EQ(registry.GetDataInput(999), nullptr);

  std::vector<float> left(8193, 1.0f), right(8193, 2.0f);
  float* channels[2] = {left.data(), right.data()};
  auto postCount = bundle.hook<int (*)()>("FakeBundle_PostCount");
  ASSERT_NE(postCount, nullptr);
  input->PostAudioData(checked_value<int64_t>(int64_t(1234)), 2, 8192, channels);
  EXPECT_EQ(listener.lastData, channels);  // passed on without a copy
  input->PostAudioData(checked_value<int64_t>(), 2, 16, channels);
  const int posted = postCount();
  input->PostAudioData(checked_value<int64_t>(int64_t(0)), 2, 8193, channels);  // too long: dropped
  EXPECT_EQ(postCount(), posted);
  input->PostSettle();
  EXPECT_EQ(listener.take(), Log({"data " + id + " at 1234 2x8192 2", "data " + id + " at - 2x16 2", "reset " + id}));

  auto notify = bundle.hook<void (*)(const char*, uint32_t, int32_t)>("FakeBundle_Notify");
  auto sinkEvent = bundle.hook<void (*)(const char*, uint32_t, int32_t, int32_t)>("FakeBundle_SinkEvent");
  ASSERT_NE(notify, nullptr);
  ASSERT_NE(sinkEvent, nullptr);
  for (int code : {0, 1, 2, 3, -1}) notify("TessalyDataMux", source.get(), code);
  EXPECT_EQ(listener.take(), Log({"code0 " + id, "code1 " + id, "code2 " + id, "reset " + id, "reset " + id}));
  sinkEvent("TessalyDataMux", 5, 0, 0);  // no user data
  sinkEvent("TessalyDataMux", 5, 3, 1);
  sinkEvent("TessalyDataMux", 5, -1, 1);
  sinkEvent("TessalyDataMux", 5, 2, 1);
  EXPECT_EQ(listener.take(), Log({"changed 5"}));

  EXPECT_TRUE(registry.Unsubscribe(source.get(), sink.get()));
  EXPECT_FALSE(registry.Unsubscribe(source.get(), sink.get()));
  input->PostAudioData(checked_value<int64_t>(int64_t(0)), 2, 16, channels);
  registry.UnregisterSource(source.get(), description);
  EXPECT_EQ(listener.take(), Log({"unregistered " + id}));
  registry.UnregisterSink(sink.get());
  EXPECT_TRUE(registry.GetSources().empty());

  // The loaded bundle stays for the life of the process.
  std::filesystem::remove_all(bundle.folder);
  Registry later(SharedDataMux::kRegistryName, 0);
  EXPECT_TRUE(later.IsValid());
  EXPECT_TRUE(later.RegisterSink(&listener).valid());
}

TEST(MeteringDataClient, MissingEntryPointFailsOnlyWhatNeedsIt) {
  InstalledBundle bundle("no-subscribe", TAVRO_FAKE_METERING_BUNDLE_NO_SUBSCRIBE);
  Registry registry(SharedDataMux::kRegistryName, 0);
  ASSERT_TRUE(registry.IsValid());
  Listener listener;
  checked_value<uint32_t> sink = registry.RegisterSink(&listener);
  ASSERT_TRUE(sink.valid());
  checked_value<uint32_t> source = registry.RegisterSource({"Program", 44100.0f, 1});
  ASSERT_TRUE(source.valid());
  EXPECT_FALSE(registry.Subscribe(source.get(), sink.get(), &listener));
  EXPECT_EQ(registry.GetChannelCount(source.get()), 1);
}

}  // namespace
