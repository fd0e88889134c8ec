// Writes the help page of every node type the library and the user's nodes directory define, as
// a host would ask for it, and prints where it went.
//
//   help_page
//
// tools/help-shot builds and runs it with the user directory pointed at its own folder, then
// has a headless browser take a screenshot of the page.

#include <cstdio>

#include "kesto_sdk/api/kesto_sdk.h"

int main() {
    zr::kesto_sdk::Scene scene;
    zr::String error;
    const zr::String path = scene.writeHtmlHelp(error);
    if (path.isEmpty()) {
        std::fprintf(stderr, "help_page: %s\n", error.buf());
        return 1;
    }
    std::printf("%s\n", path.buf());
    return 0;
}
