/*
 * Tells whether every element of an object array begins with element 0's members, in order and by
 * name.
 */
#include "kesto_sdk/formats/ObjectArrays.h"

#include "kesto_sdk/attrs/Input.h"

namespace zr::kesto_sdk::impl {

bool elementsFollowFirst(const Input* array) {
    const Input* first = array->child(0);
    if (!first) return false;
    for (uint64_t i = 1; i < array->inputCount(); ++i) {
        const Input* element = array->child(i);
        // A null element, or one with fewer members, fails at once; extra trailing members pass.
        if (!element || element->inputCount() < first->inputCount()) return false;
        for (uint64_t m = 0; m < first->inputCount(); ++m) {
            const Input* a = first->child(m);
            const Input* b = element->child(m);
            if (!a || !b || a->nameRef() != b->nameRef()) return false;
        }
    }
    return true;
}

}  // namespace zr::kesto_sdk::impl
