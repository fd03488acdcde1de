#version 120
// The pre-rendered text; its empty pixels leave colour and depth alone.
uniform sampler2D texture;
varying vec2 uv;

void main() {
  vec4 c = texture2D(texture, uv);
  if (c.a == 0.0) discard;
  gl_FragColor = c;
}
