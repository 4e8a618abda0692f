// Objects, instanced (INSTANCED: model rows per instance), placed by
// modelToWorld, or already in world space (WORLD_SPACE). SHADOW draws from
// the light (worldToLightView, lightViewToLightProjection).
uniform mat4 modelToWorld;
uniform mat4 modelToWorldInverseTranspose;
uniform mat4 worldToLightView;
uniform mat4 lightViewToLightProjection;

out vec2 vTexCoord;
out vec3 vNormalView;
out vec3 vPositionView;
out vec3 vColor;

void main() {
    vec4 p = vec4(inPosition, 1.0);
    vec3 world;
    vec3 normal;
#if defined(INSTANCED)
    world = vec3(dot(inModelRow0, p), dot(inModelRow1, p), dot(inModelRow2, p));
    normal = vec3(dot(inNormalRow0, inNormal), dot(inNormalRow1, inNormal), dot(inNormalRow2, inNormal));
#elif defined(WORLD_SPACE)
    world = inPosition;
    normal = inNormal;
#else
    world = (modelToWorld * p).xyz;
    normal = (modelToWorldInverseTranspose * vec4(inNormal, 0.0)).xyz;
#endif
    vTexCoord = inTexCoord0;
    vColor = inNormal;
#if defined(SHADOW)
    vec4 view = worldToLightView * vec4(world, 1.0);
    vPositionView = view.xyz;
    vNormalView = normal;
    gl_Position = kvClip(lightViewToLightProjection * view);
#else
    vec4 view = worldToView * vec4(world, 1.0);
    vPositionView = view.xyz;
    vNormalView = (worldToViewInverseTranspose * vec4(normal, 0.0)).xyz;
    gl_Position = kvClip(viewToProjection * view);
#endif
}
