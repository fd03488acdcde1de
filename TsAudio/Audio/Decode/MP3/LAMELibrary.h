#pragma once

#include <lame/lame.h>

#include "TsBase/Util/Path.h"

namespace Audio {

// The binding to the MP3 library: one forwarding operation per function used.
// The library is linked at build time; the folder is kept for callers that
// name where it lives.
class LAMELibrary {
 public:
  explicit LAMELibrary(Util::FolderPath folder) : folder_(std::move(folder)) {}
  LAMELibrary(const LAMELibrary&) = delete;
  LAMELibrary& operator=(const LAMELibrary&) = delete;

  const Util::FolderPath& GetFolder() const { return folder_; }

  lame_global_flags* lame_init();
  int lame_init_params(lame_global_flags* gf);
  int lame_set_num_channels(lame_global_flags* gf, int channels);
  int lame_set_in_samplerate(lame_global_flags* gf, int rate);
  int lame_set_out_samplerate(lame_global_flags* gf, int rate);
  int lame_set_quality(lame_global_flags* gf, int quality);
  int lame_set_VBR(lame_global_flags* gf, vbr_mode mode);
  int lame_set_brate(lame_global_flags* gf, int kbps);
  int lame_set_VBR_mean_bitrate_kbps(lame_global_flags* gf, int kbps);
  int lame_set_decode_only(lame_global_flags* gf, int on);
  int lame_set_bWriteVbrTag(lame_global_flags* gf, int on);
  int lame_set_scale(lame_global_flags* gf, float scale);
  float lame_get_scale(const lame_global_flags* gf);
  int lame_get_out_samplerate(const lame_global_flags* gf);
  int lame_get_encoder_delay(const lame_global_flags* gf);
  int lame_get_framesize(const lame_global_flags* gf);
  int lame_encode_buffer_ieee_float(lame_global_flags* gf, const float left[], const float right[], int samples,
                                    unsigned char* out, int outSize);
  int lame_encode_buffer_interleaved_ieee_float(lame_global_flags* gf, const float pcm[], int samples,
                                                unsigned char* out, int outSize);
  int lame_encode_flush(lame_global_flags* gf, unsigned char* out, int outSize);
  size_t lame_get_lametag_frame(const lame_global_flags* gf, unsigned char* buffer, size_t size);
  int lame_close(lame_global_flags* gf);
  hip_t hip_decode_init();
  // At most one frame, as 16-bit samples clipped to that range (the system
  // library has no float decoder).
  int hip_decode1_headers(hip_t hip, unsigned char* mp3, size_t length, short left[], short right[],
                          mp3data_struct* header);
  int hip_decode_exit(hip_t hip);

  static constexpr int kMaxFrameSamples = 1152;

 private:
  Util::FolderPath folder_;
};

}  // namespace Audio
