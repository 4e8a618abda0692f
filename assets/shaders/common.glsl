// Shared by every effect. Matrices arrive as the engine hands them over, so
// clip = viewToProjection * worldToView * modelToWorld * p. Vertex shaders
// write gl_Position through kvClip (row 0 of every target is its top row).
//
// G-buffer contract (the deferred frame):
//   GBuffer1  rgb albedo, a emissive weight
//   GBuffer2  xyz view-space normal, w specular weight
//   GBuffer3  xyz view-space position, w linear view depth
//   LBuffer   rgb accumulated diffuse + specular light (added by every light)
//   ShadowMap r   light-view depth of the nearest occluder
// CombineTest: albedo * (light + sceneAmbient) + albedo * emissive, then
// towards dissolveColor by dissolveAmount; insanityAmount wobbles the lookup
// with time.
uniform mat4 worldToView;
uniform mat4 viewToWorld;
uniform mat4 worldToViewInverseTranspose;
uniform mat4 viewToProjection;
uniform vec4 camFOV;
uniform float camNear;
uniform float camFar;
uniform vec4 viewportPixels;

#ifdef KV_VERTEX
layout(location = KV_LOC_POSITION) in vec3 inPosition;
layout(location = KV_LOC_NORMAL) in vec3 inNormal;
layout(location = KV_LOC_TANGENT) in vec3 inTangent;
layout(location = KV_LOC_BITANGENT) in vec3 inBitangent;
layout(location = 4) in vec2 inTexCoord0;
// instances: rows 0..2 of the model matrix, then of the normal matrix
layout(location = 5) in vec4 inModelRow0;
layout(location = 6) in vec4 inModelRow1;
layout(location = 7) in vec4 inModelRow2;
layout(location = 8) in vec3 inNormalRow0;
layout(location = 9) in vec3 inNormalRow1;
layout(location = 10) in vec3 inNormalRow2;
#endif
