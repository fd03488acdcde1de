#version 120
// One plane's quad: corners in -1..1, placed by transformMatrix; local runs
// 0..1 from the left and bottom edges.
uniform mat4 transformMatrix;
varying vec2 local;

void main() {
  local = gl_Vertex.xy * 0.5 + 0.5;
  gl_Position = transformMatrix * vec4(gl_Vertex.xy, 0.0, 1.0);
}
