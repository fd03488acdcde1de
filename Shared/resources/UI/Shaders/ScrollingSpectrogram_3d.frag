#version 120
// The magnitude of the column under the fragment, coloured through the
// plane's map; outside validTxRange (which wraps when its start is past its
// end) nothing is drawn.
uniform sampler2D texture;
uniform sampler1D colorMap;
uniform vec2 validTxRange;
varying vec2 texel;

void main() {
  float s = fract(texel.x);
  bool inside = validTxRange.x <= validTxRange.y
      ? (s >= validTxRange.x && s <= validTxRange.y)
      : (s >= validTxRange.x || s <= validTxRange.y);
  if (!inside) discard;
  float m = clamp(texture2D(texture, vec2(s, texel.y)).r, 0.0, 1.0);
  gl_FragColor = vec4(texture1D(colorMap, m * (255.0 / 256.0) + 0.5 / 256.0).rgb, 1.0);
}
