#version 120
uniform vec4 lineColor;

void main() {
  gl_FragColor = lineColor;
}
