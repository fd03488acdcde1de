#version 120
// Axis lines given as window points (x, y, window depth).
attribute vec3 position;
uniform mat4 transformMatrix;

void main() {
  gl_Position = transformMatrix * vec4(position, 1.0);
}
