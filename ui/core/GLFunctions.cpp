/*
 * Fills a table of OpenGL entry points by name. Each name passes through bind, which stores the
 * pointer and reports whether it was found, and load sums the reports up in three flags: the basic
 * set, the perspective additions and the framebuffer objects. A pointer that was not found is
 * null, so the matching flag has to be checked before a group is used.
 */
#include "ui/core/GLFunctions.h"

#include "ui/core/OpenGLWindow.h"

namespace UI {
namespace GL {

namespace {

typedef void* (*Lookup)(const char*);

// The slot is overwritten on failure too, with null. The cast checks nothing against the real
// function, so name and slot type must be matched by hand.
template <typename F>
bool bind(Lookup lookup, F& slot, const char* name) {
  slot = reinterpret_cast<F>(lookup(name));
  return slot != nullptr;
}

// The core name, else the extension's.
template <typename F>
bool bind(Lookup lookup, F& slot, const char* name, const char* extension) {
  // The second look-up runs only when the first fails, so the core function wins when both names
  // exist, and the slot is null when neither does.
  return bind(lookup, slot, name) || bind(lookup, slot, extension);
}

void* currentContextLookup(const char* name) { return Native::getOpenGLFunction(name); }

}  // namespace

// Nothing is cached: each call looks every name up again and returns a new table, which suits a
// change of context.
Functions load() { return load(&currentContextLookup); }

// The look-up is called without a test, so it must not be null.
Functions load(void* (*lookup)(const char* name)) {
  Functions f;
  bool ok = true;
  // Using &= rather than && keeps the look-ups going after a miss. If only glFinish is absent, the
  // flag ends false but the other slots are still filled.
  ok &= bind(lookup, f.Enable, "glEnable");
  ok &= bind(lookup, f.Disable, "glDisable");
  ok &= bind(lookup, f.DepthFunc, "glDepthFunc");
  ok &= bind(lookup, f.DepthMask, "glDepthMask");
  ok &= bind(lookup, f.DepthRange, "glDepthRange");
  ok &= bind(lookup, f.PixelStorei, "glPixelStorei");
  ok &= bind(lookup, f.ClearColor, "glClearColor");
  ok &= bind(lookup, f.ClearDepth, "glClearDepth");
  ok &= bind(lookup, f.Clear, "glClear");
  ok &= bind(lookup, f.GetIntegerv, "glGetIntegerv");
  ok &= bind(lookup, f.GetError, "glGetError");
  ok &= bind(lookup, f.ReadPixels, "glReadPixels");
  ok &= bind(lookup, f.Finish, "glFinish");
  ok &= bind(lookup, f.GenTextures, "glGenTextures");
  ok &= bind(lookup, f.DeleteTextures, "glDeleteTextures");
  ok &= bind(lookup, f.BindTexture, "glBindTexture");
  ok &= bind(lookup, f.TexParameteri, "glTexParameteri");
  ok &= bind(lookup, f.TexImage1D, "glTexImage1D");
  ok &= bind(lookup, f.TexImage2D, "glTexImage2D");
  ok &= bind(lookup, f.TexSubImage1D, "glTexSubImage1D");
  ok &= bind(lookup, f.TexSubImage2D, "glTexSubImage2D");
  ok &= bind(lookup, f.EnableClientState, "glEnableClientState");
  ok &= bind(lookup, f.DisableClientState, "glDisableClientState");
  ok &= bind(lookup, f.VertexPointer, "glVertexPointer");
  ok &= bind(lookup, f.DrawArrays, "glDrawArrays");
  ok &= bind(lookup, f.ActiveTexture, "glActiveTexture");
  ok &= bind(lookup, f.GenBuffers, "glGenBuffers");
  ok &= bind(lookup, f.DeleteBuffers, "glDeleteBuffers");
  ok &= bind(lookup, f.BindBuffer, "glBindBuffer");
  ok &= bind(lookup, f.BufferData, "glBufferData");
  // The shader functions count towards the basic set, so a context without them is reported as
  // incomplete even if everything above was found.
  ok &= bind(lookup, f.CreateShader, "glCreateShader");
  ok &= bind(lookup, f.DeleteShader, "glDeleteShader");
  ok &= bind(lookup, f.ShaderSource, "glShaderSource");
  ok &= bind(lookup, f.CompileShader, "glCompileShader");
  ok &= bind(lookup, f.GetShaderiv, "glGetShaderiv");
  ok &= bind(lookup, f.CreateProgram, "glCreateProgram");
  ok &= bind(lookup, f.DeleteProgram, "glDeleteProgram");
  ok &= bind(lookup, f.AttachShader, "glAttachShader");
  ok &= bind(lookup, f.LinkProgram, "glLinkProgram");
  ok &= bind(lookup, f.GetProgramiv, "glGetProgramiv");
  ok &= bind(lookup, f.UseProgram, "glUseProgram");
  ok &= bind(lookup, f.GetUniformLocation, "glGetUniformLocation");
  ok &= bind(lookup, f.Uniform1i, "glUniform1i");
  ok &= bind(lookup, f.Uniform1f, "glUniform1f");
  ok &= bind(lookup, f.Uniform2f, "glUniform2f");
  ok &= bind(lookup, f.UniformMatrix4fv, "glUniformMatrix4fv");
  f.complete = ok;

  // Counted separately, so a miss here leaves complete untouched.
  bool perspective = true;
  perspective &= bind(lookup, f.BlendFunc, "glBlendFunc");
  perspective &= bind(lookup, f.Hint, "glHint");
  perspective &= bind(lookup, f.LineWidth, "glLineWidth");
  perspective &= bind(lookup, f.BufferSubData, "glBufferSubData");
  perspective &= bind(lookup, f.MultiDrawElements, "glMultiDrawElements");
  perspective &= bind(lookup, f.GetAttribLocation, "glGetAttribLocation");
  perspective &= bind(lookup, f.VertexAttribPointer, "glVertexAttribPointer");
  perspective &= bind(lookup, f.EnableVertexAttribArray, "glEnableVertexAttribArray");
  perspective &= bind(lookup, f.DisableVertexAttribArray, "glDisableVertexAttribArray");
  perspective &= bind(lookup, f.Uniform4f, "glUniform4f");
  // Includes the basic set: with glMultiDrawElements missing, complete can be true and this false;
  // with glClear missing, both are false.
  f.hasPerspective = ok && perspective;

  bool fbo = true;
  // Each function picks its name on its own, so a table may mix core and EXT pointers.
  fbo &= bind(lookup, f.GenFramebuffers, "glGenFramebuffers", "glGenFramebuffersEXT");
  fbo &= bind(lookup, f.DeleteFramebuffers, "glDeleteFramebuffers", "glDeleteFramebuffersEXT");
  fbo &= bind(lookup, f.BindFramebuffer, "glBindFramebuffer", "glBindFramebufferEXT");
  fbo &= bind(lookup, f.GenRenderbuffers, "glGenRenderbuffers", "glGenRenderbuffersEXT");
  fbo &= bind(lookup, f.DeleteRenderbuffers, "glDeleteRenderbuffers", "glDeleteRenderbuffersEXT");
  fbo &= bind(lookup, f.BindRenderbuffer, "glBindRenderbuffer", "glBindRenderbufferEXT");
  // Multisample storage and blitting come from EXT extensions separate from the one for basic
  // framebuffer objects. A context may therefore offer the others and still end with the flag
  // false.
  fbo &= bind(lookup, f.RenderbufferStorageMultisample, "glRenderbufferStorageMultisample",
              "glRenderbufferStorageMultisampleEXT");
  fbo &= bind(lookup, f.FramebufferRenderbuffer, "glFramebufferRenderbuffer", "glFramebufferRenderbufferEXT");
  fbo &= bind(lookup, f.CheckFramebufferStatus, "glCheckFramebufferStatus", "glCheckFramebufferStatusEXT");
  fbo &= bind(lookup, f.BlitFramebuffer, "glBlitFramebuffer", "glBlitFramebufferEXT");
  // Unlike hasPerspective, this does not include the basic set and can be true while complete is
  // false, so code that needs both must check both.
  f.hasFramebuffers = fbo;
  return f;
}

}  // namespace GL
}  // namespace UI
