/*
 * Reads a node type's "outputs" object, member by member in key order. Each member becomes an
 * output of the type its "type" word names, either a plain attribute type or a buffer; arrays are
 * refused. A newly made output gets an AttrInfo holding a neutral default. applyOutputKey then
 * applies the member's keys, passing "value" to parseValue and text keys to the shared text
 * reader, and finishOutputInfo completes the info after each key. The first error ends the
 * section.
 */
#include "kesto_sdk/defs/KndOutputs.h"

#include <string>

#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/api/Output.h"
#include "kesto_sdk/attrs/AttrInfo.h"
#include "kesto_sdk/attrs/AttrValue.h"
#include "kesto_sdk/defs/KndInputs.h"
#include "kesto_sdk/defs/KndMessages.h"
#include "kesto_sdk/defs/internal/KndJson.h"

namespace zr::kesto_sdk::impl {

using knd::Json;

namespace {

// The display text of an output type word's type: "Real", or "Vec2d[]" for a buffer.
String typeText(const TypeWord& word) {
    if (word.kind == TypeWord::Buffer) return String::format("%s[]", dataTypeName(word.element));
    return String(attrTypeName(word.type));
}

// Finds or makes the output `name` of `word`; null after an error.
interfaces::IOutput* defineOutput(interfaces::INode* node, const String& name, const TypeWord& word) {
    interfaces::IOutput* existing = node->hasOutput(name, AttrType::Null) ? node->output(name) : nullptr;
    // A found output is returned as it is, keeping its own info; when the type differs, only the
    // warning reports it.
    if (existing) {
        // An output keeps the type it was made with; say so when the text asks for another.
        if (existing->type() != word.type || (word.kind == TypeWord::Buffer && existing->bufferType() != word.element))
            kndWarning(String::format("output %s %s keeps its type; the definition as %s is ignored",
                                      existing->typeString().buf(), existing->path().buf(), typeText(word).buf()));
        return existing;
    }
    // For a buffer word, word.type is AttrType::Buffer and word.element holds the element type.
    interfaces::IOutput* created = word.kind == TypeWord::Buffer ? node->createBufferOutput(name, word.element)
                                                                   : node->createOutput(name, word.type);
    if (!created) {
        kndError(String::format("failed to create '%s' output '%s'", typeText(word).buf(), name.buf()));
        return nullptr;
    }
    auto* info = new AttrInfo();
    initDefaultValue(info->defaultValue(), word.type);
    // The neutral default of a buffer is then replaced by an empty buffer (null data, zero length)
    // of the element type.
    if (word.kind == TypeWord::Buffer) info->defaultValue().adoptBuffer(nullptr, 0, word.element);
    knd::attachNewInfo(created, info);
    return created;
}

// Applies one key of an output definition; false after an error (logged).
bool applyOutputKey(interfaces::IOutput* output, AttrInfo& info, const std::string& key, const Json& value) {
    const String path = output->path();
    // "type" was read before the output was made; "count" is passed over here.
    if (key == "type" || key == "count") return true;
    // When parseValue fails, this message is logged after parseValue's own.
    if (key == "value") return parseValue(output, value) || kndError("failed to parse 'value' output element");
    // applyTextKey answers NotMine for keys it does not handle; otherwise its answer tells whether
    // the key was applied without error.
    if (const auto text = knd::applyTextKey(info, path, key, value); text != knd::KeyResult::NotMine)
        return text == knd::KeyResult::Applied;
    // Keys that end with '$' are comments here.
    if (key.empty() || key.back() != '$')
        kndWarning(String::format("unrecognized element at %s: %s", path.buf(), key.c_str()));
    return true;
}

}  // namespace

bool parseOutputs(interfaces::INode* node, const Json& outputs) {
    if (!node) return kndError("output container is null");
    if (!outputs.is_object()) return kndError("jsonOutputs must be an object");

    // The JSON object keeps its members in byte order of their names: the order of creation.
    for (auto member = outputs.begin(); member != outputs.end(); ++member) {
        const Json& def = member.value();
        if (!def.is_object()) return kndError("jsonOutput must be an an object");
        const auto type = def.find("type");
        if (type == def.end() || !type->is_string()) return kndError("jsonOutput missing 'type' attribute");
        const String name(member.key().c_str(), member.key().size());
        if (!name.isSimpleCID()) return kndError(String::format("string '%s' is not a valid Input name", name.buf()));
        const String typeWord = knd::text(*type);
        const TypeWord word = typeWordOf(typeWord);
        // Array words such as "real[]" are refused here, as are words that name no type.
        if (word.kind != TypeWord::Plain && word.kind != TypeWord::Buffer)
            return kndError(
                String::format("invalid type '%s' specified for output '%s'", typeWord.buf(), name.buf()));

        interfaces::IOutput* output = defineOutput(node, name, word);
        if (!output) return false;
        // Fetched after defineOutput, so a reused output's own info receives the keys.
        AttrInfo* info = knd::attrInfoOf(output);
        if (!info) return kndError(String::format("failed to get attr info for '%s'", name.buf()));

        for (auto key = def.begin(); key != def.end(); ++key) {
            if (!applyOutputKey(output, *info, key.key(), key.value())) return false;
            // Runs after every key, not once after the loop, so the label step repeats as later
            // keys are applied.
            if (!finishOutputInfo(output))
                return kndError(String::format("Failed to check OutputInfo for '%s'", output->path().buf()));
        }
    }
    return true;
}

bool parseValue(interfaces::IOutput* output, const Json& json) {
    if (!output) return kndError("output null at parseValue");
    const String path = output->path();
    AttrInfo* info = knd::attrInfoOf(output);
    if (!info) return kndError(String::format("outputInfo is null for '%s'", path.buf()));
    // Only the info's default is read here; this function leaves the output's current value alone.
    return knd::readDefault(*info, path, json);
}

bool finishOutputInfo(interfaces::IOutput* output) {
    if (!output) return kndError("output is null");
    AttrInfo* info = knd::attrInfoOf(output);
    if (!info) return kndError("outputInfo is null");
    // Hands the output's name to defaultEnglishLabel; nothing else is checked, so the answer is
    // true whenever the output has an info.
    knd::defaultEnglishLabel(*info, output->name());
    return true;
}

}  // namespace zr::kesto_sdk::impl
