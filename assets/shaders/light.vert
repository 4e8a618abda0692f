// Light volumes, placed by modelToWorld.
uniform mat4 modelToWorld;

void main() {
    vec4 world = modelToWorld * vec4(inPosition, 1.0);
    gl_Position = kvClip(viewToProjection * (worldToView * world));
}
