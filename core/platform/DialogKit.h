#pragma once

#include <cstdint>
#include <memory>

#include "core/Api.h"
#include "core/values/String.h"
#include "core/values/StringVector.h"

namespace zr::os {

/// The native dialogs behind the library's message, input, colour and file dialogs. A host
/// (or a test) installs its own with setDialogKit(); otherwise defaultDialogKit() serves.
/// Every text is UTF-8. A kit should not throw: an exception is taken as a cancelled dialog.
class ZR_API DialogKit {
public:
    virtual ~DialogKit();

    /// A message box. `type` is "ok", "okcancel", "yesno" or "yesnocancel"; `icon` is "info",
    /// "warning", "error" or "question"; `defaultButton` 1 selects OK or Yes, 0 Cancel (No in
    /// "yesno"). Returns 1 for OK or Yes, 0 for Cancel (and No in "yesno"), 2 for No in
    /// "yesnocancel".
    virtual int messageBox(const String& title, const String& message, const String& type,
                           const String& icon, int defaultButton) = 0;
    /// An input box proposing `defaultText`; true with the entered text in `answer`, false
    /// when the user cancels.
    virtual bool inputBox(const String& title, const String& message, const String& defaultText,
                          String& answer) = 0;
    /// A colour chooser proposing the bytes `initial`; true with the chosen bytes in `chosen`,
    /// false when the user cancels.
    virtual bool colorChooser(const String& title, const uint8_t (&initial)[3],
                              uint8_t (&chosen)[3]) = 0;
    /// An open dialog filtered by `patterns` ("*.png") under `description`; the chosen files
    /// (at most one unless `multiple`), empty when the user cancels.
    virtual StringVector openFile(const String& title, const String& start,
                                  const StringVector& patterns, const String& description,
                                  bool multiple) = 0;
    /// A save dialog; the chosen file name, empty when the user cancels.
    virtual String saveFile(const String& title, const String& start, const StringVector& patterns,
                            const String& description) = 0;
    /// A folder chooser; the chosen folder, empty when the user cancels.
    virtual String selectFolder(const String& title, const String& start) = 0;
};

/// Installs `kit` for every later dialog; a null `kit` goes back to defaultDialogKit().
ZR_API void setDialogKit(std::shared_ptr<DialogKit> kit);
/// The installed kit, or defaultDialogKit() when none is installed; never null.
ZR_API std::shared_ptr<DialogKit> dialogKit();

/// The zenity kit when a display is set ($DISPLAY or $WAYLAND_DISPLAY) and `zenity` is found
/// on the PATH, else the headless kit; chosen anew on every call.
ZR_API std::shared_ptr<DialogKit> defaultDialogKit();
/// A kit that never blocks and needs no display: message boxes answer their default button
/// (and log their text), every other dialog answers "cancelled".
ZR_API std::shared_ptr<DialogKit> headlessDialogKit();
/// A kit that runs the zenity program at `program` (an executable path) for every dialog,
/// with an argument vector, never through a shell. A dialog whose program cannot be started
/// answers as the headless kit does.
ZR_API std::shared_ptr<DialogKit> zenityDialogKit(String program);

}  // namespace zr::os
