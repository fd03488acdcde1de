#version 120
// The ring of columns from texOffsetS on; S outside validTxRange (an interval
// that wraps when its start is past its end) and texels never written
// (alpha 0) hold no data. The magnitude picks the colour and, as 1 - m, the
// depth, so the loudest plane is in front.
uniform sampler2D texture;
uniform sampler1D colorMap;
uniform float texOffsetS;
uniform vec2 validTxRange;
varying vec2 local;

void main() {
  float s = local.x + texOffsetS;
  float f = fract(s);
  bool inside = validTxRange.x <= validTxRange.y
      ? (f >= validTxRange.x && f <= validTxRange.y)
      : (f >= validTxRange.x || f <= validTxRange.y);
  if (!inside) discard;
  vec4 texel = texture2D(texture, vec2(s, local.y));
  if (texel.a < 0.5) discard;
  float m = clamp(texel.r, 0.0, 1.0);
  gl_FragColor = vec4(texture1D(colorMap, m).rgb, 1.0);
  gl_FragDepth = 1.0 - m;
}
