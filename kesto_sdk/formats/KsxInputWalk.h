#pragma once

// The input-path walk of the binary scene reader: an assign record names its target by a path
// such as cam.resolution, list.items[4] or pass.layers[2].name, and the inputs, members and
// elements on the way are found or created; the value is then stored with the file's type rules.

#include <cstdint>

#include "core/Api.h"
#include "core/platform/File.h"
#include "kesto_sdk/attrs/AttrValue.h"
#include "kesto_sdk/nodes/InputPath.h"

namespace zr::kesto_sdk::impl {

class Node;
class Input;
class UntypedArrays;
struct InputPathHint;

/// The input that `elements` (the path without its node name) names below `node`, created where
/// missing, with `value` stored on it; null after the walk's or the store's message when a step
/// or the store fails (what was created before stays). An element index past the array's end
/// appends elements up to it, at most 65,536 in one walk. Arrays in `untyped` (null: none) keep
/// element type Null and take elements of any type. `hints` (null: none), one per element, say
/// where the named inputs stood below the latest node of this type: an input there is taken
/// when a lookup by name would give it, and the walk writes back where it found each one.
/// `components` (null: none) are the numbers of a Real, vector or matrix `value` that holds only
/// its type: stored straight into an input of that type, else put in `value` for the store.
ZR_API Input* findOrCreateInput(const File& file, Node* node, AttrValue& value, const InputPathElements& elements,
                                const UntypedArrays* untyped = nullptr, InputPathHint* hints = nullptr,
                                const void* components = nullptr);

/// The node's input named `name`, as Node::findInputNamed answers it, looked for first where
/// `hint` says; `hint` then tells where it was found. Null when there is none.
ZR_API Input* findInputNamedAt(const Node* node, const String& name, InputPathHint& hint);

/// One step of the walk below `parent` at element `k`, continuing to the path's end; null on
/// failure (and for a null parent).
ZR_API Input* findOrCreateChildInput(const File& file, Input* parent, AttrValue& value, const InputPathElements& elements,
                                     uint64_t k, const UntypedArrays* untyped = nullptr);

/// Stores `value` on `input` when the file's type rules allow the pair; false after "Cannot set
/// %s on null input (near file offset %llu).", "Attempting to change %s from %s to %s." or
/// "Failed to set data of type %s on %s (near file offset %llu).". A buffer or text value may be
/// taken over (left empty) instead of copied. `components`, when given, are the numbers of a
/// Real, vector or matrix `value` that holds only its type (see findOrCreateInput).
ZR_API bool storeKsxValue(const File& file, Input* input, AttrValue& value, const void* components = nullptr);

}  // namespace zr::kesto_sdk::impl
