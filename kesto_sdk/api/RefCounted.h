#pragma once

// The reference counting under every shared object lives in the core, whose own objects count
// with it too; hosts keep including it from here.

#include "core/values/RefCounted.h"
