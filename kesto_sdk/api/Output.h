#pragma once

#include "kesto_sdk/api/Attr.h"
#include "kesto_sdk/api/AttrInfo.h"
#include "kesto_sdk/api/Neutral.h"
#include "kesto_sdk/api/OpList.h"
#include "kesto_sdk/api/Types.h"

namespace zr::kesto_sdk {

namespace interfaces {

/// An output of a node: evaluated through the node's Eval callback. It holds one reference on
/// every input connected to it; returned inputs are borrowed.
class ZR_API IOutput : public IRefCounted, public IAttr {
public:
#define ZR_OP ZR_DECLARE_INTERFACE_OP
#include "kesto_sdk/api/ops/IOutput.def"
#undef ZR_OP
};

}  // namespace interfaces

/// Handle of an output. A null handle answers the neutral value of each result, except:
/// typeString "Null", help "(no help available)", index 0 after logging an error, and sample
/// the colour (0, 0, 0, 1).
class ZR_API Output : public RefersTo<interfaces::IOutput> {
public:
    using RefersTo::RefersTo;
    Output() = default;
    Output(const Output&) = default;
    Output(Output&&) = default;
    Output& operator=(const Output&) = default;
    Output& operator=(Output&&) = default;
    ~Output() override = default;

    // Identity and description.
#define ZR_OP ZR_DECLARE_HANDLE_OP
#include "kesto_sdk/api/ops/IAttr.def"
#undef ZR_OP

    // Connections and evaluation.
#define ZR_OP ZR_DECLARE_HANDLE_OP
#include "kesto_sdk/api/ops/IOutput.def"
#undef ZR_OP

    /// Connects `input`, as connect().
    bool operator+=(const Input& input);
    /// Disconnects `input`, as disconnect().
    void operator-=(const Input& input);
    /// The connected input at that position, as input(index).
    Input operator[](uint64_t index) const;
    /// Every connected input, in connection order; empty for a null handle.
    InputVector inputs() const;

    /// The output read as a colour at the texture coordinate `uv`: (x, y, 0, 1) for two
    /// components, (x, y, z, 1) for three, all four for vec4 and quat, each of these scaled by
    /// 1/255 (alpha included) when a component is above 1; an rgba as it is; (0, 0, 0, 1) for
    /// other types, a failed evaluation or a null handle.
    math::Rgba sample(math::Vec2 uv) const;

    /// The number of live output objects.
    static int64_t instanceCount();
};

}  // namespace zr::kesto_sdk

/// The number of live output objects (a 32-bit counter widened with its sign).
extern "C" ZR_API int64_t impl_outputInstanceCount();
