/*
 * Routes the public folder, open and save browse calls through one helper that rewrites the
 * caller's patterns, asks the installed dialog kit and returns the chosen paths as a list. The
 * single-choice calls take the list's first entry, so a cancel, an empty answer or an exception
 * thrown by the kit all come back as an empty string or an empty list.
 */
#include "core/platform/FileDialogs.h"

#include "core/platform/DialogKit.h"

namespace zr::impl {

// Selects which kit call fileDialog makes; Folder ignores the patterns and description.
enum class FileDialogKind { Open = 0, Save = 1, Folder = 2 };

// Every file dialog goes through here: the description lists the patterns as written, the
// kit gets them as "*.ext" patterns, and a cancelled dialog gives the empty list.
zr::StringVector fileDialog(FileDialogKind kind, bool multiple, const zr::String& title,
                        const zr::String& start, zr::String description, const zr::StringVector& patterns) {
    zr::StringVector kitPatterns;
    if (!patterns.empty()) {
        zr::String listed;
        for (const zr::String& p : patterns) {
            if (!listed.isEmpty()) listed += ", ";
            listed += p;
            // Patterns {"png", ".jpg", "*.gif"} become "*.png", "*.jpg", "*.gif" for the kit, and
            // the description "Images" becomes "Images (png, .jpg, *.gif)".
            if (p.startsWith("*"))
                kitPatterns.push_back(p);
            else
                kitPatterns.push_back(zr::String("*") + (p.startsWith(".") ? p : zr::String(".") + p));
        }
        description = description + " (" + listed + ")";
    }
    // Any exception from obtaining or using the kit is swallowed, so it reads as a cancelled
    // dialog.
    try {
        std::shared_ptr<os::DialogKit> kit = os::dialogKit();
        switch (kind) {
            case FileDialogKind::Open: {
                zr::StringVector chosen;
                // Empty paths from the kit are dropped, so an all-empty answer counts as a cancel.
                for (const zr::String& path : kit->openFile(title, start, kitPatterns, description, multiple))
                    if (!path.isEmpty()) chosen.push_back(path);
                return chosen;
            }
            case FileDialogKind::Save: {
                zr::String chosen = kit->saveFile(title, start, kitPatterns, description);
                return chosen.isEmpty() ? zr::StringVector() : zr::StringVector{chosen};
            }
            case FileDialogKind::Folder: {
                zr::String chosen = kit->selectFolder(title, start);
                return chosen.isEmpty() ? zr::StringVector() : zr::StringVector{chosen};
            }
        }
    } catch (...) {
    }
    return zr::StringVector();
}

namespace {
zr::String first(const zr::StringVector& list) { return list.empty() ? zr::String() : list[0]; }
}  // namespace

}  // namespace zr::impl

namespace zr::fs {

using impl::FileDialogKind;

String browseDir(String title, String start) {
    return impl::first(impl::fileDialog(FileDialogKind::Folder, false, title, start, String(),
                                        StringVector()));
}

String browseFile(String title, String start, String description, StringVector patterns) {
    return impl::first(
        impl::fileDialog(FileDialogKind::Open, false, title, start, description, patterns));
}

StringVector browseFiles(String title, String start, String description, StringVector patterns) {
    return impl::fileDialog(FileDialogKind::Open, true, title, start, description, patterns);
}

String saveFile(String title, String start, String description, StringVector patterns) {
    return impl::first(
        impl::fileDialog(FileDialogKind::Save, false, title, start, description, patterns));
}

}  // namespace zr::fs
