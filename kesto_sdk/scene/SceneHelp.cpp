// The scene's help page: every node type it knows that is neither abstract nor internal, listed
// by category in a side bar, with one section per type; written to "nodehelp.html" in the user
// directory and shown with the desktop's default application.

#include <mutex>

#include "core/platform/Environment.h"
#include "core/platform/File.h"
#include "core/platform/Process.h"
#include "core/platform/StandardDirs.h"
#include "core/values/StringIO.h"
#include "kesto_sdk/api/Iterators.h"
#include "kesto_sdk/help/HtmlPieces.h"
#include "kesto_sdk/help/NodeHtmlHelp.h"
#include "kesto_sdk/scene/Scene.h"

namespace zr::kesto_sdk::impl {

namespace {

/// True when a desktop session could show a page: an X11 or Wayland display is set. Without
/// one the desktop opener may fall back to a terminal browser and wait for it.
bool desktopAvailable() {
    return !os::getEnv(String("DISPLAY")).isEmpty() || !os::getEnv(String("WAYLAND_DISPLAY")).isEmpty();
}

}  // namespace

String Scene::htmlHelp(String) const {
    const StringVector categories = defCategories();
    HelpNodesByCategory listed;
    for (const String& category : categories) {
        HelpNodeList shown;
        if (interfaces::INodeIterator* found = defs(category)) {
            for (INode* def = found->first(); def; def = found->next())
                if (!def->isAbstract() && !def->isInternal()) shown.push_back(def);
            found->decRef();
        }
        listed.set(category, shown);
    }

    StringIO page;
    page.writeLn("<html><head>");
    page << htmlStyle();
    page.writeLn("</head><body>");
    page << htmlHeader() << htmlSideBar(categories, listed);
    page.writeLn("<div id=help-pane>");
    for (const String& category : categories) {
        const auto* entry = listed.findEntry(category);
        if (!entry) continue;
        for (INode* def : entry->value) page << nodeHtmlHelp(def, false);
    }
    page.writeLn("</div>");
    page << htmlFooter();
    page.writeLn("</body></html>");
    return page.str();
}

String Scene::writeHtmlHelp(String& error, String language) {
    // Loading runs the types' Init callbacks, which may use the scene: the definitions' lock is
    // taken only once they are there.
    if (defCount() == 0 && !loadDefs(String())) {
        error = String("Failed to load node definitions.");
        return String();
    }
    std::lock_guard<std::recursive_mutex> lock(m_defsMutex);
    const String path = fs::kestoNodeHelpPath(false);
    // The page goes to a file beside the old one that replaces it only once it is complete, so
    // a failed write leaves the previous page whole.
    File file;
    if (!file.open(path, File::Replace, File::Text)) {
        error = String::format("Failed to open help file [%s] for writing.", path.buf());
        return String();
    }
    const bool written = file.write(htmlHelp(language));
    if (!written || !file.close()) {
        file.discard();
        error = String::format("Failed to write help file [%s].", path.buf());
        return String();
    }
    return path;
}

bool Scene::showHtmlHelp(String& error, String language) {
    const String path = writeHtmlHelp(error, language);
    if (path.isEmpty()) return false;
    String osError;
    if (!desktopAvailable()) {
        osError = String("no display to show it on");
    } else if (os::openPath(path, osError)) {
        return true;
    }
    error = String::format("Failed to open help file [%s] in default application. [os error: %s]", path.buf(),
                           osError.buf());
    return false;
}

}  // namespace zr::kesto_sdk::impl
