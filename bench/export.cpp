// The export of ten minutes of stereo 44.1 kHz through the application's
// default module set, as multiples of real time (seconds of audio per second
// of work): WAV at the same rate, WAV at 48 kHz, MP3 at 192 kbit/s and AAC at
// 256 kbit/s. "bounce_x" is the offline render alone (up to the rendered
// file), "after_x" the conversion or copy and the encoding after it. Beside
// them a bare LAME and a bare libavcodec "aac" encode of the same audio, read
// from the same WAV, and the fixed cost of one track, from a one-second
// track exported as WAV at the same rate.
#include <benchmark/benchmark.h>

#include <lame/lame.h>
#include <sndfile.h>
#include <stdlib.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/tasks/files/ExportAudioTask.h"
#include "bench/ProjectStage.h"

namespace {

using Clock = std::chrono::steady_clock;
// Used both to write the source and as the numerator of the speed figures, so the two cannot drift
// apart.
constexpr double kLongSeconds = 600.0;

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Music-like 16-bit stereo: two voices and a slow tremolo.
void writeSource(const std::string& path, double seconds) {
  // For 600 seconds this asks for 26,460,000 frames. The level swings between 0.1 and 0.3, so with
  // the 0.05 overtone no sample exceeds 0.35 and nothing clips.
  bench_project::writeStereoWav(path, size_t(seconds * 44100.0), [](size_t frame, int channel) {
    const double t = double(frame) / 44100.0;
    const double level = 0.2 * (1.0 + 0.5 * std::sin(2 * M_PI * 0.3 * t));
    return channel == 0 ? float(level * std::sin(2 * M_PI * 220.0 * t) + 0.05 * std::sin(2 * M_PI * 3300.0 * t))
                        : float(level * std::sin(2 * M_PI * 277.2 * t) + 0.05 * std::sin(2 * M_PI * 2500.0 * t));
  });
}

// Loads the whole file as interleaved floats, about 212 MB for the ten-minute stereo source. A
// file that does not open gives an empty vector.
std::vector<float> readInterleaved(const std::string& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  std::vector<float> samples;
  if (!file) return samples;
  samples.resize(size_t(info.frames) * size_t(info.channels));
  // The count is in frames, so the buffer must hold frames times channels values.
  sf_readf_float(file, samples.data(), info.frames);
  sf_close(file);
  return samples;
}

// The export task, timed up to its rendered file.
class TimedExportTask : public Tasks::ExportAudioTask {
 public:
  // The clock starts when the task is constructed, so bounceSeconds also includes the time until a
  // worker picks the task up.
  TimedExportTask(TrackList tracks, const Config& config)
      : ExportAudioTask(std::move(tracks), config), started_(Clock::now()) {}
  double bounceSeconds = 0.0;

 protected:
  // Each call adds the time since construction, not since the previous track. The sum is a plain
  // render time because exportTrack puts a single track in each task.
  void onTrackRendered(const Util::FilePath&) override { bounceSeconds += since(started_); }

 private:
  Clock::time_point started_;
};

// The project with the ten-minute and the one-second track, its tasks run on
// worker threads.
struct Stage : bench_project::ProjectStage {
  Stage() : ProjectStage("export", false) {
    longSource = folder + "/ten minutes.wav";
    const std::string shortSource = folder + "/one second.wav";
    writeSource(longSource, kLongSeconds);
    writeSource(shortSource, 1.0);
    // The import order fixes the indices used later: track 0 is the ten-minute one, track 1 the
    // one-second one. The long WAV stays on disk because the bare encoders read it again.
    importAndWait({Util::FilePath(String(longSource.c_str())), Util::FilePath(String(shortSource.c_str()))});
    ::unlink(shortSource.c_str());
  }
  // One turn of the main loop, then a short sleep so that waiting does not occupy a core the
  // workers could use. The sleep also limits how finely the end of an export is noticed, to
  // roughly 200 microseconds plus a tick.
  void pump() {
    tick();
    ::usleep(200);
  }

  // Seconds of one export of the track; the task is kept for its figures.
  double exportTrack(unsigned track, float rate, unsigned bits, unsigned format, checked_value<unsigned> bitRate,
                     const std::string& name, std::shared_ptr<TimedExportTask>& task) {
    Tasks::ExportAudioTask::Config config;
    config.engine = engine->getEngine();
    config.pluginInstantiator = instantiator.get();
    config.sampleRate = rate;
    config.bitDepth = bits;
    config.bitRate = bitRate;
    config.format = format;
    const std::string out = folder + "/" + name;
    ::unlink(out.c_str());
    // Taken before the task is built, so the total covers construction, withdrawing the live
    // elements, queueing and the whole run.
    const auto start = Clock::now();
    task = std::make_shared<TimedExportTask>(
        Tasks::ExportAudioTask::TrackList{{project->getTracks()[track], Util::FilePath(String(out.c_str()))}},
        config);
    // The lambdas hold a raw pointer to the engine. It stays valid because the stage that owns the
    // engine is static and outlives the tasks.
    AudioEngine::AudioEngine* front = engine.get();
    // Both hooks must be in place before addTask, since a worker may start the task at once.
    task->setInsertElementFunction(
        [front](DSP::Element* e, unsigned i) { return front->insertExportElement(e, i); });
    task->setRemoveElementFunction(
        [front](Vodove::ElementPlugin* w, unsigned i) { front->removeExportElement(w, i); });
    // The live elements are withdrawn before the task is queued and restored only after it has
    // finished, so the two never overlap.
    engine->withdrawLiveElements();
    taskMaster.addTask(task);
    while (task->getState() != Tasks::State::Finished) pump();
    // Read before the restore, the extra loop turns and the unlink, which keeps that cleanup out
    // of the result.
    const double seconds = since(start);
    engine->restoreLiveElements();
    for (int i = 0; i < 5; ++i) pump();
    ::unlink(out.c_str());
    return seconds;
  }

  std::string longSource;
};

// Built on the first call, so the sources are written and imported only if one of these benchmarks
// runs. Later benchmarks reuse the same project.
Stage& stage() {
  static Stage s;
  return s;
}

void exportCase(benchmark::State& state, float rate, unsigned bits, unsigned format,
                checked_value<unsigned> bitRate, const char* name) {
  Stage& s = stage();
  double total = 0.0, bounce = 0.0;
  for (auto _ : state) {
    std::shared_ptr<TimedExportTask> task;
    const double seconds = s.exportTrack(0, rate, bits, format, bitRate, name, task);
    // Success is judged by the single exported file. The check comes before the time is recorded,
    // so a failed run adds nothing to the totals.
    if (task->getExportedFiles().size() != 1) {
      state.SkipWithError("the export failed");
      break;
    }
    state.SetIterationTime(seconds);
    total += seconds;
    bounce += task->bounceSeconds;
  }
  const double n = double(state.iterations());
  // With two iterations taking 20 s in total, 12 s of it rendering, x_realtime is 600 * 2 / 20 =
  // 60, bounce_x is 100 and after_x is 150. The reciprocals add up: 1/100 + 1/150 = 1/60.
  state.counters["x_realtime"] = kLongSeconds * n / total;
  state.counters["bounce_x"] = kLongSeconds * n / bounce;
  state.counters["after_x"] = kLongSeconds * n / (total - bounce);
}

void BM_ExportWavSameRate(benchmark::State& state) { exportCase(state, 44100.0f, 16, 0, {}, "out.wav"); }
void BM_ExportWav48k(benchmark::State& state) { exportCase(state, 48000.0f, 24, 0, {}, "out48.wav"); }
void BM_ExportMp3At192(benchmark::State& state) { exportCase(state, 44100.0f, 16, 2, {}, "out.mp3"); }
void BM_ExportAacAt256(benchmark::State& state) { exportCase(state, 44100.0f, 32, 3, 256u, "out.m4a"); }
// Manual time is needed because the work happens on worker threads while this thread mostly
// sleeps, so its CPU time would say little. The fixed count stops the library from repeating such
// long runs to calibrate itself.
BENCHMARK(BM_ExportWavSameRate)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportWav48k)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportMp3At192)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportAacAt256)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

// LAME alone, constant 192 kbit/s, from the WAV read into memory.
void BM_BareLame192(benchmark::State& state) {
  const std::vector<float> samples = readInterleaved(stage().longSource);
  const int frames = int(samples.size() / 2);
  // 1152 samples per channel are one MPEG-1 Layer III frame.
  std::vector<float> left(1152), right(1152);
  // LAME's worst-case output size for one call, here 8640 bytes. The 7200 part also covers what
  // the final flush may write.
  std::vector<unsigned char> bytes(size_t(1.25 * 1152 + 7200));
  double total = 0.0;
  size_t written = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    // Setup and teardown lie inside the timed span. The settings must precede lame_init_params,
    // which derives the encoder's state from them.
    lame_global_flags* lame = lame_init();
    lame_set_in_samplerate(lame, 44100);
    lame_set_num_channels(lame, 2);
    lame_set_VBR(lame, vbr_off);
    lame_set_brate(lame, 192);
    lame_init_params(lame);
    // Reset for each iteration so that kbps describes one encode and not the sum of all.
    written = 0;
    for (int at = 0; at < frames; at += 1152) {
      // The last block is short: 26,460,000 frames make 22,968 full blocks and leave 864.
      const int n = std::min(1152, frames - at);
      for (int i = 0; i < n; ++i) {
        left[size_t(i)] = samples[size_t(at + i) * 2];
        right[size_t(i)] = samples[size_t(at + i) * 2 + 1];
      }
      // The result is a byte count, zero while LAME is still buffering and negative on error, so
      // only positive values are added. The bytes themselves are overwritten by the next call.
      const int r = lame_encode_buffer_ieee_float(lame, left.data(), right.data(), n, bytes.data(), int(bytes.size()));
      if (r > 0) written += size_t(r);
    }
    const int r = lame_encode_flush(lame, bytes.data(), int(bytes.size()));
    if (r > 0) written += size_t(r);
    lame_close(lame);
    const double seconds = since(start);
    state.SetIterationTime(seconds);
    total += seconds;
  }
  state.counters["x_realtime"] = kLongSeconds * double(state.iterations()) / total;
  // For scale, 14,400,000 bytes over 600 s come to 192 kbit/s.
  state.counters["kbps"] = double(written) * 8.0 / kLongSeconds / 1000.0;
}
BENCHMARK(BM_BareLame192)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

// libavcodec's "aac" alone at 256 kbit/s, no container.
void BM_BareLibavcodecAac256(benchmark::State& state) {
  const std::vector<float> samples = readInterleaved(stage().longSource);
  const int frames = int(samples.size() / 2);
  double total = 0.0;
  size_t written = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    const AVCodec* codec = avcodec_find_encoder_by_name("aac");
    AVCodecContext* context = avcodec_alloc_context3(codec);
    context->sample_rate = 44100;
    context->bit_rate = 256000;
    // Planar float: each channel has its own plane, which is why the loop below splits the
    // interleaved samples into data[0] and data[1].
    context->sample_fmt = AV_SAMPLE_FMT_FLTP;
    av_channel_layout_default(&context->ch_layout, 2);
    if (avcodec_open2(context, codec, nullptr) < 0) {
      state.SkipWithError("the aac encoder did not open");
      avcodec_free_context(&context);
      break;
    }
    AVFrame* frame = av_frame_alloc();
    // frame_size is set by avcodec_open2, so the frame can only be sized after opening. Sample
    // count, format and layout must all be set before av_frame_get_buffer allocates from them.
    frame->nb_samples = context->frame_size;
    frame->format = context->sample_fmt;
    av_channel_layout_copy(&frame->ch_layout, &context->ch_layout);
    av_frame_get_buffer(frame, 0);
    AVPacket* packet = av_packet_alloc();
    written = 0;
    // Takes packets until the encoder wants more input or, after the flush, reports its end. One
    // frame sent may yield no packet or several.
    auto drain = [&] {
      while (avcodec_receive_packet(context, packet) == 0) {
        written += size_t(packet->size);
        av_packet_unref(packet);
      }
    };
    int64_t pts = 0;
    for (int at = 0; at < frames; at += context->frame_size) {
      const int n = std::min(context->frame_size, frames - at);
      // The encoder may still hold a reference to the buffers of the last frame sent. This call
      // then gives the frame new ones, so the plane pointers have to be fetched after it.
      av_frame_make_writable(frame);
      float* l = reinterpret_cast<float*>(frame->data[0]);
      float* r = reinterpret_cast<float*>(frame->data[1]);
      for (int i = 0; i < context->frame_size; ++i) {
        // The tail is padded with silence to a full frame. At 1024 samples per frame, the last one
        // carries 864 samples and 160 zeros.
        l[i] = i < n ? samples[size_t(at + i) * 2] : 0.0f;
        r[i] = i < n ? samples[size_t(at + i) * 2 + 1] : 0.0f;
      }
      frame->pts = pts;
      pts += context->frame_size;
      avcodec_send_frame(context, frame);
      drain();
    }
    // A null frame puts the encoder into draining mode, and the drain that follows collects the
    // packets it had delayed.
    avcodec_send_frame(context, nullptr);
    drain();
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
    const double seconds = since(start);
    state.SetIterationTime(seconds);
    total += seconds;
  }
  state.counters["x_realtime"] = kLongSeconds * double(state.iterations()) / total;
  state.counters["kbps"] = double(written) * 8.0 / kLongSeconds / 1000.0;
}
BENCHMARK(BM_BareLibavcodecAac256)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

// One second of audio: what is left is the fixed cost of a track (the export
// set, its priming, the files).
void BM_ExportOneSecondTrack(benchmark::State& state) {
  Stage& s = stage();
  double total = 0.0;
  for (auto _ : state) {
    std::shared_ptr<TimedExportTask> task;
    // Timed by the same route as the long exports, but on track 1.
    const double seconds = s.exportTrack(1, 44100.0f, 16, 0, {}, "one.wav", task);
    if (task->getExportedFiles().size() != 1) {
      state.SkipWithError("the export failed");
      break;
    }
    state.SetIterationTime(seconds);
    total += seconds;
  }
  state.counters["ms_per_track"] = 1000.0 * total / double(state.iterations());
}
BENCHMARK(BM_ExportOneSecondTrack)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
