/*
 * Collects the steps of an operation until the first failure, after which push, pop and later
 * failures change nothing, so describe still names the steps that were open when it failed.
 */
#include "TsBase/Util/ErrorTrail.h"

#include <cstdio>

void ErrorTrail::fail(const String& text, int kind, int detail) {
  if (failed_) return;
  failed_ = true;
  failureText_ = text;
  kind_ = kind;
  detail_ = detail;
}

void ErrorTrail::push(String&& step) {
  if (!failed_) steps_.push_back(std::move(step));
}

void ErrorTrail::pop(const String& step) {
  if (!failed_ && !steps_.empty() && steps_.back() == step) steps_.pop_back();
}

// Built by concatenation, so that '%' in names and texts stays as it is.
String ErrorTrail::describe() const {
  String d = name_;
  for (size_t i = 0; i < steps_.size(); ++i) {
    if (i > 0 || !name_.IsEmpty()) d += String(":");
    d += steps_[i];
  }
  if (failed_) {
    if (!name_.IsEmpty() || !steps_.empty()) d += String(":");
    d += failureText_;
    if (kind_.valid() && kind_.get() != 0) {
      // Colon, "0x", up to 8 digits and the ending zero take 12 of the 16 bytes.
      char hex[16];
      std::snprintf(hex, sizeof(hex), ":0x%X", static_cast<unsigned>(kind_.get()));
      d += String(hex);
    }
  }
  return d;
}
