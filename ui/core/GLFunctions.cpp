#include "ui/core/GLFunctions.h"

#include "ui/core/OpenGLWindow.h"

namespace UI {
namespace GL {

namespace {

template <typename F>
bool bind(F& slot, const char* name) {
  slot = reinterpret_cast<F>(Native::getOpenGLFunction(name));
  return slot != nullptr;
}

// The core name, else the extension's.
template <typename F>
bool bind(F& slot, const char* name, const char* extension) {
  return bind(slot, name) || bind(slot, extension);
}

}  // namespace

Functions load() {
  Functions f;
  bool ok = true;
  ok &= bind(f.Enable, "glEnable");
  ok &= bind(f.Disable, "glDisable");
  ok &= bind(f.DepthFunc, "glDepthFunc");
  ok &= bind(f.DepthMask, "glDepthMask");
  ok &= bind(f.DepthRange, "glDepthRange");
  ok &= bind(f.PixelStorei, "glPixelStorei");
  ok &= bind(f.ClearColor, "glClearColor");
  ok &= bind(f.ClearDepth, "glClearDepth");
  ok &= bind(f.Clear, "glClear");
  ok &= bind(f.GetIntegerv, "glGetIntegerv");
  ok &= bind(f.GetError, "glGetError");
  ok &= bind(f.ReadPixels, "glReadPixels");
  ok &= bind(f.Finish, "glFinish");
  ok &= bind(f.GenTextures, "glGenTextures");
  ok &= bind(f.DeleteTextures, "glDeleteTextures");
  ok &= bind(f.BindTexture, "glBindTexture");
  ok &= bind(f.TexParameteri, "glTexParameteri");
  ok &= bind(f.TexImage1D, "glTexImage1D");
  ok &= bind(f.TexImage2D, "glTexImage2D");
  ok &= bind(f.TexSubImage1D, "glTexSubImage1D");
  ok &= bind(f.TexSubImage2D, "glTexSubImage2D");
  ok &= bind(f.EnableClientState, "glEnableClientState");
  ok &= bind(f.DisableClientState, "glDisableClientState");
  ok &= bind(f.VertexPointer, "glVertexPointer");
  ok &= bind(f.DrawArrays, "glDrawArrays");
  ok &= bind(f.ActiveTexture, "glActiveTexture");
  ok &= bind(f.GenBuffers, "glGenBuffers");
  ok &= bind(f.DeleteBuffers, "glDeleteBuffers");
  ok &= bind(f.BindBuffer, "glBindBuffer");
  ok &= bind(f.BufferData, "glBufferData");
  ok &= bind(f.CreateShader, "glCreateShader");
  ok &= bind(f.DeleteShader, "glDeleteShader");
  ok &= bind(f.ShaderSource, "glShaderSource");
  ok &= bind(f.CompileShader, "glCompileShader");
  ok &= bind(f.GetShaderiv, "glGetShaderiv");
  ok &= bind(f.CreateProgram, "glCreateProgram");
  ok &= bind(f.DeleteProgram, "glDeleteProgram");
  ok &= bind(f.AttachShader, "glAttachShader");
  ok &= bind(f.LinkProgram, "glLinkProgram");
  ok &= bind(f.GetProgramiv, "glGetProgramiv");
  ok &= bind(f.UseProgram, "glUseProgram");
  ok &= bind(f.GetUniformLocation, "glGetUniformLocation");
  ok &= bind(f.Uniform1i, "glUniform1i");
  ok &= bind(f.Uniform1f, "glUniform1f");
  ok &= bind(f.Uniform2f, "glUniform2f");
  ok &= bind(f.UniformMatrix4fv, "glUniformMatrix4fv");
  f.complete = ok;

  bool fbo = true;
  fbo &= bind(f.GenFramebuffers, "glGenFramebuffers", "glGenFramebuffersEXT");
  fbo &= bind(f.DeleteFramebuffers, "glDeleteFramebuffers", "glDeleteFramebuffersEXT");
  fbo &= bind(f.BindFramebuffer, "glBindFramebuffer", "glBindFramebufferEXT");
  fbo &= bind(f.GenRenderbuffers, "glGenRenderbuffers", "glGenRenderbuffersEXT");
  fbo &= bind(f.DeleteRenderbuffers, "glDeleteRenderbuffers", "glDeleteRenderbuffersEXT");
  fbo &= bind(f.BindRenderbuffer, "glBindRenderbuffer", "glBindRenderbufferEXT");
  fbo &= bind(f.RenderbufferStorageMultisample, "glRenderbufferStorageMultisample",
              "glRenderbufferStorageMultisampleEXT");
  fbo &= bind(f.FramebufferRenderbuffer, "glFramebufferRenderbuffer", "glFramebufferRenderbufferEXT");
  fbo &= bind(f.CheckFramebufferStatus, "glCheckFramebufferStatus", "glCheckFramebufferStatusEXT");
  fbo &= bind(f.BlitFramebuffer, "glBlitFramebuffer", "glBlitFramebufferEXT");
  f.hasFramebuffers = fbo;
  return f;
}

}  // namespace GL
}  // namespace UI
