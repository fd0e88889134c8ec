/*
 * Checks the four undo and redo marker texts, and that stripUndoMarker removes the first
 * occurrence of each marker wherever it sits in a name. Matching is exact and case-sensitive, and
 * a repeated marker or any other text is left in place.
 */
#include "kesto_sdk/scene/UndoMarkers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using zr::kesto_sdk::impl::stripUndoMarker;
using zr::kesto_sdk::impl::undoLabels;

TEST(UndoMarkers, Texts) {
    EXPECT_EQ(undoLabels.redoAdd, "$redo_add$");
    EXPECT_EQ(undoLabels.redoRemove, "$redo_remove$");
    EXPECT_EQ(undoLabels.undoAdd, "$undo_add$");
    EXPECT_EQ(undoLabels.undoRemove, "$undo_remove$");
}

TEST(UndoMarkers, StripTakesTheFirstOfEachMarker) {
    const std::pair<const char*, const char*> rows[] = {
        {"sphere", "sphere"},
        {"$undo_add$sphere", "sphere"},
        {"$redo_remove$sphere0", "sphere0"},
        {"$undo_add$$redo_add$x", "x"},
        {"$undo_add$$undo_add$x", "$undo_add$x"},  // only the first occurrence
        {"$UNDO_ADD$x", "$UNDO_ADD$x"},            // case matters
        {"a$undo_remove$b", "ab"},
        {"", ""},
    };
    // Each row holds an input and its expected result; the input is streamed on failure so that a
    // broken row names itself.
    for (const auto& [in, out] : rows) EXPECT_EQ(std::string(stripUndoMarker(in).buf()), out) << in;
}

}  // namespace
