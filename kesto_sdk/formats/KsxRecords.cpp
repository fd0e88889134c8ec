/*
 * Turns nodes and inputs into the create, assign, connect and remove records of the binary scene
 * stream, and reads and writes their bodies. Each constructor copies what its record needs from a
 * live node or input and keeps the field defaults when given null. A write emits the command code
 * first; a read starts after the code, which the caller has already consumed. Fields are chained
 * with &&, so the first failing field stops the rest and the call answers false.
 */
#include "kesto_sdk/formats/KsxRecords.h"

#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/attrs/Output.h"
#include "kesto_sdk/formats/KsxFormat.h"
#include "kesto_sdk/formats/UntypedArrays.h"
#include "kesto_sdk/nodes/Node.h"

namespace zr::kesto_sdk::impl {

namespace {

// The command code is written as a 32-bit unsigned field, labelled for the failure message.
bool writeCommand(File& file, KsxCommand command, const char* label) {
    return writeKsxField(file, static_cast<uint32_t>(command), label);
}

}  // namespace

KsxCreateRecord::KsxCreateRecord(const Node* node) {
    if (!node) return;
    type = node->type();
    name = node->name();
}

bool KsxCreateRecord::read(File file) {
    return readKsxField(file, type, "create.type") && readKsxField(file, name, "create.name") &&
           readKsxReserved(file, kKsxRecordReservedSize, "create.reserved");
}

bool KsxCreateRecord::write(File file) const {
    return writeCommand(file, KsxCommand::Create, "create.command") && writeKsxField(file, type, "create.type") &&
           writeKsxField(file, name, "create.name") &&
           writeKsxReserved(file, kKsxRecordReservedSize, "create.reserved");
}

KsxAssignRecord::KsxAssignRecord(const Input* input) {
    if (!input) return;
    type = static_cast<uint32_t>(input->type());
    path = input->path();
    // The element type is kept when the array names one, or when its elements are typed though the
    // array is not; otherwise elementType stays 0xFF.
    if (input->isArray(AttrType::Null) && (input->arrayType() != AttrType::Null || holdsTypedElementsUntyped(input)))
        elementType = static_cast<unsigned char>(input->arrayType());
    // Node-reference elements are appended on reading, so their index is not kept.
    if (input->isArrayElement(AttrType::Node)) {
        // rfind answers a negative value when there is no bracket, and the path is then left as it
        // is. For "n.points[3]" the bracket is at 8, so substring(0, 9) gives "n.points[" and the
        // path becomes "n.points[*]".
        const int bracket = path.rfind('[');
        if (bracket >= 0) path = path.substring(0, static_cast<uint64_t>(bracket) + 1) + "*]";
    }
}

bool KsxAssignRecord::read(File file) {
    // The first reserved byte is read into elementType, the byte that write stores there.
    return readKsxField(file, type, "assign.type") && readKsxField(file, path, "assign.path") &&
           readKsxReserved(file, kKsxRecordReservedSize, "assign.reserved", &elementType);
}

bool KsxAssignRecord::write(File file) const {
    return writeCommand(file, KsxCommand::Assign, "assign.command") &&
           writeKsxField(file, type, "assign.type") && writeKsxField(file, path, "assign.path") &&
           writeKsxReserved(file, kKsxRecordReservedSize, "assign.reserved", elementType);
}

KsxConnectRecord::KsxConnectRecord(const Input* in) {
    if (!in) return;
    input = in->path();
    // An unconnected input leaves output empty.
    if (const Output* out = in->outputImpl()) output = out->path();
}

bool KsxConnectRecord::read(File file) {
    return readKsxField(file, input, "connect.input") && readKsxField(file, output, "connect.output") &&
           readKsxReserved(file, kKsxRecordReservedSize, "connect.reserved");
}

bool KsxConnectRecord::write(File file) const {
    return writeCommand(file, KsxCommand::Connect, "connect.command") &&
           writeKsxField(file, input, "connect.input") && writeKsxField(file, output, "connect.output") &&
           writeKsxReserved(file, kKsxRecordReservedSize, "connect.reserved");
}

KsxRemoveRecord::KsxRemoveRecord(const Node* node) {
    if (node) name = node->name();
}

// Only read exists here: nothing in this file writes this record.
bool KsxRemoveRecord::read(File file) {
    return readKsxField(file, name, "remove.name") &&
           readKsxReserved(file, kKsxRecordReservedSize, "remove.reserved");
}

}  // namespace zr::kesto_sdk::impl
