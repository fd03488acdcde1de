#version 120
// A grid vertex of the height field: (x, y) in model units, its height
// depth × heightScaling. s runs along the ring of texture columns and is
// wrapped per fragment; t follows the frequency rows.
attribute vec2 position;
attribute float depth;
uniform mat4 transformMatrix;
uniform float xOffset;
uniform float texOffsetS;
uniform float heightScaling;
varying vec2 texel;

void main() {
  texel = vec2((position.x + xOffset) * 0.5 + 0.5 + texOffsetS, position.y * 0.5 + 0.5);
  gl_Position = transformMatrix * vec4(position, depth * heightScaling, 1.0);
}
