// A path node: a node with "dir", "file" and "ext" inputs, read and written as one file path;
// a write is one undo step.

#include "core/platform/Log.h"
#include "core/platform/Path.h"
#include "kesto_sdk/api/Scene.h"
#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/nodes/Node.h"

namespace zr::kesto_sdk::impl {

using interfaces::IInput;

namespace {

const String& words(int which) {
    static const String texts[] = {String("dir"), String("file"), String("ext"), String(".")};
    return texts[which];
}
enum Word { kDir, kFile, kExt, kDot };

/// The text of a String input as evaluation gives it: an unconnected input evaluates to its
/// stored text. False when the read fails.
bool evaluatedText(Input* input, String& out) {
    if (input->connected()) return static_cast<IInput*>(input)->asString(out, true, nullptr);
    out = String(input->valueRef().text());
    return true;
}

}  // namespace

bool Node::isPath() const {
    return hasInput(words(kDir), AttrType::String) && hasInput(words(kFile), AttrType::String) &&
           hasInput(words(kExt), AttrType::String);
}

String Node::asPath() const {
    if (!isPath()) {
        logError("Cannot read node '%s' as a path.", m_name.buf());
        return String();
    }
    String dir, file, ext;
    if (!evaluatedText(findInputNamed(words(kDir)), dir) || !evaluatedText(findInputNamed(words(kFile)), file) ||
        !evaluatedText(findInputNamed(words(kExt)), ext) || file.isEmpty())
        return String();
    if (!ext.isEmpty() && ext[0] != '.') ext = words(kDot) + ext;
    return zr::Path::join(dir, file + ext);
}

bool Node::setPath(String path) {
    const zr::Path parts(path, true);
    return setPath(parts.dir(), parts.file(false), parts.ext(true));
}

namespace {

/// An undo group and, inside it, an event group of a scene, closed in that order when the
/// holder goes; the undo group's texts are given before.
class EditGroups {
public:
    explicit EditGroups(interfaces::IScene* scene) : m_scene(scene) {
        if (!m_scene) return;
        m_scene->pushUndoGroup();
        m_scene->pushEventGroup();
    }
    EditGroups(const EditGroups&) = delete;
    EditGroups& operator=(const EditGroups&) = delete;
    ~EditGroups() {
        if (!m_scene) return;
        m_scene->popEventGroup();
        m_scene->popUndoGroup(m_redo, m_undo);
    }
    void setTexts(String redo, String undo) {
        m_redo = std::move(redo);
        m_undo = std::move(undo);
    }

private:
    interfaces::IScene* m_scene;
    String m_redo, m_undo;
};

}  // namespace

bool Node::setPath(String dir, String file, String ext) {
    if (!isPath()) return false;
    if (!ext.isEmpty() && ext[0] != '.') ext = words(kDot) + ext;
    if (file.isEmpty()) ext = String();
    Input* dirInput = findInputNamed(words(kDir));
    Input* fileInput = findInputNamed(words(kFile));
    Input* extInput = findInputNamed(words(kExt));
    const String oldDir(dirInput->valueRef().text());
    const String oldFile(fileInput->valueRef().text());
    const String oldExt(extInput->valueRef().text());
    if (oldDir == dir && oldFile == file && oldExt == ext) return true;
    const String newText = file.isEmpty() ? String() : file + ext;
    const String oldText = oldFile.isEmpty() ? String() : oldFile + oldExt;

    EditGroups groups(scene(false));
    const bool ok = static_cast<IInput*>(dirInput)->set(dir) && static_cast<IInput*>(fileInput)->set(file) &&
                    static_cast<IInput*>(extInput)->set(ext);
    const String label = this->label(String("auto"));
    groups.setTexts(String::format("%s = %s", label.buf(), newText.buf()),
                    String::format("%s = %s", label.buf(), oldText.buf()));
    return ok;
}

}  // namespace zr::kesto_sdk::impl
