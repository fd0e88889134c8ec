#pragma once

#include "usd/stage/Stage.h"

// Shading networks: inputs and outputs of connectable prims (Shader, NodeGraph, Material) in
// the "inputs:" and "outputs:" namespaces, and the source an input is connected to.

namespace zr::usd {

/// Where an input's connection leads: the source prim, the source's name without namespace
/// and its kind (0 none, 1 an input, 2 an output).
struct ShadeSource {
    Prim prim;
    String name;
    int kind = 0;
    bool valid() const { return kind != 0 && prim.valid(); }
};

/// The input `name` ("diffuseColor") of `shader`: its attribute "inputs:" + name; invalid when
/// absent.
Attr shadeInput(const Prim& shader, std::string_view name);
/// The output `name` of `prim`: its attribute "outputs:" + name; invalid when absent.
Attr shadeOutput(const Prim& prim, std::string_view name);
/// True when `attr` is an input (its name starts with "inputs:").
bool isShadeInput(const Attr& attr);
/// The first connection of `input` (or output) to an input or output of a prim of the stage;
/// kind 0 when it has none.
ShadeSource connectedSource(const Attr& input);
/// The shader's `info:id` token; empty when not authored.
String shaderId(const Prim& shader);

}  // namespace zr::usd
