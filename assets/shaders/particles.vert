// Dust: points in world space.
void main() {
    gl_PointSize = 2.0;
    gl_Position = kvClip(viewToProjection * (worldToView * vec4(inPosition, 1.0)));
}
