#pragma once

#include "core/Api.h"
#include "core/values/String.h"

// Where things are: the host executable, the current, home and temporary directories, and the
// library's per-user tree ("config", "output", "preview", "nodes" and the node help page below
// the user directory). Getters report success, leave their path in `out` (also on failure)
// and log what went wrong; value forms return the path, or the current directory when the
// getter fails. Nothing is cached: every call asks the environment and the disk again.
//
// Environment: KESTO_USER_DIR (the user directory, when it names an existing directory; else
// $HOME/kesto), KESTO_NODES_DIR (the nodes directory, when it names an existing directory),
// HOME, and TMP, TEMP, TMPDIR for the temporary directory (then /tmp).

namespace zr::fs {

/// The canonical path of the running program's executable; empty when it cannot be learnt.
ZR_API String exePath();
/// The directory of exePath().
ZR_API String exeDir();
/// The directory of exePath() (another name of exeDir()).
ZR_API String appDir();
/// The directory of exePath() (another name of exeDir()).
ZR_API String resDir();

/// True with the canonical current directory; false with "." when it cannot be queried.
ZR_API bool getCurrentDir(String& out);
/// The current directory, or "." when it cannot be queried.
ZR_API String currentDir();

/// True with the user's home directory as the system gives it; otherwise warns
/// ("Failed to find home dir: %s") and answers as getCurrentDir.
ZR_API bool getHomeDir(String& out);
/// The home directory, or currentDir().
ZR_API String homeDir();

/// True with the first existing directory of TMP, TEMP, TMPDIR and /tmp (canonical), or with
/// the current directory (a warning logged); false when neither exists (an error logged).
ZR_API bool getTempDir(String& out);
/// The temporary directory, or currentDir().
ZR_API String tempDir();
/// A new directory below tempDir() that no other caller gets, named `prefix` and six random
/// characters, readable by its owner only; empty (an error logged) when none could be made.
ZR_API String makePrivateTempDir(const char* prefix);

/// True with KESTO_USER_DIR (exactly as set) when it is an existing directory, else with
/// $HOME/kesto when it exists or `create` made it; false with a warning otherwise.
ZR_API bool getKestoUserDir(String& out, bool create);
/// The user directory, or currentDir().
ZR_API String kestoUserDir(bool create);
/// True with the user directory when it exists (as getKestoUserDir finds it); never creates
/// it and logs nothing when it is missing.
ZR_API bool findKestoUserDir(String& out);
/// True with the user directory's "config" subdirectory when it exists or `create` made it
/// (the user directory too); false with a warning otherwise.
ZR_API bool getKestoConfigDir(String& out, bool create);
/// The config directory, or currentDir().
ZR_API String kestoConfigDir(bool create);
/// As getKestoConfigDir for "output"; failures are logged as errors.
ZR_API bool getKestoOutputDir(String& out, bool create);
/// The output directory, or currentDir().
ZR_API String kestoOutputDir(bool create);
/// As getKestoConfigDir for "preview"; failures are logged as errors.
ZR_API bool getKestoPreviewDir(String& out, bool create);
/// The preview directory, or currentDir().
ZR_API String kestoPreviewDir(bool create);
/// True with KESTO_NODES_DIR (exactly as set) when it is an existing directory, else with the
/// user directory's "nodes" when it exists or `create` made it; false otherwise (an error
/// logged only when creation failed).
ZR_API bool getKestoNodesDir(String& out, bool create);

/// The node help page "nodehelp.html" in kestoUserDir(true); as a "file://" URL when `url`.
ZR_API String kestoNodeHelpPath(bool url);

}  // namespace zr::fs
