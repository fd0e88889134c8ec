/*
 * Turns the "inputs" object of a node definition into inputs with attached descriptions
 * (AttrInfo). readInputs walks the members, defineInput finds or creates each input and attaches a
 * fresh description, and applyInputKey applies every key of the member to that description or
 * input. finishInputInfo runs last for each input: it completes the ranges and step from the
 * default and writes the default into the input. The description is reached again through
 * knd::attrInfoOf, so each step works on the same shared object. Every failure is logged through
 * kndError and stops the walk; inputs and keys handled before it stay.
 */
#include "kesto_sdk/defs/KndInputs.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "kesto_sdk/api/Input.h"
#include "kesto_sdk/api/Neutral.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/attrs/AttrInfo.h"
#include "kesto_sdk/attrs/AttrValue.h"
#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/attrs/internal/ValueKinds.h"
#include "kesto_sdk/defs/KndEnums.h"
#include "kesto_sdk/defs/KndMessages.h"
#include "kesto_sdk/defs/internal/KndJson.h"

namespace zr::kesto_sdk::impl {

using knd::Json;
using knd::kindName;

namespace {

// Object inputs nest their members; real definitions go a few levels deep. The limit keeps a
// hostile text from exhausting the stack.
constexpr int kMaxInputNesting = 64;

// ---- Numbers ----

// A JSON integer that fits a signed 64-bit value.
bool readInt64(const Json& json, int64_t& out) {
    // nlohmann reports both signed and unsigned integers as integers, so only floats such as 3.0
    // and non-numbers are refused here.
    if (!json.is_number_integer()) return false;
    // An unsigned value above the signed maximum, such as 2^63, is refused rather than wrapped to
    // a negative number.
    if (json.is_number_unsigned()) {
        const uint64_t u = json.get<uint64_t>();
        if (u > uint64_t(std::numeric_limits<int64_t>::max())) return false;
        out = int64_t(u);
        return true;
    }
    out = json.get<int64_t>();
    return true;
}

// A JSON integer that is not negative.
bool readUInt64(const Json& json, uint64_t& out) {
    // Large unsigned values are taken directly; everything else goes through readInt64, so -1 and
    // 2.0 are both refused.
    if (json.is_number_unsigned()) {
        out = json.get<uint64_t>();
        return true;
    }
    int64_t i = 0;
    if (!readInt64(json, i) || i < 0) return false;
    out = uint64_t(i);
    return true;
}

// A JSON number as a display precision: integers from 0 up, reals truncated toward zero.
bool readPrecision(const Json& json, uint64_t& out) {
    if (json.is_number_float()) {
        // For example 2.9 gives 2, and -0.5 truncates to -0.0, which passes the test and gives 0;
        // NaN, -1.0 and values from 2^64 up fail the comparison.
        const double d = std::trunc(json.get<double>());
        if (!(d >= 0.0 && d < 18446744073709551616.0)) return false;
        out = uint64_t(d);
        return true;
    }
    return readUInt64(json, out);
}

// ---- Range keys ----

enum class Bound { Min, Max, SoftMin, SoftMax };

// One key of a definition that sets a range bound: which bound it writes and how the number is
// shifted.
struct RangeKey {
    const char* key;
    Bound bound;
    // 0 keeps the number as written; +1 (exclusive lower keys) and -1 (exclusive upper keys) make
    // parseRangeValue move it one step inward.
    int direction;
};

// A plain key and its "ex" form write the same bound, so when both appear the one applied later
// replaces the other.
constexpr RangeKey kRangeKeys[] = {
    {"min", Bound::Min, 0},         {"minex", Bound::Min, +1},      {"max", Bound::Max, 0},
    {"maxex", Bound::Max, -1},      {"smin", Bound::SoftMin, 0},    {"sminex", Bound::SoftMin, +1},
    {"smax", Bound::SoftMax, 0},    {"smaxex", Bound::SoftMax, -1},
};

// Linear search over the eight names; null for any other key, which lets applyInputKey go on to
// its remaining keys and makes setRangeKey a no-op.
const RangeKey* findRangeKey(const char* key) {
    for (const RangeKey& k : kRangeKeys)
        if (std::strcmp(k.key, key) == 0) return &k;
    return nullptr;
}

// Returns a reference into the description so the parsed number lands there directly; any value
// reaching the end of the switch selects the soft maximum.
AttrValue& boundValue(AttrInfo& info, Bound bound) {
    switch (bound) {
        case Bound::Min: return info.minValue();
        case Bound::Max: return info.maxValue();
        case Bound::SoftMin: return info.softMinValue();
        case Bound::SoftMax: break;
    }
    return info.softMaxValue();
}

// ---- Values ----

// Sets the input's value: the library's own inputs take it as it is (assignValue: no event,
// description untouched, refused only for another type); other implementations through the
// typed write of the value's type. False when the input refuses it.
bool storeInputValue(interfaces::IInput* input, const AttrValue& value) {
    // Only the library's own Input class is reached through assignValue; any other implementation
    // goes through the typed set calls below.
    if (auto* own = dynamic_cast<Input*>(input)) return own->assignValue(value);
    switch (value.type()) {
        case AttrType::Bool: return input->set(value.boolValue());
        case AttrType::Int: return input->set(value.intValue());
        case AttrType::UInt: return input->set(value.uintValue());
        case AttrType::Real: return input->set(value.realValue());
// Each math type starts from its neutral value before the read fills it, and the result goes
// through the set overload of that type.
#define ZR_KND_STORE_MATH(Name)          \
    case AttrType::Name: {               \
        math::Name v = neutral<math::Name>(); \
        value.read##Name(v);             \
        return input->set(v);            \
    }
            ZR_KND_STORE_MATH(Vec2)
            ZR_KND_STORE_MATH(Vec3)
            ZR_KND_STORE_MATH(Vec4)
            ZR_KND_STORE_MATH(Pos2)
            ZR_KND_STORE_MATH(Pos3)
            ZR_KND_STORE_MATH(Quat)
            ZR_KND_STORE_MATH(Rgba)
            ZR_KND_STORE_MATH(Mat3)
            ZR_KND_STORE_MATH(Mat4)
#undef ZR_KND_STORE_MATH
        case AttrType::String: return input->set(String(value.text()));
        // Buffers are handed over as a view of the value's data.
        case AttrType::Buffer: return input->set(value.bufferView());
        // Any type without a case here is refused.
        default: return false;
    }
}

// The types whose "value" the text can give: Bool to Rgba, and String.
bool hasJsonValueForm(AttrType type) {
    // Relies on the declaration order of AttrType: every enumerator between Bool and Rgba counts.
    return (type >= AttrType::Bool && type <= AttrType::Rgba) || type == AttrType::String;
}

// The four components of a vector or colour value: one number for all, {r, g, b, a} or
// {x, y, z, w}.
bool readVector(const Json& json, double c[4]) {
    // A single number fills all four components; 0.5 as a colour gives grey with alpha 0.5.
    if (json.is_number()) {
        c[0] = c[1] = c[2] = c[3] = json.get<double>();
        return true;
    }
    if (!json.is_object()) return false;
    // The colour form is chosen only when "r" is a number; missing g and b become 0 and a missing
    // a becomes 1, so {"r": 1} gives (1, 0, 0, 1).
    if (readComponent(json, "r", c[0], 0.0)) {
        readComponent(json, "g", c[1], 0.0);
        readComponent(json, "b", c[2], 0.0);
        readComponent(json, "a", c[3], 1.0);
        return true;
    }
    // {"x": 2, "y": 3} gives (2, 3, 0, 0); an object with neither a numeric "r" nor a numeric "x"
    // fails.
    if (readComponent(json, "x", c[0], 0.0)) {
        readComponent(json, "y", c[1], 0.0);
        readComponent(json, "z", c[2], 0.0);
        readComponent(json, "w", c[3], 0.0);
        return true;
    }
    return false;
}

// ---- Range completion ----

template <class T>
T numberOf(const AttrValue& v) {
    if constexpr (std::is_same_v<T, int64_t>)
        return v.intValue();
    else if constexpr (std::is_same_v<T, uint64_t>)
        return v.uintValue();
    else
        return v.realValue();
}

// The range of an Int, UInt or Real-ranged description around [lo, hi] of its default: a hard
// range never given is [0, 1] and widens to hold the default; the soft range defaults to the
// hard one and is clamped into it; the step comes from the soft span.
template <class T>
void completeRange(AttrInfo& info, AttrType rangeType, T lo, T hi) {
    // A bound counts as given only when it already has the range type, which setRangeKey assigns
    // when the definition names that bound.
    auto given = [rangeType](const AttrValue& v) { return v.type() == rangeType; };
    T min = given(info.minValue()) ? numberOf<T>(info.minValue()) : T(0);
    T max = given(info.maxValue()) ? numberOf<T>(info.maxValue()) : T(1);
    // The hard range widens to hold the default: an Int default of 5 with no bounds turns [0, 1]
    // into [0, 5], and a default of -3 gives [-3, 1].
    if (lo < min) min = lo;
    if (hi > max) max = hi;
    T smin = given(info.softMinValue()) ? numberOf<T>(info.softMinValue()) : min;
    T smax = given(info.softMaxValue()) ? numberOf<T>(info.softMaxValue()) : max;
    // Given soft bounds outside the hard range are pulled onto it, so "smin": -5 with min 0
    // becomes 0.
    if (smin < min) smin = min;
    if (smax > max) smax = max;
    info.minValue() = AttrValue(min);
    info.maxValue() = AttrValue(max);
    info.softMinValue() = AttrValue(smin);
    info.softMaxValue() = AttrValue(smax);
    // autoStep only replaces a step under 1e-12 in magnitude, so a "step" key from the definition
    // survives.
    double step = info.step();
    autoStep(step, double(smin), double(smax));
    // Integer ranges never step below 1: default 5 in [0, 5] has span 5, autoStep gives 0.1, and
    // it is raised to 1.
    if (rangeType != AttrType::Real && step < 1.0) step = 1.0;
    info.setStep(step);
}

// ---- Inputs ----

bool readInputs(interfaces::IInputContainer* container, const Json& inputs, HINSTANCE__* module, int depth);

// A new description whose default is the neutral value of `type`.
AttrInfo* newInfo(AttrType type) {
    // The caller owns the new description until attachNewInfo hands it to an input.
    auto* info = new AttrInfo();
    initDefaultValue(info->defaultValue(), type);
    return info;
}

// Finds or makes the input `name` for `word`; the target that the keys apply to (the template
// element of an object array) or null after an error.
interfaces::IInput* defineInput(interfaces::IInputContainer* container, const String& name, const TypeWord& word) {
    // An input already in the container must agree with the new type word; otherwise a new one is
    // created below.
    interfaces::IInput* existing = container->hasInput(name, AttrType::Null) ? container->input(name) : nullptr;

    // Buffers are handled apart: an existing buffer is accepted when its element type is still
    // Null or equals the requested one.
    if (word.kind == TypeWord::Buffer) {
        const char* element = dataTypeName(word.element);
        if (existing) {
            if (existing->type() != AttrType::Buffer) {
                kndError(String::format("attempting to redefine %s %s to %s[]", existing->typeString().buf(),
                                        existing->path().buf(), element));
                return nullptr;
            }
            const DataType old = existing->bufferType();
            if (old != DataType::Null && old != word.element) {
                kndError(String::format("attempting to redefine %s[] %s to %s[]", dataTypeName(old),
                                        existing->path().buf(), element));
                return nullptr;
            }
            return existing;
        }
        interfaces::IInput* created = container->createInput(name, AttrType::Buffer);
        if (!created) {
            kndError(String::format("failed to create '%s[]' input '%s'", element, name.buf()));
            return nullptr;
        }
        AttrInfo* info = newInfo(AttrType::Buffer);
        // The default becomes an empty buffer that carries the element type, and the same value is
        // written into the new input.
        info->defaultValue().adoptBuffer(nullptr, 0, word.element);
        storeInputValue(created, info->defaultValue());  // an empty buffer of the element type
        knd::attachNewInfo(created, info);
        return created;
    }

    const bool isArray = word.kind == TypeWord::Array;
    const bool isObjectArray = isArray && word.type == AttrType::Object;
    if (existing) {
        interfaces::IInput* target = existing;
        bool conflict;
        if (isObjectArray) {
            // An object array stands for its template element.
            target = existing->isArray(AttrType::Object) ? existing->input(uint64_t(0)) : nullptr;
            conflict = !target || target->type() != AttrType::Object;
        } else if (isArray) {
            // A scalar array must already be an array of exactly the requested element type.
            conflict = existing->type() != AttrType::Array || existing->arrayType() != word.type;
        } else {
            conflict = existing->type() != word.type;
        }
        if (conflict) {
            const interfaces::IInput* shown = target ? target : existing;
            kndError(String::format("attempting to redefine %s %s to %s", shown->typeString().buf(),
                                    shown->path().buf(), attrTypeName(word.type)));
            return nullptr;
        }
        return target;
    }

    // Arrays are created through createArray with their element type, everything else through
    // createInput.
    interfaces::IInput* created = isArray ? container->createArray(name, word.type) : container->createInput(name, word.type);
    if (!created) {
        kndError(String::format("failed to create '%s%s' input '%s'", attrTypeName(word.type), isArray ? "[]" : "",
                                name.buf()));
        return nullptr;
    }
    interfaces::IInput* target = created;
    // An object array gets one appended element as its template; the array keeps its own
    // description marked with element type Object.
    if (isObjectArray) {
        target = created->appendElement();
        if (!target) {
            kndError(String::format("failed to append element to '%s[]' input '%s'", attrTypeName(AttrType::Object),
                                    name.buf()));
            return nullptr;
        }
        AttrInfo* arrayInfo = newInfo(AttrType::Array);
        arrayInfo->defaultValue().setArrayType(AttrType::Object);
        knd::attachNewInfo(created, arrayInfo);
    }
    // The target (the input itself or the template element) gets a description with the neutral
    // default of its type.
    knd::attachNewInfo(target, newInfo(target->type()));
    return target;
}

// Applies one key of an input definition to `target`; false after an error (logged).
bool applyInputKey(interfaces::IInput* target, AttrInfo& info, const std::string& key, const Json& value,
                   HINSTANCE__* module, int depth) {
    // The path is captured once for every error message of this key.
    const String path = target->path();
    auto expected = [&](const char* what) {
        return kndError(String::format("failed to parse %s.%s, expected %s, found %s", path.buf(), key.c_str(), what,
                                       kindName(value).buf()));
    };

    // "type" was already consumed by readInputs and defineInput.
    if (key == "type") return true;
    // These parsers log their own details; the second message adds context and the result is still
    // false.
    if (key == "accepts") return parseAccepts(target, value) || kndError("Failed to parse 'accepts' element");
    if (key == "value") return parseValue(target, value) || kndError("failed to parse 'value' input element");
    if (key == "enum") return parseEnum(target, value, module) || kndError("Failed to parse 'enum' element");
    // A range key first makes sure the bound has the range type of the input, then parses the
    // number into it with the key's direction.
    if (const RangeKey* range = findRangeKey(key.c_str())) {
        AttrValue& bound = boundValue(info, range->bound);
        if (!setRangeKey(info.type(), bound, String(range->key))) return false;
        return parseRangeValue(bound, value, range->direction) || expected("number");
    }
    // Any precision set here is overwritten with 0 by finishInputInfo for Int and UInt inputs.
    if (key == "prec") {
        uint64_t precision = 0;
        if (!readPrecision(value, precision)) return expected("number");
        info.setPrecision(precision);
        return true;
    }
    if (key == "step") {
        if (!value.is_number()) return expected("number");
        info.setStep(value.get<double>());
        return true;
    }
    if (key == "rt") {
        if (!value.is_boolean()) return expected("bool");
        info.setRealtime(value.get<bool>());
        return true;
    }
    // "units", "label" and "help" are shared with other definition readers; NotMine sends the key
    // on to the checks below.
    if (const auto text = knd::applyTextKey(info, path, key, value); text != knd::KeyResult::NotMine)
        return text == knd::KeyResult::Applied;
    // The target becomes the container of the nested inputs, one level deeper, which is what the
    // nesting limit counts.
    if (key == "inputs") {
        if (!value.is_object()) return kndError(String::format("failed to parse %s.%s", path.buf(), key.c_str()));
        if (!readInputs(target, value, module, depth + 1))
            return kndError(String::format("failed to parse %s.inputs", path.buf()));
        return true;
    }
    // Keys starting with '$' are skipped silently; other unknown keys only warn and do not stop
    // parsing.
    if (key.empty() || key[0] != '$')
        kndWarning(String::format("unrecognized element at %s: %s", path.buf(), key.c_str()));
    return true;
}

bool readInputs(interfaces::IInputContainer* container, const Json& inputs, HINSTANCE__* module, int depth) {
    if (!inputs.is_object()) return kndError("jsonInputs must be an object");
    // parseInputs starts at depth 0 and each nested "inputs" adds 1, so depths 0 to 64 are
    // accepted and depth 65 is refused.
    if (depth > kMaxInputNesting)
        return kndError(String::format("inputs nested more than %d levels deep", kMaxInputNesting));

    // The JSON object keeps its members in byte order of their names: the order of creation.
    for (auto member = inputs.begin(); member != inputs.end(); ++member) {
        const Json& def = member.value();
        if (!def.is_object()) return kndError("jsonInput must be an an object");
        const String name(member.key().c_str(), member.key().size());
        // Names must pass isSimpleCID before any input is looked up or created.
        if (!name.isSimpleCID()) return kndError(String::format("string '%s' is not a valid Input name", name.buf()));
        const auto type = def.find("type");
        if (type == def.end() || !type->is_string()) return kndError("jsonInput missing 'type' attribute");
        const String typeWord = knd::text(*type);
        const TypeWord word = typeWordOf(typeWord);
        if (word.kind == TypeWord::Invalid)
            return kndError(
                String::format("invalid type '%s' specified for input '%s'", typeWord.buf(), name.buf()));

        interfaces::IInput* target = defineInput(container, name, word);
        // defineInput has already logged the reason.
        if (!target) return false;
        AttrInfo* info = knd::attrInfoOf(target);
        if (!info) return kndError(String::format("failed to get attr info for %s", name.buf()));

        // Keys are applied in byte order, so "inputs" and the range keys come before "value".
        for (auto key = def.begin(); key != def.end(); ++key)
            if (!applyInputKey(target, *info, key.key(), key.value(), module, depth)) return false;

        // Runs only after every key, so the range completion sees the final default and bounds.
        if (!finishInputInfo(target))
            return kndError(String::format("Failed to check InputInfo for '%s'", target->path().buf()));
    }
    return true;
}

}  // namespace

namespace knd {

// Returns NotMine for any other key so the caller can keep looking for a handler.
KeyResult applyTextKey(AttrInfo& info, const String& path, const std::string& key, const Json& value) {
    if (key == "units") {
        if (!value.is_string()) {
            kndError(String::format("expected string at %s.%s, found %s", path.buf(), key.c_str(),
                                    kindName(value).buf()));
            return KeyResult::Failed;
        }
        info.setUnits(text(value));
        return KeyResult::Applied;
    }
    if (key == "label" || key == "help") {
        // "label" and "help" are maps from language to text, merged into the description's
        // existing map.
        if (!parseTextMap(key == "label" ? info.labelMap() : info.helpMap(), value)) {
            kndError(String::format("failed to parse %s.%s", path.buf(), key.c_str()));
            return KeyResult::Failed;
        }
        return KeyResult::Applied;
    }
    return KeyResult::NotMine;
}

bool readDefault(AttrInfo& info, const String& path, const Json& json) {
    // Parses into a fresh value of the default's type, so a failed parse leaves the default
    // unchanged.
    AttrValue value(info.defaultValue().type());
    if (!parseJsonValue(value, path, json))
        return kndError(String::format("failed to parse value for '%s'", path.buf()));
    // Only types the text can express replace the default; for the rest parseJsonValue has warned
    // and the default stays.
    if (hasJsonValueForm(value.type())) info.defaultValue() = value;
    return true;
}

}  // namespace knd

// Both overloads only check for null and start the walk at depth 0, one for a node and one for an
// object input.
bool parseInputs(interfaces::INode* node, const Json& inputs, HINSTANCE__* module) {
    if (!node) return kndError("input container is null");
    return readInputs(node, inputs, module, 0);
}

bool parseInputs(interfaces::IInput* object, const Json& inputs, HINSTANCE__* module) {
    if (!object) return kndError("input container is null");
    return readInputs(object, inputs, module, 0);
}

// Entries are added with set, so existing languages stay and a repeated key overwrites; the first
// non-string stops with false and keeps the entries added before it.
bool parseTextMap(ds::HashMap<String, String>& map, const Json& value) {
    if (!value.is_object()) return false;
    for (auto member = value.begin(); member != value.end(); ++member) {
        if (!member.value().is_string()) return false;
        map.set(String(member.key().c_str(), member.key().size()), knd::text(member.value()));
    }
    return true;
}

bool readComponent(const Json& object, const char* key, double& out, double fallback) {
    // The fallback is written first, so callers get it even when the key is missing or not a
    // number.
    out = fallback;
    if (!object.is_object()) return false;
    const auto member = object.find(key);
    if (member == object.end() || !member->is_number()) return false;
    out = member->get<double>();
    return true;
}

// The type the value already has selects how the JSON is read; on success the value is replaced
// with one of that type.
bool parseJsonValue(AttrValue& value, const String& path, const Json& json) {
    const AttrType type = value.type();
    auto fail = [&](const char* format) {
        return kndError(String::format(format, path.buf(), kindName(json).buf()));
    };
    switch (type) {
        // These types cannot take a "value" from the text: a warning is logged, parsing succeeds
        // and the value is left as it was.
        case AttrType::Null:
        case AttrType::Mat3:
        case AttrType::Mat4:
        case AttrType::Node:
        case AttrType::Buffer:
        case AttrType::Array:
        case AttrType::Object:
            kndWarning(String::format("'value' element not supported for '%s' input type [%s]", attrTypeName(type),
                                      path.buf()));
            return true;
        case AttrType::Bool:
            if (!json.is_boolean()) return fail("expected boolean at %s, found %s");
            value = AttrValue(json.get<bool>());
            return true;
        case AttrType::Int: {
            int64_t n = 0;
            if (!readInt64(json, n)) return fail("expected (u)int at %s, found %s");
            value = AttrValue(n);
            return true;
        }
        case AttrType::UInt: {
            uint64_t n = 0;
            if (!readUInt64(json, n)) return fail("expected uint at %s, found %s");
            value = AttrValue(n);
            return true;
        }
        case AttrType::Real:
            if (!json.is_number()) return fail("expected number at %s, found %s");
            value = AttrValue(json.get<double>());
            return true;
        case AttrType::String:
            if (!json.is_string()) return fail("expected string at %s, found %s");
            value = AttrValue(knd::text(json));
            return true;
        default:
            // Any other type that is not a vector kind is accepted silently without change.
            if (!isVectorKind(type)) return true;
            break;
    }

    double c[4] = {0.0, 0.0, 0.0, 0.0};
    if (!readVector(json, c)) return fail("expected vector at %s, found %s");
    switch (type) {
        case AttrType::Vec2: value = AttrValue(math::Vec2{c[0], c[1]}); break;
        case AttrType::Pos2: value = AttrValue(math::Pos2{c[0], c[1]}); break;
        case AttrType::Vec3: value = AttrValue(math::Vec3{c[0], c[1], c[2]}); break;
        case AttrType::Pos3: value = AttrValue(math::Pos3{c[0], c[1], c[2]}); break;
        case AttrType::Vec4: value = AttrValue(math::Vec4{c[0], c[1], c[2], c[3]}); break;
        case AttrType::Quat: value = AttrValue(math::Quat{c[0], c[1], c[2], c[3]}); break;
        // Any vector kind without its own case above is built as an Rgba colour.
        default: {
            // Components above 1 mean the 0-255 scale, alpha included.
            if (c[0] > 1.0 || c[1] > 1.0 || c[2] > 1.0 || c[3] > 1.0)
                for (double& x : c) x *= 0.00392156862745098;
            value = AttrValue(math::Rgba{c[0], c[1], c[2], c[3]});
            break;
        }
    }
    return true;
}

// Writes the parsed value into the description's default first, then into the input itself.
bool parseValue(interfaces::IInput* input, const Json& json) {
    if (!input) return kndError("input null at parseValue");
    const String path = input->path();
    AttrInfo* info = knd::attrInfoOf(input);
    if (!info) return kndError(String::format("inputInfo is null for '%s'", path.buf()));
    if (!knd::readDefault(*info, path, json)) return false;
    // Only types with a JSON value form are written; a refusal here is reported as an error.
    if (hasJsonValueForm(info->type()) && !storeInputValue(input, info->defaultValue()))
        return kndError(String::format("failed to set data on '%s'", path.buf()));
    return true;
}

bool setRangeKey(AttrType type, AttrValue& range, const String& key) {
    // Keys that are not range keys change nothing and succeed.
    if (!findRangeKey(key.buf())) return true;
    AttrType rangeType;
    // Vector and matrix types, by their declaration order from Vec2 to Mat4, take their bounds as
    // Real numbers.
    if (type == AttrType::Int || type == AttrType::UInt || type == AttrType::Real)
        rangeType = type;
    else if (type >= AttrType::Vec2 && type <= AttrType::Mat4)
        rangeType = AttrType::Real;
    else
        return kndError(String::format("Cannot set %s on input of type %s", key.buf(), attrTypeName(type)));
    // Afterwards the bound has the range type, which parseRangeValue switches on and completeRange
    // treats as given.
    if (range.type() != rangeType) range.reset(rangeType);
    return true;
}

bool parseRangeValue(AttrValue& range, const Json& json, int direction) {
    // A non-number returns false without logging; applyInputKey logs it as an expected number.
    if (!json.is_number()) return false;
    switch (range.type()) {
        case AttrType::Int: {
            constexpr int64_t lowest = std::numeric_limits<int64_t>::min();
            constexpr int64_t highest = std::numeric_limits<int64_t>::max();
            int64_t v;
            // Floats are rounded by roundToInt64; an unsigned integer too large for int64 is held
            // at the signed maximum.
            if (json.is_number_float())
                v = roundToInt64(json.get<double>());
            else if (!readInt64(json, v))
                v = highest;  // an unsigned integer past the signed range
            // Exclusive bounds move inward by one: "minex": 3 gives min 4 and "maxex": 10 gives
            // max 9.
            if (direction > 0 && v != highest) ++v;
            if (direction < 0 && v > lowest + 1) --v;
            range = AttrValue(v);
            break;
        }
        case AttrType::UInt: {
            uint64_t v;
            if (json.is_number_float())
                v = roundToUInt64(json.get<double>());
            else if (!readUInt64(json, v))
                v = 0;  // a negative integer
            // A negative integer becomes 0; "minex": 3 gives 4, and "maxex": 0 stays 0 because it
            // cannot go lower.
            if (direction > 0 && v != std::numeric_limits<uint64_t>::max()) ++v;
            if (direction < 0 && v != 0) --v;
            range = AttrValue(v);
            break;
        }
        case AttrType::Real: {
            double v = json.get<double>();
            // Real bounds move to the neighbouring double, so "minex": 1.0 becomes the smallest
            // double above 1.0.
            if (direction > 0) v = std::nextafter(v, v + 1.0);
            if (direction < 0) v = std::nextafter(v, v - 1.0);
            range = AttrValue(v);
            break;
        }
        // Bounds of any other type are left unchanged, and the call still succeeds.
        default: break;
    }
    return true;
}

bool finishInputInfo(interfaces::IInput* input) {
    if (!input) return kndError("input is null");
    AttrInfo* info = knd::attrInfoOf(input);
    if (!info) return kndError("inputInfo is null");

    // The typed writes may refuse a default (the description is shared by other inputs); the
    // completion does not depend on them.
    const AttrValue& def = info->defaultValue();
    const AttrType type = def.type();
    bool hasValue = true;
    switch (type) {
        case AttrType::Bool:
        case AttrType::String: break;
        case AttrType::Int:
            // A single Int default serves as both ends; any "prec" is then overwritten with 0.
            completeRange<int64_t>(*info, AttrType::Int, def.intValue(), def.intValue());
            info->setPrecision(0);
            break;
        case AttrType::UInt:
            completeRange<uint64_t>(*info, AttrType::UInt, def.uintValue(), def.uintValue());
            info->setPrecision(0);
            break;
        default: {
            // Vectors and matrices use the smallest and largest component as the span to cover: a
            // Vec3 default of (1, -2, 3) widens the range to at least [-2, 3].
            const int n = componentCount(type);  // 1 for Real up to 16 for Mat4
            hasValue = n > 0;
            if (!hasValue) break;  // Null, Node, Buffer, Array, Object
            const double* c = def.components();
            double lo = c[0], hi = c[0];
            for (int i = 1; i < n; ++i) {
                lo = std::fmin(lo, c[i]);
                hi = std::fmax(hi, c[i]);
            }
            completeRange<double>(*info, AttrType::Real, lo, hi);
            break;
        }
    }
    // The result of the write is ignored, as the comment above explains; Bool and String defaults
    // are written too.
    if (hasValue) storeInputValue(input, def);

    // Last, knd::defaultEnglishLabel receives the description and the input's name.
    knd::defaultEnglishLabel(*info, input->name());
    return true;
}

// A step of at least 1e-12 in magnitude is kept; otherwise the soft span picks it, e.g. span 300
// gives 5 and span 200000 gives 2000.
void autoStep(double& step, double lo, double hi) {
    if (std::fabs(step) >= 1e-12) return;
    const double span = std::fabs(hi - lo);
    if (span <= 0.01)
        step = 0.0001;
    else if (span <= 0.1)
        step = 0.001;
    else if (span <= 1.0)
        step = 0.01;
    else if (span <= 25.0)
        step = 0.1;
    else if (span <= 250.0)
        step = 1.0;
    else if (span <= 500.0)
        step = 5.0;
    else if (span <= 1000.0)
        step = 10.0;
    else if (span <= 10000.0)
        step = 100.0;
    else if (span <= 100000.0)
        step = 1000.0;
    else
        step = span * 0.01;
}

// A plain exported wrapper around isVectorKind.
bool isVectorType(AttrType type) { return isVectorKind(type); }

// Numeric and math types start at their neutral value; every other type is only reset to that
// type.
void initDefaultValue(AttrValue& value, AttrType type) {
    switch (type) {
#define ZR_KND_NEUTRAL(Name, T) \
    case AttrType::Name: value = AttrValue(neutral<T>()); return;
        ZR_KND_NEUTRAL(Bool, bool)
        ZR_KND_NEUTRAL(Int, int64_t)
        ZR_KND_NEUTRAL(UInt, uint64_t)
        ZR_KND_NEUTRAL(Real, double)
        ZR_KND_NEUTRAL(Vec2, math::Vec2)
        ZR_KND_NEUTRAL(Vec3, math::Vec3)
        ZR_KND_NEUTRAL(Vec4, math::Vec4)
        ZR_KND_NEUTRAL(Pos2, math::Pos2)
        ZR_KND_NEUTRAL(Pos3, math::Pos3)
        ZR_KND_NEUTRAL(Quat, math::Quat)
        ZR_KND_NEUTRAL(Rgba, math::Rgba)
        ZR_KND_NEUTRAL(Mat3, math::Mat3)
        ZR_KND_NEUTRAL(Mat4, math::Mat4)
#undef ZR_KND_NEUTRAL
        default: value.reset(type); return;
    }
}

}  // namespace zr::kesto_sdk::impl
