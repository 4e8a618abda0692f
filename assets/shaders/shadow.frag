// The nearest occluder seen from the light, stored as the reciprocal of its
// light-view depth: the shadow map is cleared to 0, which then reads as "no
// occluder at any distance", and nearer occluders store larger values.
in vec3 vPositionView;
layout(location = 0) out vec4 outDepth;

void main() {
    outDepth = vec4(1.0 / max(vPositionView.z, 1e-4), 0.0, 0.0, 1.0);
}
