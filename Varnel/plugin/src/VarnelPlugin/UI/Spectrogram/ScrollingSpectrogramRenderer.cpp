/*
 * Creates OpenGL objects for the spectrogram renderers, a shader compiled from a named resource
 * and an empty colour map texture, and reports failure as 0 instead of throwing.
 */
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
  // The length is passed explicitly, so the resource needs no terminating zero.
  const GLint length = GLint(source.size);
  gl.ShaderSource(shader, 1, &text, &length);
  gl.CompileShader(shader);
  GLint status = GL_FALSE;
  gl.GetShaderiv(shader, GL_COMPILE_STATUS, &status);
  if (status != GL_TRUE) {
    // Deleted here because the caller gets only 0 and could not free it.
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
  // GL_BGRA with the reversed packed type reads each 32-bit word as 0xAARRGGBB, whatever the
  // machine's byte order.
  gl.TexImage1D(GL_TEXTURE_1D, 0, GL_RGBA, GLsizei(n), 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, zeros.data());
  // Leaves no 1D texture bound; an earlier binding is not restored.
  gl.BindTexture(GL_TEXTURE_1D, 0);
  return texture;
}

}  // namespace SpectrogramGL
}  // namespace Varnel
}  // namespace UI
