{
  "common": "common.glsl",
  "params": {
    "worldToView": "mat4",
    "viewToWorld": "mat4",
    "worldToViewInverseTranspose": "mat4",
    "viewToProjection": "mat4",
    "camFOV": "vec4",
    "camNear": "float",
    "camFar": "float",
    "viewportPixels": "vec4",
    "sceneAmbient": "vec4",
    "dissolveAmount": "float",
    "dissolveColor": "vec4",
    "time": "float",
    "insanityAmount": "float",
    "modelToWorld": "mat4",
    "alpha": "float",
    "worldToLightView": "mat4",
    "lightViewToLightProjection": "mat4",
    "Projective_texture": {
      "type": "texture",
      "filter": "linear",
      "wrap": "clamp"
    },
    "GBuffer1_texture": {
      "type": "texture",
      "filter": "point",
      "wrap": "clamp"
    },
    "GBuffer2_texture": {
      "type": "texture",
      "filter": "point",
      "wrap": "clamp"
    },
    "GBuffer3_texture": {
      "type": "texture",
      "filter": "point",
      "wrap": "clamp"
    },
    "LBuffer_texture": {
      "type": "texture",
      "filter": "point",
      "wrap": "clamp"
    },
    "diffuseMap_texture": {
      "type": "texture",
      "filter": "point",
      "wrap": "clamp"
    }
  },
  "techniques": {
    "CombineTest": [
      {
        "vs": "fullscreen.vert",
        "fs": "combine.frag",
        "state": {
          "cull": "none",
          "depthTest": false,
          "depthWrite": false
        }
      }
    ],
    "Decal": [
      {
        "vs": "decal.vert",
        "fs": "decal.frag",
        "state": {
          "cull": "front",
          "depth": "greaterequal",
          "depthWrite": false,
          "depthClamp": true,
          "blend": "alphaOverColor"
        }
      }
    ],
    "PointParticles": [
      {
        "vs": "particles.vert",
        "fs": "particles.frag",
        "state": {
          "cull": "none",
          "depthWrite": false,
          "blend": "alpha",
          "pointSize": true
        }
      }
    ],
    "ShowTexture": [
      {
        "vs": "fullscreen.vert",
        "fs": "showtexture.frag",
        "state": {
          "cull": "none",
          "depthTest": false,
          "depthWrite": false
        }
      }
    ]
  }
}
