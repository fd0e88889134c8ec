/*
 * Picks the DialogKit that serves every dialog. A kit installed under g_kitMutex wins; otherwise
 * defaultDialogKit() chooses zenity when a display variable is set and the program is found.
 * Failing that, one shared headless kit logs message boxes and cancels all other dialogs.
 */
#include "core/platform/DialogKit.h"

#include <mutex>

#include "core/platform/Environment.h"
#include "core/platform/Log.h"
#include "core/platform/internal/ProgramSearch.h"

namespace zr::os {

DialogKit::~DialogKit() = default;

namespace {

class HeadlessDialogKit final : public DialogKit {
public:
    // Nobody can see the box, so its text goes to the log at the icon's level.
    int messageBox(const String& title, const String& message, const String& type,
                   const String& icon, int defaultButton) override {
        if (icon == "error")
            logError("%s: %s", title.buf(), message.buf());
        else if (icon == "warning")
            logWarning("%s: %s", title.buf(), message.buf());
        else
            logInfo("%s: %s", title.buf(), message.buf());
        // Answers without asking: "ok" gives 1, else only defaultButton 1 gives 1, so a
        // "yesnocancel" box never gets 2 (No) here.
        if (type == "ok") return 1;
        return defaultButton == 1 ? 1 : 0;
    }
    bool inputBox(const String&, const String&, const String&, String&) override { return false; }
    bool colorChooser(const String&, const uint8_t (&)[3], uint8_t (&)[3]) override {
        return false;
    }
    StringVector openFile(const String&, const String&, const StringVector&, const String&,
                          bool) override {
        return StringVector();
    }
    String saveFile(const String&, const String&, const StringVector&, const String&) override {
        return String();
    }
    String selectFolder(const String&, const String&) override { return String(); }
};

std::mutex g_kitMutex;
// Null means none is installed.
std::shared_ptr<DialogKit> g_installedKit;

}  // namespace

void setDialogKit(std::shared_ptr<DialogKit> kit) {
    std::lock_guard<std::mutex> lock(g_kitMutex);
    g_installedKit = std::move(kit);
}

std::shared_ptr<DialogKit> dialogKit() {
    {
        std::lock_guard<std::mutex> lock(g_kitMutex);
        // Returns a copy taken under the lock, so the kit outlives a later setDialogKit() while it
        // is in use.
        if (g_installedKit) return g_installedKit;
    }
    // Outside the lock, since this reads the environment and searches the PATH.
    return defaultDialogKit();
}

std::shared_ptr<DialogKit> headlessDialogKit() {
    // Built once on the first call and shared by every caller.
    static const std::shared_ptr<DialogKit> kit = std::make_shared<HeadlessDialogKit>();
    return kit;
}

std::shared_ptr<DialogKit> defaultDialogKit() {
    if (!getEnv("DISPLAY").isEmpty() || !getEnv("WAYLAND_DISPLAY").isEmpty()) {
        String zenity = impl::findProgram("zenity");
        if (!zenity.isEmpty()) return zenityDialogKit(zenity);
    }
    return headlessDialogKit();
}

}  // namespace zr::os
