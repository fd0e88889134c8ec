// PLACEHOLDER: removed when the readers and writers land.
#include "kesto_sdk/formats/KsaReader.h"
#include "kesto_sdk/formats/KsaWriter.h"
#include "kesto_sdk/formats/KsiHeader.h"
#include "kesto_sdk/formats/KsxFormat.h"
#include "kesto_sdk/formats/KsxReader.h"
#include "kesto_sdk/formats/KsxWriter.h"
#include "kesto_sdk/import/ImportDispatcher.h"
namespace zr::kesto_sdk::impl {
// Each format entry here reports failure, so Scene::read leaves m_lastReadOk false but still
// upgrades, settles and clamps whatever the scene already holds.
bool readKsa(Scene*, File, SceneProgress*) { return false; }
bool parseKsa(Scene*, String) { return false; }
bool writeKsa(Scene*, File, bool) { return false; }
bool serializeKsa(Scene*, StringIO&, bool) { return false; }
// False here always sends Scene::read to the text path, where the file is closed, reopened in text
// mode and given to readKsa.
bool readKsxMagic(File) { return false; }
bool readKsx(Scene*, File, SceneProgress*) { return false; }
bool writeKsx(Scene*, File, bool, SceneProgress*) { return false; }
bool readKsiHeader(KsiHeader&, String, String*) { return false; }
bool KsiHeader::canResume(interfaces::INode*, uint64_t) const { return false; }
bool canResumeKsi(String, interfaces::INode*, uint64_t) { return false; }
// Status 1 is nonzero, so Scene::readForeign returns null and sets no display name.
int importFile(String, kesto_sdk::Scene, kesto_sdk::Node&, SceneProgress*, bool) { return 1; }
}  // namespace zr::kesto_sdk::impl
