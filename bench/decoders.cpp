// Decoding throughput: ten minutes of 24-bit stereo audio as WAV, FLAC and Ogg
// Vorbis, through this system's decoders, libsndfile and FFmpeg directly.

#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <stdlib.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "TsAudio/Audio/Decode/FLAC/Decoder.h"
#include "TsAudio/Audio/Decode/OGG/Decoder.h"
#include "TsAudio/Audio/Decode/WAV/Decoder.h"

namespace {

// 600 s at 44100 Hz is 26460000 frames; at 2 channels of 3 bytes the WAV holds about 159 MB of
// samples.
const int kSeconds = 600;
const int kRate = 44100;
// Frames per read, not samples: the stereo buffers hold 8192 * 2 = 16384 floats.
const uint32_t kBlock = 8192;

// Paths of the three test files. The destructor does nothing if no folder was made; otherwise it
// unlinks each file first, because rmdir only removes an empty folder.
struct Files {
  std::string folder, wav, flac, ogg;
  bool ok = false;
  ~Files() {
    if (folder.empty()) return;
    unlink(wav.c_str());
    unlink(flac.c_str());
    unlink(ogg.c_str());
    rmdir(folder.c_str());
  }
};

// Makes the files once, on the first call, which comes before any timed loop. Later calls return
// the same object, with ok still false if a step failed, so a failed setup is not tried again for
// each benchmark.
const Files& GetFiles() {
  static Files files;
  static std::once_flag once;
  std::call_once(once, [] {
    char tmpl[] = "/tmp/TsDecodeBenchXXXXXX";
    if (!mkdtemp(tmpl)) return;
    files.folder = tmpl;
    files.wav = files.folder + "/ten.wav";
    files.flac = files.folder + "/ten.flac";
    files.ogg = files.folder + "/ten.ogg";
    const std::string synth = "sox -n -r " + std::to_string(kRate) + " -c 2 -b 24 " + files.wav + " synth " +
                              std::to_string(kSeconds) + " sine 220 pinknoise vol 0.5 >/dev/null 2>&1";
    // The FLAC and Ogg files are both encoded from the WAV, so the formats carry the same
    // material. The first command that fails stops the chain and leaves ok false.
    files.ok = std::system(synth.c_str()) == 0 &&
               std::system(("sox " + files.wav + " " + files.flac + " >/dev/null 2>&1").c_str()) == 0 &&
               std::system(("sox " + files.wav + " " + files.ogg + " >/dev/null 2>&1").c_str()) == 0;
  });
  return files;
}

// Works for a decoder type that can be built from a file path and has Sync and
// ReadFloatInterleaved. A new one is made in each iteration, so opening the file is part of the
// time, as it is for the other two libraries.
template <typename DecoderT>
void OwnDecoder(benchmark::State& state, const std::string& path) {
  if (!GetFiles().ok) return state.SkipWithError("sox could not make the files");
  std::vector<float> buf(size_t(kBlock) * 2);
  int64_t frames = 0;
  for (auto _ : state) {
    DecoderT d(Util::FilePath(path.c_str()));
    d.Sync();
    uint32_t got = 0;
    // The last read may be short; only a count of 0 ends the file.
    do {
      d.ReadFloatInterleaved(kBlock, buf.data(), &got);
      frames += got;
    } while (got > 0);
    benchmark::DoNotOptimize(buf.data());
  }
  // frames has been summed over all the iterations, so it is passed on without multiplying by
  // their number.
  state.SetItemsProcessed(frames);
}

void SndFile(benchmark::State& state, const std::string& path) {
  if (!GetFiles().ok) return state.SkipWithError("sox could not make the files");
  std::vector<float> buf(size_t(kBlock) * 2);
  int64_t frames = 0;
  for (auto _ : state) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return state.SkipWithError("libsndfile could not open the file");
    // sf_readf_float counts in frames, where sf_read_float would count single samples, so the
    // total compares directly with the other decoders'.
    sf_count_t got = 0;
    while ((got = sf_readf_float(f, buf.data(), kBlock)) > 0) frames += got;
    sf_close(f);
    benchmark::DoNotOptimize(buf.data());
  }
  state.SetItemsProcessed(frames);
}

// FFmpeg's own demux and decode, converted to interleaved float as the others deliver.
void FFmpeg(benchmark::State& state, const std::string& path) {
  if (!GetFiles().ok) return state.SkipWithError("sox could not make the files");
  std::vector<float> buf;
  int64_t frames = 0;
  for (auto _ : state) {
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) return state.SkipWithError("FFmpeg could not open");
    avformat_find_stream_info(fmt, nullptr);
    const AVCodec* codec = nullptr;
    // The two -1 values ask for no particular stream and no related one. The call returns the
    // stream's index and also fills in the matching decoder.
    const int stream = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    // Copies the stream's rate, layout and codec setup data into the context, which has to happen
    // before the codec is opened.
    avcodec_parameters_to_context(ctx, fmt->streams[stream]->codecpar);
    avcodec_open2(ctx, codec, nullptr);
    SwrContext* swr = nullptr;
    // Layout and rate are the same on both sides, so only the sample format changes, for example
    // from one plane per channel to interleaved float. With no rate change, each frame gives as
    // many samples as it takes.
    swr_alloc_set_opts2(&swr, &ctx->ch_layout, AV_SAMPLE_FMT_FLT, ctx->sample_rate, &ctx->ch_layout, ctx->sample_fmt,
                        ctx->sample_rate, 0, nullptr);
    swr_init(swr);
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // One packet can yield no frame, one or several, so this receives until the decoder wants more
    // input or has ended. Emptying it after each packet also keeps the next send from being
    // refused.
    auto drain = [&] {
      while (avcodec_receive_frame(ctx, frame) == 0) {
        // buf lives outside the loop and resize keeps its capacity, so allocation stops once the
        // largest frame has been seen.
        buf.resize(size_t(frame->nb_samples) * ctx->ch_layout.nb_channels);
        uint8_t* out = reinterpret_cast<uint8_t*>(buf.data());
        frames += swr_convert(swr, &out, frame->nb_samples, const_cast<const uint8_t**>(frame->extended_data),
                              frame->nb_samples);
        av_frame_unref(frame);
      }
    };
    while (av_read_frame(fmt, pkt) >= 0) {
      // Packets of other streams, such as cover art, are skipped but still unreferenced below.
      if (pkt->stream_index == stream) {
        avcodec_send_packet(ctx, pkt);
        drain();
      }
      av_packet_unref(pkt);
    }
    // A null packet tells the decoder that the input has ended. It then releases the frames it was
    // holding back, which the final drain counts; without this the tail could be lost.
    avcodec_send_packet(ctx, nullptr);
    drain();
    // Everything is freed within the iteration, so setup and teardown are timed here as with the
    // other decoders.
    av_frame_free(&frame);
    av_packet_free(&pkt);
    swr_free(&swr);
    avcodec_free_context(&ctx);
    avformat_close_input(&fmt);
    benchmark::DoNotOptimize(buf.data());
  }
  state.SetItemsProcessed(frames);
}

// The nine wrappers pair each format with each decoder. Their GetFiles call makes the files if
// need be, and the function they call checks ok before it opens the path.
void BM_Wav24_Own(benchmark::State& s) { OwnDecoder<Audio::Decode::WAV::Decoder>(s, GetFiles().wav); }
void BM_Wav24_SndFile(benchmark::State& s) { SndFile(s, GetFiles().wav); }
void BM_Wav24_FFmpeg(benchmark::State& s) { FFmpeg(s, GetFiles().wav); }
void BM_Flac24_Own(benchmark::State& s) { OwnDecoder<Audio::Decode::FLAC::Decoder>(s, GetFiles().flac); }
void BM_Flac24_SndFile(benchmark::State& s) { SndFile(s, GetFiles().flac); }
void BM_Flac24_FFmpeg(benchmark::State& s) { FFmpeg(s, GetFiles().flac); }
void BM_Vorbis_Own(benchmark::State& s) { OwnDecoder<Audio::Decode::Ogg::Decoder>(s, GetFiles().ogg); }
void BM_Vorbis_SndFile(benchmark::State& s) { SndFile(s, GetFiles().ogg); }
void BM_Vorbis_FFmpeg(benchmark::State& s) { FFmpeg(s, GetFiles().ogg); }

BENCHMARK(BM_Wav24_Own)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Wav24_SndFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Wav24_FFmpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Flac24_Own)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Flac24_SndFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Flac24_FFmpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Vorbis_Own)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Vorbis_SndFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Vorbis_FFmpeg)->Unit(benchmark::kMillisecond);

}  // namespace
