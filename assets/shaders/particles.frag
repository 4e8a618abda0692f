layout(location = 0) out vec4 outColor;

void main() {
    outColor = vec4(0.6, 0.6, 0.55, 0.35);
}
