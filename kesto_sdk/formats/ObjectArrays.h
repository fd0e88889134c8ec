#pragma once

// What both scene writers need to know of an array of objects to store it so that it reads back
// as it stands.

namespace zr::kesto_sdk::impl {

class Input;

/// Whether every element after the first begins with the members of the first, by name and in
/// order, as an element appended as a copy of the first does. When not, a reader that makes the
/// elements in order (each a copy of the first as it then stands) gives some elements members
/// they lack: the writers then make the last element before the first gains anything.
bool elementsFollowFirst(const Input* array);

}  // namespace zr::kesto_sdk::impl
