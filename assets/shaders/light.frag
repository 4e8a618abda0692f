// One light into the light buffer (blended by adding). SPOT limits it to the
// cone, SHADOWS compares with the shadow map.
//
// Every light technique has two passes over the light's volume mesh. The
// first writes no colour: with the depth test "less" against the G-buffer's
// depth, a back face behind which the visible surface lies counts +1 in the
// stencil buffer and such a front face -1, so a pixel ends non-zero exactly
// where the visible surface lies inside the volume (also with the camera
// inside it). The second shades the back faces where the stencil is not zero.
// The lighting pass clears the stencil before every light.
uniform sampler2D GBuffer1_texture;
uniform sampler2D GBuffer2_texture;
uniform sampler2D GBuffer3_texture;
uniform sampler2D ShadowMap_texture;
uniform float spotInnerAngleCos;
uniform float spotOuterAngleCos;
uniform vec4 lightDiffuseColor;
uniform vec4 lightSpecularColor;
uniform float spotFalloff;
uniform float lightFalloffBegin;
uniform float lightFalloffEnd;
uniform vec4 lightPosition_ViewSpace;
uniform vec4 spotDirection_ViewSpace;
uniform mat4 worldToLightView;
uniform mat4 lightViewToLightProjection;

layout(location = 0) out vec4 outLight;

void main() {
    vec2 uv = (gl_FragCoord.xy - viewportPixels.xy) / max(viewportPixels.zw, vec2(1.0));
    vec3 position = texture(GBuffer3_texture, uv).xyz;
    vec4 normalSpec = texture(GBuffer2_texture, uv);
    vec3 toLight = lightPosition_ViewSpace.xyz - position;
    float distance = length(toLight);
    vec3 l = distance > 0.0 ? toLight * (1.0 / distance) : vec3(0.0);
    float attenuation = 1.0 - clamp((distance - lightFalloffBegin) / max(lightFalloffEnd - lightFalloffBegin, 1e-4), 0.0, 1.0);
#if defined(SPOT)
    // spotDirection points from the cone back towards the light, as l does;
    // the light hands it over normalized.
    float c = dot(l, spotDirection_ViewSpace.xyz);
    float cone = clamp((c - spotOuterAngleCos) / max(spotInnerAngleCos - spotOuterAngleCos, 1e-4), 0.0, 1.0);
    attenuation *= pow(cone, max(spotFalloff, 0.0) * 0.1);
#endif
#if defined(SHADOWS)
    vec4 world = viewToWorld * vec4(position, 1.0);
    vec4 lightView = worldToLightView * world;
    vec4 clip = lightViewToLightProjection * lightView;
    float perspective = 1.0 / clip.w;
    vec2 shadowUv = vec2(clip.x * perspective * 0.5 + 0.5, 0.5 - clip.y * perspective * 0.5);
    float occluder = texture(ShadowMap_texture, shadowUv).r;  // 1 / depth, 0 for none
    if (occluder > 0.0 && lightView.z * occluder > 1.0 + 0.02 * occluder + 0.01)
        attenuation = 0.0;
#endif
    vec3 n = normalSpec.xyz;
    float diffuse = max(dot(n, l), 0.0);
    vec3 h = normalize(l + normalize(-position));
    // The 16th power by squaring: four products where a general power
    // takes a logarithm and an exponential.
    float s2 = max(dot(n, h), 0.0);
    s2 *= s2;
    s2 *= s2;
    s2 *= s2;
    float specular = s2 * s2 * normalSpec.w;
    outLight = vec4(attenuation * (diffuse * lightDiffuseColor.rgb + specular * lightSpecularColor.rgb), 1.0);
}
