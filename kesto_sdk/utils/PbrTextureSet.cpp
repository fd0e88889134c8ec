/*
 * Keeps one physically based texture set's per-channel keyword lists and resolved file paths, plus
 * the name tests and the extension list that the resolving and applying code share. The
 * constructor copies the default keyword table and the process-wide extension list, which
 * pbrTextureExtensions() builds once from the "pbr" node definitions under a mutex. resolve()
 * fills m_paths and m_resolvedCount; the getters, summary() and resolvedPaths() read them back.
 * Every channel table is indexed by PbrChannel's integer value, so its entries must follow the
 * enum's order. A relaxed atomic counts the sets still alive.
 */
#include "kesto_sdk/utils/PbrTextureSet.h"

#include <atomic>
#include <initializer_list>
#include <mutex>

#include "kesto_sdk/api/EnumItem.h"
#include "kesto_sdk/api/Input.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/api/Scene.h"

namespace zr::kesto_sdk::impl {

namespace {

// Raised by each constructor and lowered by each destructor; only the count matters, so relaxed
// ordering is enough.
std::atomic<int64_t> g_liveTextureSets{0};

// The names channelIndex() accepts and pbrChannelName() returns, at index int(PbrChannel).
const char* const kChannelNames[kPbrChannels] = {
    "opacity", "color", "roughness", "metallic", "specular", "glossiness", "aniso",
    "anisoRotation", "bump", "normal", "displacement", "emission", "scattering", "ao"};

// The keywords a new set starts with, per channel in channel order.
const std::initializer_list<const char*> kDefaultKeywords[kPbrChannels] = {
    {"opacity", "opa", "alpha", "mask"},
    {"color", "colour", "col", "diffuse", "diff", "dif", "reflectance", "albedo", "alb", "basecolor", "basecol",
     "base_color"},
    {"roughness", "rough", "rgh"},
    {"metallic", "metal", "met"},
    {"specular", "spec", "reflection", "refl"},
    {"gloss", "glossiness", "glossy", "glos"},
    {"anisotropy", "aniso"},
    {"rotation", "rot", "anisorotation", "anisorot", "aniso_rotation", "anisotropyrotation", "anisotropy_rotation"},
    {"bump"},
    {"normalgl", "normaldx", "normal", "normgl", "normdx", "norm", "nor_gl", "nor_dx", "nor", "nrm"},
    {"height", "displacement", "displ", "disp"},
    {"emission", "emis"},
    {"scattering", "scat"},
    {"ao", "ambientocclusion", "ambiento", "ambient_occlusion", "amb"},
};

// The summary's line formats: tabs chosen so the paths line up.
const char* const kSummaryFormats[kPbrChannels] = {
    "opacity:\t\t%s", "color:\t\t%s",    "roughness:\t%s",     "metallic:\t\t%s", "specular:\t%s",
    "glossiness:\t%s", "aniso:\t\t%s",   "anisoRotation:\t%s", "bump:\t\t%s",     "normal:\t\t%s",
    "displacement:\t%s", "emission:\t%s", "scattering:\t%s",   "ao:\t\t%s"};

// Matching ignores ASCII case, as the second argument to contains() asks.
bool containsAny(const String& text, std::initializer_list<const char*> words) {
    for (const char* word : words)
        if (text.contains(String(word), true)) return true;
    return false;
}

// The "ext" choices of the "pbr" node type, as the definitions (built-in and the user's) say.
StringVector extensionsFromDefinitions() {
    StringVector list;
    Scene scene;
    if (!scene) return list;
    // Loads the definitions so that the temporary "pbr" node below carries its "ext" input and
    // that input's choices.
    scene.loadDefs(String());
    Node node = scene.createNode("pbr");
    if (node && node.hasInput("ext")) {
        Input ext = node["ext"];
        for (uint64_t i = 0, n = ext.enumItemCount(); i < n; ++i) list.push_back(ext.enumItem(i).strValue());
    }
    // ".zip" and "*" are not kept as sibling extensions: archives go through prepareInput(), and
    // "*" names no file type.
    list.erase(String(".zip"));
    list.erase(String("*"));
    return list;
}

}  // namespace

const char* pbrChannelName(PbrChannel channel) { return kChannelNames[int(channel)]; }

bool isDirectXNormalName(const String& text) {
    // For example, "wood_normaldx.png" is DirectX, while "wood_normal_dx_gl_.png" is not, because
    // it contains "_gl_".
    return containsAny(text, {"dx", "directx"}) && !containsAny(text, {"opengl", "normalgl", "_gl_"});
}

bool isOpenGLNormalName(const String& text) {
    // "gl" also matches inside names such as "glossy", so callers test only names the normal
    // channel would take.
    return containsAny(text, {"gl"}) && !containsAny(text, {"directx", "normaldx", "_dx_"});
}

// Any name without an OpenGL mark counts as DirectX. An empty path therefore answers true, and
// "wood_normalgl.png" answers false.
bool isDirectXNormal(const String& text) { return isDirectXNormalName(text) || !isOpenGLNormalName(text); }

StringVector pbrTextureExtensions() {
    TextureSetCaches& caches = textureSetCaches();
    // The lock is held through discovery, so concurrent first callers wait rather than each
    // loading the definitions.
    std::lock_guard<std::mutex> lock(caches.extensionsMutex);
    // Asked once: a scene that finds no list must not reload every definition per texture set.
    if (!caches.extensionsLooked) {
        caches.extensions = extensionsFromDefinitions();
        caches.extensionsLooked = true;
    }
    // Each caller gets its own copy and may change it freely.
    return caches.extensions.dup();
}

PbrTextureSet::PbrTextureSet() : m_extensions(pbrTextureExtensions()) {
    for (int c = 0; c < kPbrChannels; ++c)
        for (const char* keyword : kDefaultKeywords[c]) m_keywords[c].push_back(String(keyword));
    g_liveTextureSets.fetch_add(1, std::memory_order_relaxed);
}

PbrTextureSet::~PbrTextureSet() { g_liveTextureSets.fetch_sub(1, std::memory_order_relaxed); }

int64_t PbrTextureSet::liveCount() { return g_liveTextureSets.load(std::memory_order_relaxed); }

// This is a linear, case-insensitive scan over the channel names. "Color" gives 1, but "colour"
// gives -1, because keywords are not channel names.
int PbrTextureSet::channelIndex(const String& channel) {
    for (int c = 0; c < kPbrChannels; ++c)
        if (channel.compareNoCase(String(kChannelNames[c])) == 0) return c;
    return -1;
}

void PbrTextureSet::addMatch(String channel, String keyword) {
    int c = channelIndex(channel);
    // An unknown channel name is ignored, and a keyword that is already present is added a second
    // time.
    if (c >= 0) m_keywords[c].push_back(keyword);
}

void PbrTextureSet::setMatches(String channel, StringVector keywords) {
    // The set shares the caller's list: later changes to it change the channel's keywords.
    int c = channelIndex(channel);
    if (c >= 0) m_keywords[c] = keywords;
}

StringVector PbrTextureSet::getMatches(String channel) const {
    int c = channelIndex(channel);
    // An unknown channel name answers an empty list.
    return c >= 0 ? m_keywords[c] : StringVector();
}

String PbrTextureSet::inputPath() const { return m_inputPath; }

uint64_t PbrTextureSet::numResolvedPaths() const { return m_resolvedCount; }

// The list is in channel order. An override that resolve() kept without finding its file appears
// here but is not counted by numResolvedPaths().
StringVector PbrTextureSet::resolvedPaths() const {
    StringVector list;
    for (const String& p : m_paths)
        if (!p.isEmpty()) list.push_back(p);
    return list;
}

String PbrTextureSet::summary() const {
    StringVector lines;
    for (int c = 0; c < kPbrChannels; ++c)
        if (!m_paths[c].isEmpty()) lines.push_back(String::format(kSummaryFormats[c], m_paths[c].buf()));
    return lines.size() ? lines.join(String("\n")) : String();
}

void PbrTextureSet::clearPaths() {
    for (String& p : m_paths) p = String();
    m_resolvedCount = 0;
}

// Expands to one getter per channel listed in ZR_PBR_CHANNELS. Each returns that channel's
// resolved path, which is empty when nothing was resolved.
#define ZR_PBR_CHANNEL_GET(name, Name) \
    String PbrTextureSet::name() const { return path(PbrChannel::Name); }
ZR_PBR_CHANNELS(ZR_PBR_CHANNEL_GET)
#undef ZR_PBR_CHANNEL_GET

TextureSetCaches& textureSetCaches() {
    static TextureSetCaches caches;
    return caches;
}

}  // namespace zr::kesto_sdk::impl

// Any exception thrown while building the set, including one from extension discovery, reaches the
// C caller as nullptr.
extern "C" ZR_API zr::kesto_sdk::interfaces::IPbrTextureSet* impl_createTextureSet() {
    try {
        return new zr::kesto_sdk::impl::PbrTextureSet();
    } catch (...) {
        return nullptr;
    }
}
