#include "TsAudio/Audio/Decode/MP3/LAMELibrary.h"

namespace Audio {

lame_global_flags* LAMELibrary::lame_init() { return ::lame_init(); }
int LAMELibrary::lame_init_params(lame_global_flags* gf) { return ::lame_init_params(gf); }
int LAMELibrary::lame_set_num_channels(lame_global_flags* gf, int channels) {
  return ::lame_set_num_channels(gf, channels);
}
int LAMELibrary::lame_set_in_samplerate(lame_global_flags* gf, int rate) { return ::lame_set_in_samplerate(gf, rate); }
int LAMELibrary::lame_set_out_samplerate(lame_global_flags* gf, int rate) {
  return ::lame_set_out_samplerate(gf, rate);
}
int LAMELibrary::lame_set_quality(lame_global_flags* gf, int quality) { return ::lame_set_quality(gf, quality); }
int LAMELibrary::lame_set_VBR(lame_global_flags* gf, vbr_mode mode) { return ::lame_set_VBR(gf, mode); }
int LAMELibrary::lame_set_brate(lame_global_flags* gf, int kbps) { return ::lame_set_brate(gf, kbps); }
int LAMELibrary::lame_set_VBR_mean_bitrate_kbps(lame_global_flags* gf, int kbps) {
  return ::lame_set_VBR_mean_bitrate_kbps(gf, kbps);
}
int LAMELibrary::lame_set_decode_only(lame_global_flags* gf, int on) { return ::lame_set_decode_only(gf, on); }
int LAMELibrary::lame_set_bWriteVbrTag(lame_global_flags* gf, int on) { return ::lame_set_bWriteVbrTag(gf, on); }
int LAMELibrary::lame_set_scale(lame_global_flags* gf, float scale) { return ::lame_set_scale(gf, scale); }
float LAMELibrary::lame_get_scale(const lame_global_flags* gf) { return ::lame_get_scale(gf); }
int LAMELibrary::lame_get_out_samplerate(const lame_global_flags* gf) { return ::lame_get_out_samplerate(gf); }
int LAMELibrary::lame_get_encoder_delay(const lame_global_flags* gf) { return ::lame_get_encoder_delay(gf); }
int LAMELibrary::lame_get_framesize(const lame_global_flags* gf) { return ::lame_get_framesize(gf); }

int LAMELibrary::lame_encode_buffer_ieee_float(lame_global_flags* gf, const float left[], const float right[],
                                               int samples, unsigned char* out, int outSize) {
  return ::lame_encode_buffer_ieee_float(gf, left, right, samples, out, outSize);
}

int LAMELibrary::lame_encode_buffer_interleaved_ieee_float(lame_global_flags* gf, const float pcm[], int samples,
                                                           unsigned char* out, int outSize) {
  return ::lame_encode_buffer_interleaved_ieee_float(gf, pcm, samples, out, outSize);
}

int LAMELibrary::lame_encode_flush(lame_global_flags* gf, unsigned char* out, int outSize) {
  return ::lame_encode_flush(gf, out, outSize);
}

size_t LAMELibrary::lame_get_lametag_frame(const lame_global_flags* gf, unsigned char* buffer, size_t size) {
  return ::lame_get_lametag_frame(gf, buffer, size);
}

int LAMELibrary::lame_close(lame_global_flags* gf) { return ::lame_close(gf); }

hip_t LAMELibrary::hip_decode_init() { return ::hip_decode_init(); }

int LAMELibrary::hip_decode1_headers(hip_t hip, unsigned char* mp3, size_t length, short left[], short right[],
                                     mp3data_struct* header) {
  return ::hip_decode1_headers(hip, mp3, length, left, right, header);
}

int LAMELibrary::hip_decode_exit(hip_t hip) { return ::hip_decode_exit(hip); }

}  // namespace Audio
