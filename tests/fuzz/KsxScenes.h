#pragma once

// The node types that the ".ksx" fuzz target and its seeds share: one type with an input of
// every kind, arrays, an object and an object array, and two outputs.

namespace zr::fuzz {

inline const char* const kKsxFuzzDefs = R"({
  "node": {"inputs": {"name": {"type": "string"}}},
  "thing": {
    "inputs": {
      "b": {"type": "bool", "value": true}, "i": {"type": "int", "value": 3}, "u": {"type": "uint"},
      "r": {"type": "real", "value": 0.5}, "v2": {"type": "vec2"}, "v3": {"type": "vec3"}, "v4": {"type": "vec4"},
      "p2": {"type": "pos2"}, "p3": {"type": "pos3"}, "q": {"type": "quat"}, "c": {"type": "rgba"},
      "m3": {"type": "mat3"}, "m4": {"type": "mat4"}, "s": {"type": "string", "value": "abc"},
      "n": {"type": "node"}, "pts": {"type": "vec3f[]"}, "reals": {"type": "real[]"}, "refs": {"type": "node[]"},
      "obj": {"type": "object", "inputs": {"w": {"type": "real", "value": 1}}},
      "items": {"type": "object[]", "inputs": {"k": {"type": "int"}, "label": {"type": "string"}}}
    },
    "outputs": {"outReal": {"type": "real"}, "outColor": {"type": "rgba"}}
  }
})";

}  // namespace zr::fuzz
