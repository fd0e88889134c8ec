/*
 * Reads the header of a render resume-state file and decides whether a pass may continue from it.
 * readKsiHeader resets the header, opens the file in Binary form, checks the three ID bytes and
 * then reads each field in file order. It stops at the first failing field and hands that field's
 * text to ksiFail. Fields added in later versions are read only when the stored version has them.
 * KsiHeader::canResume compares the header with the pass node's inputs and the scene camera, and
 * canResumeKsi chains the two.
 */
#include "kesto_sdk/formats/KsiHeader.h"

#include <cmath>

#include "core/platform/File.h"
#include "core/platform/Log.h"
#include "kesto_sdk/api/kesto_sdk.h"
#include "kesto_sdk/attrs/AttrValue.h"

namespace zr::kesto_sdk::impl {

bool ksiFail(String* error, String text) {
    if (error) *error = std::move(text);
    return false;
}

bool readKsiHeader(KsiHeader& header, String path, String* error) {
    // Resetting first means that after a failure every field past the failing one is 0, not a
    // value left from an earlier read.
    header.reset();
    if (error) *error = String();
    File file;
    if (!file.open(path, File::Read, File::Binary)) return ksiFail(error, String("failed to open file."));

    unsigned char id[3];
    // All three bytes are read before comparing, so a file shorter than three bytes reports a read
    // failure rather than "wrong file ID."
    for (unsigned char& byte : id)
        if (!file.read(byte)) return ksiFail(error, String("failed to read file ID."));
    if (id[0] != 'K' || id[1] != 'S' || id[2] != 'I') return ksiFail(error, String("wrong file ID."));

    if (!file.read(header.version)) return ksiFail(error, String("failed to read version."));
    // Versions 0 to 3 are rejected here; versions 4 to 6 still read but canResume never accepts
    // them.
    if (header.version < 4) return ksiFail(error, String("deprecated version invalid."));
    if (!file.read(header.sceneHash)) return ksiFail(error, String("failed to read scene hash."));
    if (!file.read(header.iterations)) return ksiFail(error, String("failed to read number of iterations."));
    if (!file.read(header.previewXRes)) return ksiFail(error, String("failed to read preview xres."));
    if (!file.read(header.previewYRes)) return ksiFail(error, String("failed to read preview yres."));
    // The compressed block's lengths are checked against the file by File before anything is
    // allocated for them.
    if (header.previewXRes && header.previewYRes && !file.read(header.preview, Compression::Zlib))
        return ksiFail(error, String("failed to read preview buffer."));
    if (!file.read(header.xRes)) return ksiFail(error, String("failed to read xRes."));
    if (!file.read(header.yRes)) return ksiFail(error, String("failed to read yRes."));
    // 0 or at least 1: a NaN fails the second test as well.
    if (!file.read(header.samplingFactor) ||
        !(header.samplingFactor == 0.0f || header.samplingFactor >= 1.0f))
        return ksiFail(error, String("failed to read samplingFactor."));
    if (!file.read(header.sharpness)) return ksiFail(error, String("failed to read sharpness."));
    if (!file.read(header.flags)) return ksiFail(error, String("failed to read flags."));
    // Older files leave numHosts and idSolver at 0 from reset(), and an idSolver of 0 makes
    // canResume skip the solver check.
    if (header.version >= 5 && !file.read(header.numHosts)) return ksiFail(error, String("failed to read num hosts."));
    if (header.version >= 6 && !file.read(header.idSolver)) return ksiFail(error, String("failed to read idSolver."));
    return true;
}

bool KsiHeader::canResume(interfaces::INode* pass, uint64_t hash) const {
    if (version < 7) return false;
    const Node node(pass);
    const bool beauty = node.isTypeOf(String("beautyPass"));
    // Only beauty passes read "resume". Any other pass gets an empty mode, which is neither
    // "disabled" nor "byName", so it must match the scene hash.
    const String mode = beauty ? node.input(String("resume")).asString(false, nullptr) : String();
    if (mode.compareNoCase(String("disabled")) == 0) return false;
    if (idSolver != 0) {
        const uint64_t solver = node.input(String("solver")).asString(false, nullptr).hash();
        if (solver != idSolver) {
            logInfo("Cannot resume %s due to solver mismatch (expected %llu found %llu).", node.name().buf(),
                    (unsigned long long)solver, (unsigned long long)idSolver);
            return false;
        }
    }
    if (beauty) {
        // A scene without a camera skips the resolution comparison.
        if (const Node camera = node.scene(false).camera()) {
            const math::Vec2 resolution = camera.input(String("resolution")).asVec2(false, nullptr);
            // The float resolution is rounded before the integer compare, so 1920.0 x 1080.0
            // matches xRes 1920 and yRes 1080.
            const int64_t width = roundToInt64(resolution.x);
            const int64_t height = roundToInt64(resolution.y);
            if (width != static_cast<int64_t>(xRes) || height != static_cast<int64_t>(yRes)) {
                logWarning("Cannot resume %s due to resolution mismatch (expected %d x %d found %d x %d).",
                           node.name().buf(), static_cast<int>(width), static_cast<int>(height), static_cast<int>(xRes),
                           static_cast<int>(yRes));
                return false;
            }
        }
    }
    // "byName" accepts without comparing scene hashes; every other mode needs hash == sceneHash.
    if (mode.compareNoCase(String("byName")) == 0) return true;
    return hash == sceneHash;
}

bool canResumeKsi(String path, interfaces::INode* pass, uint64_t sceneHash) {
    KsiHeader header;
    // The failure text is discarded, since the error pointer is null.
    if (!readKsiHeader(header, path, nullptr)) return false;
    return header.canResume(pass, sceneHash);
}

}  // namespace zr::kesto_sdk::impl
