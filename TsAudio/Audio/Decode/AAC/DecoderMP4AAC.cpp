#include "TsAudio/Audio/Decode/AAC/DecoderMP4AAC.h"

#include <algorithm>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
}

namespace AACDecoder {

struct DecoderMP4AAC::State {
  AVCodecContext* context = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  // Access units are copied here: the codec reads past the end of its input.
  std::vector<uint8_t> input;
  std::vector<const uint8_t*> configurations;
  std::vector<uint32_t> configurationBits;
  std::vector<uint8_t> configurationCopy;
  bool decoderFlag = true;
  bool draining = false;

  void Free() {
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
    draining = false;
  }

  // Interleaves as many whole frames of the decoded frame as the output
  // holds; the frames copied.
  checked_value<unsigned> CopyOut(array_ref<float> output) {
    const int channels = frame->ch_layout.nb_channels;
    const int samples = frame->nb_samples;
    if (samples < 0 || channels <= 0) return checked_value<unsigned>();
    const size_t copied = std::min(size_t(samples), output.count / size_t(channels));
    const size_t n = copied * size_t(channels);
    if (frame->format == AV_SAMPLE_FMT_FLTP) {
      for (size_t i = 0; i < n; ++i)
        output.data[i] = reinterpret_cast<const float*>(frame->extended_data[i % channels])[i / channels];
    } else if (frame->format == AV_SAMPLE_FMT_FLT) {
      std::memcpy(output.data, frame->extended_data[0], n * sizeof(float));
    } else {
      return checked_value<unsigned>();
    }
    return checked_value<unsigned>(unsigned(copied));
  }

  checked_value<unsigned> Receive(array_ref<float> output) {
    const int r = avcodec_receive_frame(context, frame);
    if (r == AVERROR(EAGAIN)) return checked_value<unsigned>(0u);
    if (r == AVERROR_EOF) {
      // Drained: ready for a new stream of units.
      avcodec_flush_buffers(context);
      draining = false;
      return checked_value<unsigned>(0u);
    }
    if (r < 0) return checked_value<unsigned>();
    checked_value<unsigned> frames = CopyOut(output);
    av_frame_unref(frame);
    return frames;
  }
};

DecoderMP4AAC::DecoderMP4AAC() : state_(new State) {}

DecoderMP4AAC::~DecoderMP4AAC() { state_->Free(); }

bool DecoderMP4AAC::BeginDecoding(array_ref<const uint8_t* const> configurations, array_ref<const uint32_t> sizes) {
  State& s = *state_;
  if (s.context || configurations.count != sizes.count) return false;
  const AVCodec* codec = avcodec_find_decoder_by_name("aac");
  if (!codec) return false;
  s.context = avcodec_alloc_context3(codec);
  s.frame = av_frame_alloc();
  s.packet = av_packet_alloc();
  if (!s.context || !s.frame || !s.packet) {
    s.Free();
    return false;
  }
  s.context->request_sample_fmt = AV_SAMPLE_FMT_FLTP;
  if (configurations.count > 0 && configurations.data[0] && sizes.data[0] > 0) {
    // The first layer's configuration; the codec decodes one layer.
    const size_t bytes = (size_t(sizes.data[0]) + 7) / 8;
    s.context->extradata = static_cast<uint8_t*>(av_mallocz(bytes + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!s.context->extradata) {
      s.Free();
      return false;
    }
    std::memcpy(s.context->extradata, configurations.data[0], bytes);
    s.context->extradata_size = int(bytes);
  }
  if (avcodec_open2(s.context, codec, nullptr) < 0) {
    s.Free();
    return false;
  }
  s.input.assign(kMaxAccessUnitBytes + AV_INPUT_BUFFER_PADDING_SIZE, 0);
  s.draining = false;
  return true;
}

bool DecoderMP4AAC::BeginDecodingFrom(const AVCodecContext* encoder) {
  State& s = *state_;
  if (!encoder || !encoder->extradata || encoder->extradata_size <= 0) return false;
  s.configurationCopy.assign(encoder->extradata, encoder->extradata + encoder->extradata_size);
  s.configurations.assign(1, s.configurationCopy.data());
  s.configurationBits.assign(1, uint32_t(encoder->extradata_size) * 8);
  return BeginDecoding(array_ref<const uint8_t* const>(s.configurations.data(), s.configurations.size()),
                       array_ref<const uint32_t>(s.configurationBits.data(), s.configurationBits.size()));
}

void DecoderMP4AAC::SetDecoderFlag(bool value) { state_->decoderFlag = value; }
bool DecoderMP4AAC::GetDecoderFlag() const { return state_->decoderFlag; }
bool DecoderMP4AAC::IsDecoding() const { return state_->context != nullptr; }

checked_value<unsigned> DecoderMP4AAC::Decode(array_ref<const uint8_t> accessUnit, array_ref<float> output) {
  State& s = *state_;
  if (!s.context || s.draining) return checked_value<unsigned>();
  if (!accessUnit.empty()) {
    if (!accessUnit.data || accessUnit.count > kMaxAccessUnitBytes) return checked_value<unsigned>();
    std::memcpy(s.input.data(), accessUnit.data, accessUnit.count);
    std::memset(s.input.data() + accessUnit.count, 0, AV_INPUT_BUFFER_PADDING_SIZE);
    s.packet->data = s.input.data();
    s.packet->size = int(accessUnit.count);
    const int r = avcodec_send_packet(s.context, s.packet);
    s.packet->data = nullptr;
    s.packet->size = 0;
    if (r < 0 && r != AVERROR(EAGAIN)) return checked_value<unsigned>();
  }
  return s.Receive(output);
}

checked_value<unsigned> DecoderMP4AAC::Flush(array_ref<float> output) {
  State& s = *state_;
  if (!s.context) return checked_value<unsigned>();
  if (!s.draining) {
    if (avcodec_send_packet(s.context, nullptr) < 0) return checked_value<unsigned>();
    s.draining = true;
  }
  return s.Receive(output);
}

void DecoderMP4AAC::EndDecoding() { state_->Free(); }

checked_value<unsigned> DecoderMP4AAC::GetDecoderDelay() const {
  // The codec's decoder adds no delay of its own: the encoder's padding
  // holds the whole transform delay.
  if (!state_->context) return checked_value<unsigned>();
  return checked_value<unsigned>(0u);
}

}  // namespace AACDecoder
