#pragma once

#include "core/Api.h"
#include "core/values/String.h"
#include "core/values/StringVector.h"

// Folder, open and save dialogs for hosts, shown through the installed dialog kit
// (DialogKit.h). Patterns are written as the caller likes ("png", ".png" or "*.png"); the
// description shown lists them: "Images (png, .jpg)".

namespace zr::fs {

/// The folder the user chooses, starting at `start`; empty when they cancel.
ZR_API String browseDir(String title, String start);
/// The file the user chooses to open; empty when they cancel.
ZR_API String browseFile(String title, String start, String description, StringVector patterns);
/// Every file the user chooses to open, in the dialog's order; empty when they cancel.
ZR_API StringVector browseFiles(String title, String start, String description,
                                StringVector patterns);
/// The file name the user chooses to save under; empty when they cancel.
ZR_API String saveFile(String title, String start, String description, StringVector patterns);

}  // namespace zr::fs
