#pragma once

// The header of a render resume-state file (".ksi", ".ksi.tmp"). The render engine writes these
// files; the library reads only their header, to tell whether a beauty pass of the current scene
// may continue the interrupted render.

#include <cstdint>

#include "core/Api.h"
#include "core/values/String.h"
#include "core/values/Vector.h"

namespace zr::kesto_sdk::interfaces {
class INode;
}

namespace zr::kesto_sdk::impl {

/// The header fields in file order. Owns the preview bytes.
struct ZR_API KsiHeader {
    uint64_t version = 0;
    uint64_t sceneHash = 0;
    uint64_t iterations = 0;
    uint32_t previewXRes = 0;
    uint32_t previewYRes = 0;
    /// The preview image's bytes (present when both preview sizes are non-zero).
    ds::Vector<unsigned char> preview;
    uint32_t xRes = 0;
    uint32_t yRes = 0;
    float samplingFactor = 0;
    float sharpness = 0;
    uint32_t flags = 0;
    /// Version 5 and later.
    uint32_t numHosts = 0;
    /// Version 6 and later: the hash of the solver text the render used; 0 for none.
    uint64_t idSolver = 0;

    /// All fields 0 and no preview.
    void reset() { *this = KsiHeader(); }

    /// Whether a render of `pass` in a scene whose hash is `sceneHash` may continue from this
    /// header: version 7 or later, a resume mode other than "disabled", the same solver and
    /// camera resolution, and "byName" or the same scene hash.
    bool canResume(interfaces::INode* pass, uint64_t sceneHash) const;
};

/// Reads the header of the file at `path` into `header` (reset first); false at the first field
/// that fails, with its failure text in `*error` when `error` is given ("failed to open file.",
/// "wrong file ID.", "deprecated version invalid.", "failed to read xRes." ...). Logs nothing.
ZR_API bool readKsiHeader(KsiHeader& header, String path, String* error);

/// readKsiHeader() without an error text, then KsiHeader::canResume(); false when the header
/// cannot be read.
ZR_API bool canResumeKsi(String path, interfaces::INode* pass, uint64_t sceneHash);

/// Stores `text` in `*error` when `error` is given; answers false.
ZR_API bool ksiFail(String* error, String text);

}  // namespace zr::kesto_sdk::impl
