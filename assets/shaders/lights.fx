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
    "spotInnerAngleCos": "float",
    "spotOuterAngleCos": "float",
    "lightDiffuseColor": "vec4",
    "lightSpecularColor": "vec4",
    "spotFalloff": "float",
    "lightFalloffBegin": "float",
    "lightFalloffEnd": "float",
    "lightPosition_ViewSpace": "vec4",
    "spotDirection_ViewSpace": "vec4",
    "worldToLightView": "mat4",
    "lightViewToLightProjection": "mat4",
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
    "ShadowMap_texture": {
      "type": "texture",
      "filter": "point",
      "wrap": "clamp"
    }
  },
  "techniques": {
    "SphereLight": [
      {
        "vs": "light.vert",
        "fs": "depthonly.frag",
        "state": {
          "cull": "none",
          "depth": "less",
          "depthWrite": false,
          "depthClamp": true,
          "colorWrite": false,
          "stencil": {
            "func": "always",
            "front": {
              "depthFail": "decrwrap"
            },
            "back": {
              "depthFail": "incrwrap"
            }
          }
        }
      },
      {
        "vs": "light.vert",
        "fs": "light.frag",
        "state": {
          "cull": "front",
          "depthTest": false,
          "depthWrite": false,
          "depthClamp": true,
          "blend": "add",
          "stencil": {
            "func": "notequal",
            "ref": 0
          }
        }
      }
    ],
    "SpotLight": [
      {
        "vs": "light.vert",
        "fs": "depthonly.frag",
        "state": {
          "cull": "none",
          "depth": "less",
          "depthWrite": false,
          "depthClamp": true,
          "colorWrite": false,
          "stencil": {
            "func": "always",
            "front": {
              "depthFail": "decrwrap"
            },
            "back": {
              "depthFail": "incrwrap"
            }
          }
        }
      },
      {
        "vs": "light.vert",
        "fs": "light.frag",
        "defines": [
          "SPOT"
        ],
        "state": {
          "cull": "front",
          "depthTest": false,
          "depthWrite": false,
          "depthClamp": true,
          "blend": "add",
          "stencil": {
            "func": "notequal",
            "ref": 0
          }
        }
      }
    ],
    "SpotShadowsLight": [
      {
        "vs": "light.vert",
        "fs": "depthonly.frag",
        "state": {
          "cull": "none",
          "depth": "less",
          "depthWrite": false,
          "depthClamp": true,
          "colorWrite": false,
          "stencil": {
            "func": "always",
            "front": {
              "depthFail": "decrwrap"
            },
            "back": {
              "depthFail": "incrwrap"
            }
          }
        }
      },
      {
        "vs": "light.vert",
        "fs": "light.frag",
        "defines": [
          "SPOT",
          "SHADOWS"
        ],
        "state": {
          "cull": "front",
          "depthTest": false,
          "depthWrite": false,
          "depthClamp": true,
          "blend": "add",
          "stencil": {
            "func": "notequal",
            "ref": 0
          }
        }
      }
    ]
  }
}
