// A texture as stored, texel for texel (diffuseMap_texture samples point-wise).
uniform sampler2D diffuseMap_texture;
in vec2 vTexCoord;
layout(location = 0) out vec4 outColor;

void main() {
    outColor = texture(diffuseMap_texture, vTexCoord);
}
