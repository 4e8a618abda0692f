// Projects Projective_texture along the decal's view onto the albedo of the
// surface beneath, inside the decal's box only: the box is the unit cube
// placed by modelToWorld, the texture coordinate comes from the projector
// (worldToLightView, lightViewToLightProjection).
uniform sampler2D Projective_texture;
uniform sampler2D GBuffer3_texture;
uniform float alpha;
uniform mat4 modelToWorld;
uniform mat4 worldToLightView;
uniform mat4 lightViewToLightProjection;

layout(location = 0) out vec4 outAlbedo;

void main() {
    vec2 uv = (gl_FragCoord.xy - viewportPixels.xy) / max(viewportPixels.zw, vec2(1.0));
    vec4 world = viewToWorld * vec4(texture(GBuffer3_texture, uv).xyz, 1.0);
    vec3 local = (inverse(modelToWorld) * world).xyz;
    if (any(greaterThan(abs(local), vec3(0.5))))
        discard;
    vec4 clip = lightViewToLightProjection * (worldToLightView * world);
    if (clip.w <= 0.0)
        discard;
    vec2 ndc = clip.xy / clip.w;
    if (any(greaterThan(abs(ndc), vec2(1.0))))
        discard;
    vec4 texel = texture(Projective_texture, vec2(ndc.x * 0.5 + 0.5, 0.5 - ndc.y * 0.5));
    outAlbedo = vec4(texel.rgb, texel.a * alpha);
}
