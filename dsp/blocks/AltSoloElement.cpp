/*
 * Runs each channel through its own second-order filter in double precision while the solo switch
 * is on, and leaves the samples untouched while it is off. Parameter callbacks rebuild one shared
 * set of six coefficients from the stored frequency, Q and linear gain, then hand it to every
 * filter. Processing converts a channel to doubles in a scratch block, filters it there and
 * converts it back.
 */
#include "dsp/blocks/AltSoloElement.h"

#include <cmath>

#include "dsp/kernels/BiquadCoeffs.h"
#include "math/IPPMemory.h"

namespace DSP {
namespace AltSolo {

namespace {

// The factor is ln(10) / 20, so 6 dB gives about 1.995. Below -400 dB the gain is exactly 0.
float GainFromDb(float db) { return db < -400.0f ? 0.0f : std::exp(db * 0.115129255f); }

}  // namespace

AltSolo::AltSolo(ElementHost* host, ChannelConfig config, float sampleRate)
    : ElementDispatcher(host, String("AltSolo"), config, 0, 0, sampleRate, 1) {
  registerFloatParam(kFreq, String("Alt Solo Freq"), value_range<float>(20.0f, 20000.0f), 200.0f, &frequency_,
                     &AltSolo::OnFrequency);
  registerFloatParam(kGain, String("Alt Solo Gain"), value_range<float>(-30.0f, 15.0f), 0.0f, &gainDb_,
                     &AltSolo::OnGain);
  registerFloatParam(kQ, String("Alt Solo Q"), value_range<float>(0.2f, 12.0f), 3.0f, &q_, &AltSolo::OnQ);
  registerBoolParam(kActive, String("Alt Solo Active"), false, &soloActive_);
  gain_ = GainFromDb(gainDb_);
  // The filters start on the default band, so that switching on at the
  // defaults solos it at once.
  ComputeBand(coefs_);
  for (unsigned c = 0; c < GetNumChannels(); ++c)
    filters_.push_back(std::make_shared<SmoothIIRFilter>(2, coefs_, 1, sampleRate));
  ownScratch_.resize(GetMaxBlockSize());
  finishParamRegistration();
}

AltSolo::~AltSolo() = default;

void AltSolo::ComputeBand(double* out) const {
  BiquadCoeffs band;
  ComputeBandPassBiquad(band, GetSampleRate(), frequency_, q_);
  // The gain goes into the numerator alone, which scales the output and leaves the poles where
  // frequency and Q put them.
  out[0] = band.b0 * gain_;
  out[1] = band.b1 * gain_;
  out[2] = band.b2 * gain_;
  out[3] = band.a0;
  out[4] = band.a1;
  out[5] = band.a2;
}

void AltSolo::OnGain(float db) {
  // Must be set before Recompute, because ComputeBand reads gain_ and not the decibel value.
  gain_ = GainFromDb(db);
  Recompute();
}

void AltSolo::Recompute() {
  ComputeBand(coefs_);
  for (auto& f : filters_) f->SetCoefficients(coefs_);
}

void AltSolo::GetCoefficients(std::vector<double>& out) const { out.assign(coefs_, coefs_ + 6); }

void AltSolo::ResetDSP() {
  for (auto& f : filters_) f->Reset();
}

// Room for one block of 8-byte doubles, as the channels take turns in a single scratch block.
unsigned AltSolo::GetExtraPoolMemorySize() { return 8u * GetMaxBlockSize(); }

void AltSolo::ProcessDSP(unsigned frames, float** channels) {
  if (!soloActive_ || frames == 0) return;
  ElementHost* host = GetHost();
  const unsigned bytes = frames * 8u;
  double* scratch = nullptr;
  if (host) {
    scratch = static_cast<double*>(host->Allocate(bytes));
  } else {
    if (ownScratch_.size() < frames) ownScratch_.resize(frames);
    scratch = ownScratch_.data();
  }
  const unsigned channelCount = static_cast<unsigned>(filters_.size());
  for (unsigned c = 0; c < channelCount; ++c) {
    IPP::Convert_32f64f(frames, channels[c], scratch);
    filters_[c]->Process(frames, scratch);
    IPP::Convert_64f32f(frames, scratch, channels[c]);
  }
  if (host) host->Free(scratch, bytes);
}

}  // namespace AltSolo
}  // namespace DSP
