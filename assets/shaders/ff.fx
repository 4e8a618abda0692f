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
    "modelToWorld": "mat4",
    "modelToWorldInverseTranspose": "mat4",
    "diffuseMap_texture": {
      "type": "texture",
      "filter": "linear",
      "wrap": "repeat"
    },
    "normalMap_texture": {
      "type": "texture",
      "filter": "linear",
      "wrap": "repeat"
    },
    "emissiveMap_texture": {
      "type": "texture",
      "filter": "linear",
      "wrap": "repeat"
    },
    "specularMap_texture": {
      "type": "texture",
      "filter": "linear",
      "wrap": "repeat"
    },
    "worldToLightView": "mat4",
    "lightViewToLightProjection": "mat4"
  },
  "techniques": {
    "Crappy": [
      {
        "vs": "object.vert",
        "fs": "gbuffer.frag",
        "defines": [
          "INSTANCED"
        ]
      }
    ],
    "CrappyShadow": [
      {
        "vs": "object.vert",
        "fs": "shadow.frag",
        "defines": [
          "INSTANCED",
          "SHADOW"
        ],
        "state": {
          "cull": "none"
        }
      }
    ],
    "CrappyZPrePass": [
      {
        "vs": "object.vert",
        "fs": "depthonly.frag",
        "defines": [
          "INSTANCED"
        ],
        "state": {
          "colorWrite": false
        }
      }
    ],
    "CrappyTexturedQuads": [
      {
        "vs": "object.vert",
        "fs": "gbuffer.frag",
        "defines": [
          "ALPHA_TEST"
        ],
        "state": {
          "cull": "none"
        }
      }
    ],
    "CrappyTexturedQuadsShadow": [
      {
        "vs": "object.vert",
        "fs": "shadow.frag",
        "defines": [
          "SHADOW"
        ],
        "state": {
          "cull": "none"
        }
      }
    ],
    "CrappyTexturedQuadsZPrePass": [
      {
        "vs": "object.vert",
        "fs": "depthonly.frag",
        "state": {
          "cull": "none",
          "colorWrite": false
        }
      }
    ],
    "CrappyWorldSpaceTriangles": [
      {
        "vs": "object.vert",
        "fs": "gbuffer.frag",
        "defines": [
          "WORLD_SPACE"
        ]
      }
    ],
    "CrappyWorldSpaceTrianglesShadow": [
      {
        "vs": "object.vert",
        "fs": "shadow.frag",
        "defines": [
          "WORLD_SPACE",
          "SHADOW"
        ],
        "state": {
          "cull": "none"
        }
      }
    ],
    "CrappyWorldSpaceTrianglesZPrePass": [
      {
        "vs": "object.vert",
        "fs": "depthonly.frag",
        "defines": [
          "WORLD_SPACE"
        ],
        "state": {
          "colorWrite": false
        }
      }
    ],
    "CrappyLines": [
      {
        "vs": "object.vert",
        "fs": "lines.frag",
        "state": {
          "cull": "none"
        }
      }
    ],
    "NonInstancedObject": [
      {
        "vs": "object.vert",
        "fs": "gbuffer.frag"
      }
    ],
    "NonInstancedObjectShadow": [
      {
        "vs": "object.vert",
        "fs": "shadow.frag",
        "defines": [
          "SHADOW"
        ],
        "state": {
          "cull": "none"
        }
      }
    ]
  }
}
