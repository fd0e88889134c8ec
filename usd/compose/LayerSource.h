#pragma once

#include <map>
#include <memory>
#include <string_view>

#include "core/values/String.h"
#include "usd/layer/Layer.h"

// Where composition finds the layers that sublayers, references and payloads name. A source
// answers an asset path authored in a layer with the layer it names; the stage keeps every
// layer a source handed it. Files are read only by the file source: a stage composed from a
// memory source never touches the file system.

namespace zr::usd {

class AssetResolver;
class Diagnostics;

class LayerSource {
public:
    virtual ~LayerSource() = default;

    enum class Status : uint8_t { Found, Unresolved, UnsupportedFormat, Unreadable };

    /// The layer `assetPath` (authored in the layer `anchor`) names; null with `status` saying
    /// why when there is none. Each layer is read once: asking again answers the same layer.
    /// `key` receives the resolved name that identifies the layer (empty when unresolved).
    virtual std::shared_ptr<Layer> load(const String& assetPath, const String& anchor, Diagnostics& diagnostics,
                                        Status& status, String& key) = 0;
};

/// Layers from files and packages, found through an asset resolver.
class FileLayerSource : public LayerSource {
public:
    /// `resolver` must outlive the source.
    explicit FileLayerSource(AssetResolver& resolver) : resolver_(resolver) {}
    /// Makes the layer already read answer its own identifier (the stage's root layer, so
    /// that an arc back to it finds the same layer and its cycle is seen).
    void adopt(const std::shared_ptr<Layer>& layer) { layers_[layer->identifier()] = layer; }
    std::shared_ptr<Layer> load(const String& assetPath, const String& anchor, Diagnostics& diagnostics,
                                Status& status, String& key) override;

private:
    AssetResolver& resolver_;
    std::map<String, std::shared_ptr<Layer>> layers_;  ///< by resolved path; null when it did not read
    std::map<std::pair<String, String>, String> resolved_;  ///< (anchor, asset) → resolved path
};

/// Layers held in memory by name: an asset path names a layer when it equals that name (a
/// leading "./" ignored). Nothing else resolves, and no file is ever opened.
class MemoryLayerSource : public LayerSource {
public:
    /// Makes `layer` answer the asset path `name`.
    void add(const String& name, std::shared_ptr<Layer> layer);
    std::shared_ptr<Layer> load(const String& assetPath, const String& anchor, Diagnostics& diagnostics,
                                Status& status, String& key) override;

private:
    std::map<String, std::shared_ptr<Layer>> layers_;
};

}  // namespace zr::usd
