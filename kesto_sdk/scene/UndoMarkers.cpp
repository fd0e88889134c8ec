/*
 * Defines the four node-name markers and removes them from a name.
 */
#include "kesto_sdk/scene/UndoMarkers.h"

namespace zr::kesto_sdk::impl {

const UndoLabels undoLabels{"$redo_add$", "$redo_remove$", "$undo_add$", "$undo_remove$"};

String stripUndoMarker(const String& name) {
    String out = name;
    // Each marker is searched in the string the previous one left, in this order.
    for (const String* marker : {&undoLabels.undoAdd, &undoLabels.redoAdd, &undoLabels.undoRemove, &undoLabels.redoRemove}) {
        const int at = out.find(*marker);
        // For "$undo_add$Cube", `at` is 0 and the marker is 10 long, so "" + "Cube" remains.
        if (at >= 0) out = out.left(uint64_t(at)) + out.substring(uint64_t(at) + marker->len());
    }
    return out;
}

}  // namespace zr::kesto_sdk::impl
