#pragma once

// The OpenGL 2.1 entry points the views draw with, looked up for the current
// context (the platform surface's, else the off-screen implementation's),
// so that no module links an OpenGL library. Load with a context current.

#include <GL/gl.h>
#include <GL/glext.h>

namespace UI {
namespace GL {

struct Functions {
  // Core 1.1.
  void (*Enable)(GLenum) = nullptr;
  void (*Disable)(GLenum) = nullptr;
  void (*DepthFunc)(GLenum) = nullptr;
  void (*DepthMask)(GLboolean) = nullptr;
  void (*DepthRange)(GLclampd, GLclampd) = nullptr;
  void (*PixelStorei)(GLenum, GLint) = nullptr;
  void (*ClearColor)(GLclampf, GLclampf, GLclampf, GLclampf) = nullptr;
  void (*ClearDepth)(GLclampd) = nullptr;
  void (*Clear)(GLbitfield) = nullptr;
  void (*GetIntegerv)(GLenum, GLint*) = nullptr;
  GLenum (*GetError)() = nullptr;
  void (*ReadPixels)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, GLvoid*) = nullptr;
  void (*Finish)() = nullptr;
  void (*GenTextures)(GLsizei, GLuint*) = nullptr;
  void (*DeleteTextures)(GLsizei, const GLuint*) = nullptr;
  void (*BindTexture)(GLenum, GLuint) = nullptr;
  void (*TexParameteri)(GLenum, GLenum, GLint) = nullptr;
  void (*TexImage1D)(GLenum, GLint, GLint, GLsizei, GLint, GLenum, GLenum, const GLvoid*) = nullptr;
  void (*TexImage2D)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const GLvoid*) = nullptr;
  void (*TexSubImage1D)(GLenum, GLint, GLint, GLsizei, GLenum, GLenum, const GLvoid*) = nullptr;
  void (*TexSubImage2D)(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const GLvoid*) = nullptr;
  void (*EnableClientState)(GLenum) = nullptr;
  void (*DisableClientState)(GLenum) = nullptr;
  void (*VertexPointer)(GLint, GLenum, GLsizei, const GLvoid*) = nullptr;
  void (*DrawArrays)(GLenum, GLint, GLsizei) = nullptr;
  // 1.3 and 1.5.
  PFNGLACTIVETEXTUREPROC ActiveTexture = nullptr;
  PFNGLGENBUFFERSPROC GenBuffers = nullptr;
  PFNGLDELETEBUFFERSPROC DeleteBuffers = nullptr;
  PFNGLBINDBUFFERPROC BindBuffer = nullptr;
  PFNGLBUFFERDATAPROC BufferData = nullptr;
  // 2.0 shaders.
  PFNGLCREATESHADERPROC CreateShader = nullptr;
  PFNGLDELETESHADERPROC DeleteShader = nullptr;
  PFNGLSHADERSOURCEPROC ShaderSource = nullptr;
  PFNGLCOMPILESHADERPROC CompileShader = nullptr;
  PFNGLGETSHADERIVPROC GetShaderiv = nullptr;
  PFNGLCREATEPROGRAMPROC CreateProgram = nullptr;
  PFNGLDELETEPROGRAMPROC DeleteProgram = nullptr;
  PFNGLATTACHSHADERPROC AttachShader = nullptr;
  PFNGLLINKPROGRAMPROC LinkProgram = nullptr;
  PFNGLGETPROGRAMIVPROC GetProgramiv = nullptr;
  PFNGLUSEPROGRAMPROC UseProgram = nullptr;
  PFNGLGETUNIFORMLOCATIONPROC GetUniformLocation = nullptr;
  PFNGLUNIFORM1IPROC Uniform1i = nullptr;
  PFNGLUNIFORM1FPROC Uniform1f = nullptr;
  PFNGLUNIFORM2FPROC Uniform2f = nullptr;
  PFNGLUNIFORMMATRIX4FVPROC UniformMatrix4fv = nullptr;
  // What the perspective views add: vertex attributes, multi-draws, partial
  // buffer updates, blending and smooth lines (hasPerspective).
  void (*BlendFunc)(GLenum, GLenum) = nullptr;
  void (*Hint)(GLenum, GLenum) = nullptr;
  void (*LineWidth)(GLfloat) = nullptr;
  PFNGLBUFFERSUBDATAPROC BufferSubData = nullptr;
  PFNGLMULTIDRAWELEMENTSPROC MultiDrawElements = nullptr;
  PFNGLGETATTRIBLOCATIONPROC GetAttribLocation = nullptr;
  PFNGLVERTEXATTRIBPOINTERPROC VertexAttribPointer = nullptr;
  PFNGLENABLEVERTEXATTRIBARRAYPROC EnableVertexAttribArray = nullptr;
  PFNGLDISABLEVERTEXATTRIBARRAYPROC DisableVertexAttribArray = nullptr;
  PFNGLUNIFORM4FPROC Uniform4f = nullptr;
  // Framebuffer objects (3.0, or the extension under its own names).
  PFNGLGENFRAMEBUFFERSPROC GenFramebuffers = nullptr;
  PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers = nullptr;
  PFNGLBINDFRAMEBUFFERPROC BindFramebuffer = nullptr;
  PFNGLGENRENDERBUFFERSPROC GenRenderbuffers = nullptr;
  PFNGLDELETERENDERBUFFERSPROC DeleteRenderbuffers = nullptr;
  PFNGLBINDRENDERBUFFERPROC BindRenderbuffer = nullptr;
  PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC RenderbufferStorageMultisample = nullptr;
  PFNGLFRAMEBUFFERRENDERBUFFERPROC FramebufferRenderbuffer = nullptr;
  PFNGLCHECKFRAMEBUFFERSTATUSPROC CheckFramebufferStatus = nullptr;
  PFNGLBLITFRAMEBUFFERPROC BlitFramebuffer = nullptr;

  // Whether every entry point up to the shaders was found; the framebuffer
  // ones are optional (hasFramebuffers).
  bool complete = false;
  bool hasFramebuffers = false;
  bool hasPerspective = false;
};

// The table for the current context; complete is false without one.
Functions load();
// The table from a given look-up of entry points by name.
Functions load(void* (*lookup)(const char* name));

}  // namespace GL
}  // namespace UI
