#version 120
// A label quad given as window points (x, y, window depth).
attribute vec3 position;
attribute vec2 texcoord;
uniform mat4 transformMatrix;
varying vec2 uv;

void main() {
  uv = texcoord;
  gl_Position = transformMatrix * vec4(position, 1.0);
}
