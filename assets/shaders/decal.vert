// The decal's box, placed by modelToWorld.
uniform mat4 modelToWorld;

void main() {
    gl_Position = kvClip(viewToProjection * (worldToView * (modelToWorld * vec4(inPosition, 1.0))));
}
