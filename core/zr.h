#pragma once

// Umbrella header of the core library: every public core header.

#include "core/Api.h"
#include "core/platform/Compression.h"
#include "core/platform/File.h"
#include "core/values/BufRef.h"
#include "core/values/DataType.h"
#include "core/values/Digest.h"
#include "core/values/Hash.h"
#include "core/values/HashMap.h"
#include "core/values/Math.h"
#include "core/values/PcgRng.h"
#include "core/values/String.h"
#include "core/values/StringIO.h"
#include "core/values/StringVector.h"
#include "core/values/Time.h"
#include "core/values/TypedVector.h"
#include "core/values/Vector.h"
#include "core/values/Version.h"
#include "kesto_sdk/api/RefCounted.h"
