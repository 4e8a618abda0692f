// Albedo lit by the light buffer and the scene's ambient light, emissive on
// top, then dissolved towards dissolveColor; insanity wobbles the lookup.
uniform sampler2D GBuffer1_texture;
uniform sampler2D LBuffer_texture;
uniform vec4 sceneAmbient;
uniform float dissolveAmount;
uniform vec4 dissolveColor;
uniform float time;
uniform float insanityAmount;

layout(location = 0) out vec4 outColor;

void main() {
    vec2 size = viewportPixels.zw;
    vec2 uv = (gl_FragCoord.xy - viewportPixels.xy) / max(size, vec2(1.0));
    uv += insanityAmount * 0.01 * vec2(sin(time * 3.0 + uv.y * 40.0), cos(time * 2.0 + uv.x * 40.0));
    vec4 albedo = texture(GBuffer1_texture, uv);
    vec3 light = texture(LBuffer_texture, uv).rgb;
    vec3 color = albedo.rgb * (light + sceneAmbient.rgb) + albedo.rgb * albedo.a;
    outColor = vec4(mix(color, dissolveColor.rgb, clamp(dissolveAmount, 0.0, 1.0)), 1.0);
}
