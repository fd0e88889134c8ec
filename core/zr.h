#pragma once

// Umbrella header of the core library: every public core header.

#include "core/Api.h"
#include "core/platform/Args.h"
#include "core/platform/CoreIcons.h"
#include "core/platform/DialogKit.h"
#include "core/platform/Dialogs.h"
#include "core/platform/FileDialogs.h"
#include "core/platform/Locale.h"
#include "core/platform/Machine.h"
#include "core/platform/Processors.h"
#include "core/values/BufRef.h"
#include "core/values/DataType.h"
#include "core/values/Hash.h"
#include "core/values/HashMap.h"
#include "core/values/Hw.h"
#include "core/values/Math.h"
#include "core/values/String.h"
#include "core/values/StringVector.h"
#include "core/values/TypedVector.h"
#include "core/values/Vector.h"
#include "kesto_sdk/api/RefCounted.h"
