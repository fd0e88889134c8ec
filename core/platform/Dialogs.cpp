/*
 * Turns the installed DialogKit's button codes and out-parameters into typed answers. Each call
 * fetches dialogKit() afresh, and any exception from a kit becomes a cancelled answer: 0, empty
 * text or the initial colour. Colours go out as bytes scaled by 255 and come back divided by 255.
 */
#include "core/platform/Dialogs.h"

#include <cmath>

#include "core/platform/DialogKit.h"

namespace zr::os {

namespace {

// The kit's answer; a kit that throws counts as cancelled (0).
int messageBox(const String& title, const String& message, const char* type, const char* icon,
               int defaultButton) {
    try {
        return dialogKit()->messageBox(title, message, String(type), String(icon), defaultButton);
    } catch (...) {
        return 0;
    }
}

// Rounds half away from zero into a byte; values outside 0-1 (and NaN) are clamped.
uint8_t toByte(double channel) {
    double scaled = channel * 255.0;
    // Negative values and NaN fail this test and give 0; 0.5 gives 127.5, which lround makes 128.
    if (!(scaled > 0.0)) return 0;
    // 1.2 scales to 306 and is capped.
    if (scaled >= 255.0) return 255;
    return uint8_t(std::lround(scaled));
}

}  // namespace

void infoBox(String title, String message) { messageBox(title, message, "ok", "info", 1); }
void warningBox(String title, String message) { messageBox(title, message, "ok", "warning", 1); }
void errorBox(String title, String message) { messageBox(title, message, "ok", "error", 1); }

bool okCancelBox(String title, String message, bool defaultOk) {
    // Cancel (0) and any other code give false.
    return messageBox(title, message, "okcancel", "question", defaultOk ? 1 : 0) == 1;
}

bool yesNoBox(String title, String message, bool defaultYes) {
    return messageBox(title, message, "yesno", "question", defaultYes ? 1 : 0) == 1;
}

bool yesNoCancelBox(String title, String message, bool defaultYes, bool* cancelled) {
    int answer = messageBox(title, message, "yesnocancel", "question", defaultYes ? 1 : 0);
    // Only 0 counts as cancelled: No (2) gives false with *cancelled false.
    if (cancelled) *cancelled = answer == 0;
    return answer == 1;
}

bool questionBox(String title, String message, DialogType type, bool defaultFirst,
                 bool* cancelled) {
    switch (type) {
        case DialogType::OkCancel: return okCancelBox(title, message, defaultFirst);
        case DialogType::YesNo: return yesNoBox(title, message, defaultFirst);
        case DialogType::YesNoCancel: return yesNoCancelBox(title, message, defaultFirst, cancelled);
    }
    // Reached only for a value outside the three enumerators.
    return false;
}

String inputBox(String title, String message, String defaultText) {
    String answer;
    try {
        if (dialogKit()->inputBox(title, message, defaultText, answer)) return answer;
    } catch (...) {
    }
    // A kit's false or throw both give empty text, as does an empty entry.
    return String();
}

math::RgbT<double> chooseColor(String title, math::RgbT<double> initial) {
    const uint8_t proposed[3] = {toByte(initial.r), toByte(initial.g), toByte(initial.b)};
    uint8_t chosen[3] = {};
    try {
        // chosen is read only after the kit returns true.
        if (!dialogKit()->colorChooser(title, proposed, chosen)) return initial;
    } catch (...) {
        return initial;
    }
    // Always bytes over 255: an answer such as (1, 0, 0) is a near-black, not full red.
    return {chosen[0] / 255.0, chosen[1] / 255.0, chosen[2] / 255.0};
}

}  // namespace zr::os
