#pragma once

// The records of the binary scene file's stream: create a node, assign a value to an input path,
// connect an input to an output, remove a node. Each record is a command code, fixed fields and a
// reserved block of 32 bytes; an assign record's value follows it (KsxValue).

#include <cstdint>

#include "core/Api.h"
#include "core/platform/File.h"
#include "core/values/String.h"
#include "kesto_sdk/api/Types.h"

namespace zr::kesto_sdk::impl {

class Node;
class Input;

/// A create record: the node's type and name.
struct ZR_API KsxCreateRecord {
    KsxCreateRecord() = default;
    /// From a node: its type and name; from no node: two empty texts.
    explicit KsxCreateRecord(const Node* node);

    String type;
    String name;

    /// Reads the body after the command code; false at the first field that fails.
    bool read(File file);
    /// Writes the command code and the body; false at the first field that fails.
    bool write(File file) const;
};

/// An assign record: the value type and the input path; the value follows the record.
struct ZR_API KsxAssignRecord {
    KsxAssignRecord() = default;
    /// From an input: its type and path; an element of a node-reference array is named with
    /// "[*]" in place of its index. From no input: type Null and an empty path.
    explicit KsxAssignRecord(const Input* input);

    uint32_t type = 0;
    String path;
    /// For an array: the attribute type of its elements in the first reserved byte, so that an
    /// empty array keeps it; 0xFF (the reserved value) when unknown or for other types.
    unsigned char elementType = 0xFF;

    bool read(File file);
    bool write(File file) const;
};

/// A connect record: the input path and the path of the output it is connected to.
struct ZR_API KsxConnectRecord {
    KsxConnectRecord() = default;
    /// From an input: its path and its output's path (empty when unconnected).
    explicit KsxConnectRecord(const Input* input);

    String input;
    String output;

    bool read(File file);
    bool write(File file) const;
};

/// A remove record: the name of the node to remove. Written by no writer of this library.
struct ZR_API KsxRemoveRecord {
    KsxRemoveRecord() = default;
    explicit KsxRemoveRecord(const Node* node);

    String name;

    bool read(File file);
};

}  // namespace zr::kesto_sdk::impl
