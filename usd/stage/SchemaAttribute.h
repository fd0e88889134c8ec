#pragma once

#include "core/values/String.h"
#include "usd/Value.h"

// What a stage attribute knows of its schema's definition: the registry (usd/schema) fills it,
// and attributes the layers leave unauthored answer from it.

namespace zr::usd {

/// An attribute a schema defines.
struct SchemaAttribute {
    /// Its full name ("radius", "inputs:intensity"); for a multiple-apply schema the name of
    /// the applied instance ("collection:plants:expansionRule").
    String name;
    /// Its type as layer text names it ("double", "color3f", "token[]").
    String typeName;
    /// The fallback a read answers when no layer authors a value; empty when there is none.
    Value fallback;
    /// The `interpolation` metadata fallback ("vertex" for normals); empty when there is none.
    String interpolation;
    bool uniform = false;
};

}  // namespace zr::usd
