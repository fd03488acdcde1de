#include "Varnel/plugin/src/VarnelPlugin/UI/Spectrogram/ScrollingSpectrogramRenderer.h"

#include <vector>

#include "TsBase/Util/ResourceManager.h"

namespace UI {
inline namespace Varnel {
namespace SpectrogramGL {

GLuint compileShader(const GL::Functions& gl, GLenum stage, const String& resource) {
  if (!gl.complete) return 0;
  Util::ResourceManager::Resource source;
  try {
    source = Util::ResourceManager::GetInstance().GetResource(resource);
  } catch (...) {
    return 0;  // an unreadable override file counts as missing
  }
  if (!source.data) return 0;
  const GLuint shader = gl.CreateShader(stage);
  if (!shader) return 0;
  const GLchar* text = reinterpret_cast<const GLchar*>(source.data);
  const GLint length = GLint(source.size);
  gl.ShaderSource(shader, 1, &text, &length);
  gl.CompileShader(shader);
  GLint status = GL_FALSE;
  gl.GetShaderiv(shader, GL_COMPILE_STATUS, &status);
  if (status != GL_TRUE) {
    gl.DeleteShader(shader);
    return 0;
  }
  return shader;
}

GLuint makeColorMapTexture(const GL::Functions& gl, unsigned n) {
  if (!gl.complete || n == 0) return 0;
  GLuint texture = 0;
  gl.GenTextures(1, &texture);
  gl.BindTexture(GL_TEXTURE_1D, texture);
  gl.TexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl.TexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl.TexParameteri(GL_TEXTURE_1D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  const std::vector<uint32_t> zeros(n, 0u);
  gl.TexImage1D(GL_TEXTURE_1D, 0, GL_RGBA, GLsizei(n), 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, zeros.data());
  gl.BindTexture(GL_TEXTURE_1D, 0);
  return texture;
}

GLuint makeRingTexture(const GL::Functions& gl, int columns, int rows, GLint filter, GLint internalFormat,
                       GLenum format, unsigned bytesPerTexel) {
  if (!gl.complete || columns <= 0 || rows <= 0) return 0;
  const std::vector<uint8_t> zeros(size_t(columns) * size_t(rows) * bytesPerTexel, 0);
  GLuint texture = 0;
  gl.GenTextures(1, &texture);
  gl.BindTexture(GL_TEXTURE_2D, texture);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  gl.TexImage2D(GL_TEXTURE_2D, 0, internalFormat, columns, rows, 0, format, GL_UNSIGNED_BYTE, zeros.data());
  gl.BindTexture(GL_TEXTURE_2D, 0);
  return texture;
}

GLuint linkProgram(const GL::Functions& gl, const char* vertexResource, const char* fragmentResource) {
  if (!gl.complete) return 0;
  const GLuint vertex = compileShader(gl, GL_VERTEX_SHADER, String(vertexResource));
  const GLuint fragment = compileShader(gl, GL_FRAGMENT_SHADER, String(fragmentResource));
  GLuint program = gl.CreateProgram();
  if (program && vertex) gl.AttachShader(program, vertex);
  if (program && fragment) gl.AttachShader(program, fragment);
  if (vertex) gl.DeleteShader(vertex);
  if (fragment) gl.DeleteShader(fragment);
  GLint linked = GL_FALSE;
  if (program && vertex && fragment) {
    gl.LinkProgram(program);
    gl.GetProgramiv(program, GL_LINK_STATUS, &linked);
  }
  if (linked != GL_TRUE && program) {
    gl.DeleteProgram(program);
    program = 0;
  }
  return program;
}

void loadColorMap(const GL::Functions& gl, GLuint& texture, unsigned& width, const std::vector<uint32_t>& colors) {
  if (!gl.complete) return;
  if (!texture || width != colors.size()) {
    if (texture) gl.DeleteTextures(1, &texture);
    texture = makeColorMapTexture(gl, unsigned(colors.size()));
    width = texture ? unsigned(colors.size()) : 0;
  }
  if (!texture) return;
  gl.BindTexture(GL_TEXTURE_1D, texture);
  gl.TexSubImage1D(GL_TEXTURE_1D, 0, 0, GLsizei(colors.size()), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, colors.data());
  gl.BindTexture(GL_TEXTURE_1D, 0);
}

PlaneTextures::~PlaneTextures() {
  if (!gl || !gl->complete) return;
  if (texture) gl->DeleteTextures(1, &texture);
  if (colorTexture) gl->DeleteTextures(1, &colorTexture);
}

float DepthProbe::read(const GL::Functions& gl, int x, int y, int width, int height, float* sampleX,
                       float* sampleY) {
  float z = 1.0f;
  if (sampleX) *sampleX = 0.5f;
  if (sampleY) *sampleY = 0.5f;
  if (!gl.complete || x < 0 || y < 0 || x >= width || y >= height) return z;
  GLint samples = 0;
  gl.GetIntegerv(GL_SAMPLE_BUFFERS, &samples);
  if (samples <= 0 || !gl.hasFramebuffers) {
    gl.ReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &z);
    return z;
  }
  if (gl.GetMultisamplefv && sampleX && sampleY) {
    GLfloat at[2] = {0.5f, 0.5f};
    gl.GetMultisamplefv(GL_SAMPLE_POSITION, 0, at);
    if (at[0] >= 0.0f && at[0] <= 1.0f && at[1] >= 0.0f && at[1] <= 1.0f) {
      *sampleX = at[0];
      *sampleY = at[1];
    }
  }
  if (!framebuffer_) {
    gl.GenFramebuffers(1, &framebuffer_);
    gl.GenRenderbuffers(1, &depth_);
    gl.BindRenderbuffer(GL_RENDERBUFFER, depth_);
    gl.RenderbufferStorageMultisample(GL_RENDERBUFFER, 0, GL_DEPTH_COMPONENT24, 1, 1);
    gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
  }
  GLint drawn = 0, readBinding = 0;
  gl.GetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawn);
  gl.GetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readBinding);
  gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer_);
  gl.FramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
  gl.BindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(drawn));
  gl.BlitFramebuffer(x, y, x + 1, y + 1, 0, 0, 1, 1, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
  gl.BindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  gl.ReadPixels(0, 0, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &z);
  gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(drawn));
  gl.BindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(readBinding));
  return z;
}

void DepthProbe::release(const GL::Functions& gl) {
  if (!gl.complete) return;
  if (framebuffer_) gl.DeleteFramebuffers(1, &framebuffer_);
  if (depth_) gl.DeleteRenderbuffers(1, &depth_);
  framebuffer_ = depth_ = 0;
}

}  // namespace SpectrogramGL
}  // namespace Varnel
}  // namespace UI
