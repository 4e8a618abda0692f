// Depth only: colour writes are off in the passes that use it.
layout(location = 0) out vec4 outColor;

void main() {
    outColor = vec4(0.0);
}
