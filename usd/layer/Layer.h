#pragma once

#include <atomic>
#include <memory>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "usd/Path.h"
#include "usd/PathIndex.h"
#include "usd/Value.h"
#include "usd/layer/ListOp.h"
#include "usd/layer/StableTable.h"

// A layer: the opinions one file (or one package member) holds, as specs by path. The text and
// crate readers fill it; composition reads it. Nothing here reads a file, resolves or composes:
// the reads declared below are defined in usd/open/, above the readers.

namespace zr::usd {

class Diagnostics;

enum class Specifier : uint8_t { Def, Over, Class };
enum class Variability : uint8_t { Varying, Uniform };

/// How times of a layer map to the layer that uses it: outer = inner * scale + offset.
struct LayerOffset {
    double offset = 0.0;
    double scale = 1.0;

    bool isIdentity() const { return offset == 0.0 && scale == 1.0; }
    /// The time in the using layer of `inner`.
    double apply(double inner) const { return inner * scale + offset; }
    /// The time in this layer of `outer` (the inverse of apply; `outer` when scale is 0).
    double applyInverse(double outer) const { return scale == 0.0 ? outer : (outer - offset) / scale; }
    /// This offset seen through `outer` (apply inner first, then outer).
    LayerOffset then(const LayerOffset& outer) const { return {offset * outer.scale + outer.offset, scale * outer.scale}; }
    bool operator==(const LayerOffset& o) const { return offset == o.offset && scale == o.scale; }
};

/// A reference or payload: an asset (empty for an internal arc), a prim path (empty for the
/// default prim), a layer offset and custom data.
struct Reference {
    String assetPath;
    Path primPath;
    LayerOffset layerOffset;
    Dictionary customData;
    bool operator==(const Reference& o) const {
        return assetPath == o.assetPath && primPath == o.primPath && layerOffset == o.layerOffset &&
               customData == o.customData;
    }
};

/// One value of an attribute's time samples.
struct TimeSample {
    double time = 0.0;
    Value value;  ///< a block for `None`
};

/// A metadata field the layer does not know, kept as its text.
struct UnregisteredField {
    String key;
    String text;
};

/// An attribute or a relationship. Kept small: a large layer holds millions of them, and the
/// lists most of them never author cost a pointer each.
struct PropertySpec {
    String name = emptyString();
    bool isRelationship = false;
    bool custom = false;
    Variability variability = Variability::Varying;
    ValueType type;                       ///< attributes: the declared type
    bool hasDefault = false;
    bool hasTimeSamples = false;
    bool hasTargets = false;              ///< relationships: targets authored (None included)
    String typeName = emptyString();      ///< attributes: the type as written ("color3f[]")
    Value defaultValue;                   ///< a block when authored `None`
    LeanVector<TimeSample> timeSamples;   ///< sorted by time, one per time
    ListOp<Path> connections;             ///< attributes: `.connect`
    ListOp<Path> targets;                 ///< relationships
    Dictionary metadata;                  ///< interpolation, elementSize, customData, doc ...
    LeanVector<UnregisteredField> unregistered;

    PropertySpec() = default;
    /// A property named `name` of type `typeName` (as written) with nothing authored yet.
    explicit PropertySpec(const String& name, const String& typeName = emptyString()) : name(name), typeName(typeName) {}
    PropertySpec(const PropertySpec& other) : PropertySpec(other.name, other) {}
    /// A copy of `like` named `name`: renaming a copy would count both names up and down again.
    PropertySpec(const String& name, const PropertySpec& like)
        : name(name),
          isRelationship(like.isRelationship),
          custom(like.custom),
          variability(like.variability),
          type(like.type),
          hasDefault(like.hasDefault),
          hasTimeSamples(like.hasTimeSamples),
          hasTargets(like.hasTargets),
          typeName(like.typeName),
          defaultValue(like.defaultValue),
          timeSamples(like.timeSamples),
          connections(like.connections),
          targets(like.targets),
          metadata(like.metadata),
          unregistered(like.unregistered) {}
    PropertySpec& operator=(const PropertySpec&) = default;
    // A move takes the texts by exchange: a String's own move is a copy, and every copy
    // counts a reference up and down again.
    PropertySpec(PropertySpec&& other) noexcept
        : isRelationship(other.isRelationship),
          custom(other.custom),
          variability(other.variability),
          type(other.type),
          hasDefault(other.hasDefault),
          hasTimeSamples(other.hasTimeSamples),
          hasTargets(other.hasTargets),
          defaultValue(std::move(other.defaultValue)),
          timeSamples(std::move(other.timeSamples)),
          connections(std::move(other.connections)),
          targets(std::move(other.targets)),
          metadata(std::move(other.metadata)),
          unregistered(std::move(other.unregistered)) {
        name.swap(other.name);
        typeName.swap(other.typeName);
    }
    PropertySpec& operator=(PropertySpec&& other) = default;
    ~PropertySpec() = default;
};
// The renaming copy and the move name every field one by one: a field added to the struct must
// join both of them, and this size check is there to say so.
static_assert(sizeof(void*) != 8 || sizeof(PropertySpec) == 232, "a new PropertySpec field must join its copy and move");

/// The properties of a prim entry, in authored order. Prims that author the very same properties
/// (the thousand identical meshes of a crate file) share one list, and a reader may carve the
/// lists of many prims from one block: a list is filled once, when it is made, and read only
/// after that.
class PropertyList {
public:
    PropertyList() = default;
    PropertyList(const PropertyList& other) : block_(other.block_), first_(other.first_), size_(other.size_) {
        if (block_) block_->refs.fetch_add(1, std::memory_order_relaxed);
    }
    PropertyList& operator=(const PropertyList& other) {
        PropertyList copy(other);
        swap(copy);
        return *this;
    }
    /// Takes the properties of `other`, which is left empty: no count goes up and down.
    PropertyList(PropertyList&& other) noexcept { swap(other); }
    PropertyList& operator=(PropertyList&& other) noexcept {
        PropertyList taken(std::move(other));
        swap(taken);
        return *this;
    }
    ~PropertyList() { drop(); }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const PropertySpec& operator[](size_t i) const { return first_[i]; }
    const PropertySpec* begin() const { return first_; }
    const PropertySpec* end() const { return first_ + size_; }

    /// Replaces the list with a new block with room for `capacity` properties, none made yet:
    /// the caller makes them in order with emplaceBack() before anyone reads or shares them.
    void reserveBlock(size_t capacity) {
        PropertyList made;
        if (capacity) {
            void* raw = ::operator new(sizeof(Block) + capacity * sizeof(PropertySpec));
            made.block_ = new (raw) Block{};
            made.block_->capacity = capacity;
            made.first_ = made.block_->items();
        }
        swap(made);
    }
    /// The properties of the block that reserveBlock() has room for and are not made yet.
    size_t room() const { return block_ ? block_->capacity - block_->count : 0; }
    /// Makes the next property of the block in place from `args` (there must be room); answers it.
    template <class... Args>
    PropertySpec& emplaceBack(Args&&... args) {
        PropertySpec* at = new (first_ + size_) PropertySpec(std::forward<Args>(args)...);
        ++size_;
        ++block_->count;
        return *at;
    }
    /// The `count` properties from `first` on, as a list sharing this list's block.
    PropertyList part(size_t first, size_t count) const {
        PropertyList out(*this);
        out.first_ += first;
        out.size_ = count;
        return out;
    }
    /// Replaces the list with `items`.
    void assign(std::vector<PropertySpec>&& items) {
        PropertyList made;
        made.reserveBlock(items.size());
        for (PropertySpec& item : items) made.emplaceBack(std::move(item));
        swap(made);
    }
    /// The properties, moved out (copied when another list shares them); the list is left empty.
    std::vector<PropertySpec> release() {
        const bool alone = block_ && block_->refs.load() == 1;
        std::vector<PropertySpec> out;
        out.reserve(size_);
        for (size_t i = 0; i < size_; ++i) out.push_back(alone ? std::move(first_[i]) : first_[i]);
        PropertyList none;
        swap(none);
        return out;
    }

private:
    // One allocation: the count of lists sharing it, then its properties.
    struct Block {
        std::atomic<size_t> refs{1};
        size_t count = 0;     ///< properties made
        size_t capacity = 0;  ///< properties it has room for
        PropertySpec* items() { return reinterpret_cast<PropertySpec*>(this + 1); }
    };
    static_assert(sizeof(Block) % alignof(PropertySpec) == 0);

    void swap(PropertyList& other) {
        std::swap(block_, other.block_);
        std::swap(first_, other.first_);
        std::swap(size_, other.size_);
    }
    void drop() {
        if (!block_ || block_->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
        for (size_t i = block_->count; i-- > 0;) block_->items()[i].~PropertySpec();
        block_->~Block();
        ::operator delete(block_);
    }

    Block* block_ = nullptr;
    PropertySpec* first_ = nullptr;
    size_t size_ = 0;
};

/// A variant of a variant set: its name and the prim spec that holds its opinions
/// ("/Prim{set=name}").
struct VariantSpec {
    String name;
    uint32_t prim = 0;
};

struct VariantSetSpec {
    String name;
    std::vector<VariantSpec> variants;
};

/// The composition arcs and variant data of a prim spec; most prims have none, so they live
/// apart from the prim spec itself.
struct PrimArcs {
    ListOp<Reference> references;
    ListOp<Reference> payloads;
    ListOp<Path> inherits;
    ListOp<Path> specializes;
    ListOp<String> variantSetNames;
    std::vector<std::pair<String, String>> variantSelections;  ///< `variants`, in key order
    std::vector<VariantSetSpec> variantSets;
    std::vector<std::pair<Path, Path>> relocates;  ///< parsed, not applied
};

struct PrimSpec {
    Path path;
    String name = emptyString();
    String typeName = emptyString();
    uint32_t parent = 0;
    Specifier specifier = Specifier::Over;
    bool hasNameChildrenOrder = false;
    bool hasPropertyOrder = false;
    std::vector<uint32_t> children;  ///< in authored order
    PropertyList properties;
    ListOp<String> apiSchemas;
    LeanVector<String> nameChildrenOrder;  ///< `reorder nameChildren`
    LeanVector<String> propertyOrder;  ///< `reorder properties`
    Dictionary metadata;  ///< active, instanceable, kind, hidden, customData, assetInfo, doc ...
    LeanVector<UnregisteredField> unregistered;
    std::unique_ptr<PrimArcs> arcs;  ///< null when nothing of it was authored

    PrimSpec() = default;
    /// A spec at `path` named `name` below entry `parent`, holding nothing else yet.
    PrimSpec(const Path& path, const String& name, const String& typeName, Specifier specifier, uint32_t parent)
        : path(path), name(name), typeName(typeName), parent(parent), specifier(specifier) {}

    PrimArcs& editArcs() {
        if (!arcs) arcs = std::make_unique<PrimArcs>();
        return *arcs;
    }
    /// The property named `name`; null when there is none.
    const PropertySpec* property(std::string_view name) const;
};

struct SubLayer {
    String assetPath;
    LayerOffset offset;
};

/// What a text read answers besides the layer: where the first error lies.
struct TextError {
    int line = 0;    ///< 1-based; 0 when there was no error
    int column = 0;  ///< 1-based, in bytes
    String message;
};

class Layer {
public:
    /// An empty layer named `identifier` holding only the pseudo-root "/".
    explicit Layer(String identifier);

    const String& identifier() const { return identifier_; }

    /// Layer metadata: defaultPrim, upAxis, metersPerUnit, time codes, customLayerData, doc ...
    Dictionary metadata;
    LeanVector<UnregisteredField> unregistered;
    std::vector<SubLayer> subLayers;

    /// Every prim spec; index 0 is the pseudo-root. Variant prim specs ("/A{v=x}") are here too.
    /// Entries never move once added.
    const StableTable<PrimSpec>& prims() const { return prims_; }
    /// Makes room for `count` prim entries in all, for a reader that knows how many come.
    void reservePrims(size_t count) { prims_.reserve(count); }
    PrimSpec& prim(uint32_t index) { return prims_[index]; }
    /// The index of the prim spec at `path`; -1 when there is none.
    int64_t find(const Path& path) const;
    /// The same for a path given as its text and the text's hash (zr::hash).
    int64_t findText(std::string_view text, uint64_t hash) const;
    /// The prim spec at `path`; null when there is none.
    const PrimSpec* primAt(const Path& path) const;
    /// The index of a new spec named `name` below spec `parent` (appended to its children);
    /// -1 when a spec of that path exists already.
    int64_t addPrim(uint32_t parent, const String& name, Specifier specifier,
                    const String& typeName = emptyString());
    /// The same, for a reader that holds the new spec's path already (parent's path + name).
    int64_t addPrim(uint32_t parent, const Path& path, const String& name, Specifier specifier,
                    const String& typeName = emptyString());
    /// The index of the variant spec {set=variant} of spec `owner` (made when missing).
    uint32_t addVariantPrim(uint32_t owner, const String& set, const String& variant);

    /// The layer's default prim (metadata defaultPrim); empty when not authored.
    String defaultPrim() const;

    /// The layer read from USDA text; null, with one error posted to `diagnostics` (and its
    /// place in `error`), when the text does not read. The first error ends the read.
    static std::shared_ptr<Layer> readText(std::string_view text, const String& identifier, Diagnostics& diagnostics,
                                           TextError* error = nullptr);

    /// The layer in the bytes of a file or package member named `identifier`: a binary crate
    /// layer when the bytes start as one, USDA text otherwise.
    static std::shared_ptr<Layer> readBytes(std::string_view bytes, const String& identifier, Diagnostics& diagnostics,
                                            TextError* error = nullptr);

    /// The layer at `path`: a ".usda"/".usdc"/".usd" file, a ".usdz" package (its root layer), or a
    /// package member "/dir/pkg.usdz[inner.usda]". Null, with a diagnostic, when it cannot be
    /// read; other formats (".abc", ".mtlx" ...) are refused as unsupported.
    static std::shared_ptr<Layer> open(const String& path, Diagnostics& diagnostics);

private:
    String identifier_;
    StableTable<PrimSpec> prims_;
    PathIndex index_;  ///< every spec, by path
    auto pathOfSpec() const {
        return [this](uint32_t n) -> const Path& { return prims_[n].path; };
    }
};

}  // namespace zr::usd
