// Light-view depth of the nearest occluder into the shadow map.
in vec3 vPositionView;
layout(location = 0) out vec4 outDepth;

void main() {
    outDepth = vec4(vPositionView.z, 0.0, 0.0, 1.0);
}
