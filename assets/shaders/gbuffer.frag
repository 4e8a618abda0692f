// Writes the G-buffer (see common.glsl). ALPHA_TEST drops texels below half
// alpha, so textured quads work on the screen layer too.
uniform sampler2D diffuseMap_texture;
uniform sampler2D normalMap_texture;
uniform sampler2D emissiveMap_texture;
uniform sampler2D specularMap_texture;

in vec2 vTexCoord;
in vec3 vNormalView;
in vec3 vPositionView;

layout(location = 0) out vec4 outAlbedo;
layout(location = 1) out vec4 outNormal;
layout(location = 2) out vec4 outPosition;

void main() {
    vec4 albedo = texture(diffuseMap_texture, vTexCoord);
#if defined(ALPHA_TEST)
    if (albedo.a < 0.5)
        discard;
#endif
    float emissive = texture(emissiveMap_texture, vTexCoord).r;
    float specular = texture(specularMap_texture, vTexCoord).r;
    outAlbedo = vec4(albedo.rgb, emissive);
    vec3 n = length(vNormalView) > 0.0 ? normalize(vNormalView) : vec3(0.0, 0.0, -1.0);
    outNormal = vec4(n, specular);
    outPosition = vec4(vPositionView, vPositionView.z);
}
