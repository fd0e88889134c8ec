#pragma once

#include "core/Api.h"
#include "core/values/MathColor.h"
#include "core/values/String.h"

// Message, input and colour dialogs for host tools, shown through the installed dialog kit
// (DialogKit.h). They block the calling thread until the user answers; without a display the
// default kit answers at once.

namespace zr::os {

/// The kinds of question box.
enum class DialogType : int { OkCancel = 0, YesNo = 1, YesNoCancel = 2 };

/// Shows an information box with an OK button.
ZR_API void infoBox(String title, String message);
/// Shows a warning box with an OK button.
ZR_API void warningBox(String title, String message);
/// Shows an error box with an OK button.
ZR_API void errorBox(String title, String message);
/// True when the user answers OK; `defaultOk` picks the default button.
ZR_API bool okCancelBox(String title, String message, bool defaultOk);
/// True when the user answers Yes; `defaultYes` picks the default button.
ZR_API bool yesNoBox(String title, String message, bool defaultYes);
/// True when the user answers Yes; `*cancelled` (when not null) tells whether they cancelled.
ZR_API bool yesNoCancelBox(String title, String message, bool defaultYes, bool* cancelled);
/// The box of `type` as the three functions above; false, and nothing shown or written, for
/// any other type. `cancelled` is written for YesNoCancel only.
ZR_API bool questionBox(String title, String message, DialogType type, bool defaultFirst,
                        bool* cancelled);
/// The text the user enters; empty when they cancel.
ZR_API String inputBox(String title, String message, String defaultText);
/// The colour the user chooses (channels 0 to 1); `initial` when they cancel.
ZR_API math::RgbT<double> chooseColor(String title, math::RgbT<double> initial);

}  // namespace zr::os
