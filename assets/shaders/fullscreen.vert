// Geometry already in clip space (the full-screen quad and test quads).
out vec2 vTexCoord;

void main() {
    vTexCoord = inTexCoord0;
    gl_Position = kvClip(vec4(inPosition.xy, 0.0, 1.0));
}
