#pragma once

#include "core/Api.h"
#include "core/values/String.h"

namespace zr::kesto_sdk::impl {

/// The markers that undo actions put in front of a node's name, so that replaying an addition
/// or a removal can tell its calls apart; constant for the life of the process.
struct UndoLabels {
    String redoAdd;
    String redoRemove;
    String undoAdd;
    String undoRemove;
};
ZR_API extern const UndoLabels undoLabels;

/// `name` without the first occurrence of each marker, taken in the order "$undo_add$",
/// "$redo_add$", "$undo_remove$", "$redo_remove$" (case-sensitive).
ZR_API String stripUndoMarker(const String& name);

}  // namespace zr::kesto_sdk::impl
