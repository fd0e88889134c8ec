#pragma once

#include <functional>

#include "core/Api.h"
#include "core/values/String.h"
#include "core/values/StringVector.h"

// Zip archives, and the zipped scene ".ksz": the scene's ".ksx" file at the root of the
// archive, its resource files under "res/". Entries are deflated at level 1. Extraction keeps
// every file inside its output directory: entries whose names climb out of it ("..", absolute
// names, drive designators) and symbolic links are refused with a warning, and no entry is
// written over the archive being read. Before anything is written, an archive is refused with a
// warning when its entries share their stored data, when the sizes it declares exceed what
// deflate can reach from the archive's length (about 1032:1), or when they exceed the free
// space of the output directory; no entry is ever extracted past its declared size. Archives
// are written beside their target and renamed over it only when complete, so a failed write
// leaves an earlier archive of that name intact. Failures are logged; nothing throws.

namespace zr::fs {

/// One progress report of the zip functions: the step's text and the share of the work done
/// before it, from 0 up to but excluding 1.
struct ZR_API ZipProgress {
    /// The step's text, such as "Unzipping" or "Zipping" and the name it works on.
    String message;
    /// The share of the work done before the step, from 0 up to but excluding 1.
    double fraction = 0.0;
};

/// One progress report of readKsz and writeKsz; the same fields as ZipProgress.
struct ZR_API KszProgress {
    /// The step's text, as ZipProgress::message.
    String message;
    /// The share of the work done before the step, as ZipProgress::fraction.
    double fraction = 0.0;
};

/// The paths of the files extracted from `archive` below `outDir` (the archive's directory
/// when empty), in entry order; empty when nothing could be extracted. Directory entries are
/// created but not listed. A ".ksx" entry at the archive's root (the one named like the
/// archive, else the first) is written as `outDir`/<archive name>.ksx. Reports
/// "Unzipping <entry>" once per entry to `progress` when it is not empty.
ZR_API StringVector readZip(String archive, String outDir, std::function<void(ZipProgress)> progress);

/// True when `archive` was written with one entry per existing input file: an input named
/// like the archive (ignoring extension and ASCII case) at the root, every other one as
/// "res/<file name>". Missing inputs and a second input of an entry name already taken are
/// skipped with a logged message. False on failure, with any earlier archive left as it was.
/// Reports "Zipping <file name>" and then the entry name for each input.
ZR_API bool writeZip(String archive, StringVector inputs, std::function<void(ZipProgress)> progress);

/// True when at least one file of the zipped scene `archive` was extracted beside it: the
/// scene as <archive without extension>.ksx, the resources below "res/". Entries outside that
/// layout are skipped with a warning, so no other file beside the archive is overwritten.
ZR_API bool readKsz(String archive, std::function<void(KszProgress)> progress);

/// writeZip(archive, inputs) with the reports handed on as KszProgress records.
ZR_API bool writeKsz(String archive, StringVector inputs, std::function<void(KszProgress)> progress);

}  // namespace zr::fs
