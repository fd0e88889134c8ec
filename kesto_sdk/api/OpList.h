#pragma once

// The operations of each SDK interface are listed once, in their binding order, in
// kesto_sdk/api/ops/<Interface>.def. The same list declares the interface's pure virtual
// operations, declares the public handle's methods, and (inside the library) defines the handle's
// forwarding bodies with their neutral results. A row reads:
//
//   ZR_OP(Kind, HandleResult, InterfaceResult, name, (handle params) qualifiers,
//         (interface params) qualifiers, (call arguments), neutral)
//
// Kind says how the handle treats the interface's result:
//   Value   returned as it is.
//   Borrow  an object pointer whose count the operation did not raise (or a new object whose count
//           is still 0): the handle that wraps it takes a reference.
//   Adopt   an object that already holds one reference for the caller: the handle takes it over.
//   List    an iterator holding one reference for the caller: collected into a new handle vector.
//   Void    no result.
//   Custom  the handle method is declared from the row but its body is written by hand.
//   Hidden  an interface operation that has no public method (used inside the library).
//
// In handle parameters ZR_DEFAULT(v) gives the public method a default argument. Neutral results
// containing a comma are written in parentheses. A row's handle parameters name the arguments that
// its call arguments pass on (handles as `arg.impl()`).

/// The pure virtual declaration of one interface operation.
#define ZR_DECLARE_INTERFACE_OP(Kind, HandleResult, InterfaceResult, name, HandleParams, InterfaceParams, \
                                CallArgs, Neutral)                                                       \
    virtual InterfaceResult name InterfaceParams = 0;

/// The public handle method of one row; nothing for Hidden rows.
#define ZR_DECLARE_HANDLE_OP(Kind, HandleResult, InterfaceResult, name, HandleParams, InterfaceParams, \
                             CallArgs, Neutral)                                                       \
    ZR_DECLARE_HANDLE_OP_##Kind(HandleResult, name, HandleParams)

#define ZR_DECLARE_HANDLE_METHOD(HandleResult, name, HandleParams) HandleResult name HandleParams;
#define ZR_DECLARE_HANDLE_OP_Value ZR_DECLARE_HANDLE_METHOD
#define ZR_DECLARE_HANDLE_OP_Borrow ZR_DECLARE_HANDLE_METHOD
#define ZR_DECLARE_HANDLE_OP_Adopt ZR_DECLARE_HANDLE_METHOD
#define ZR_DECLARE_HANDLE_OP_List ZR_DECLARE_HANDLE_METHOD
#define ZR_DECLARE_HANDLE_OP_Void ZR_DECLARE_HANDLE_METHOD
#define ZR_DECLARE_HANDLE_OP_Custom ZR_DECLARE_HANDLE_METHOD
#define ZR_DECLARE_HANDLE_OP_Hidden(HandleResult, name, HandleParams)

/// A default argument in a declaration; nothing in a definition.
#define ZR_DEFAULT(value) = value
