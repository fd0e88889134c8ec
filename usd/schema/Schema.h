#pragma once

// Every schema service of the USD layer in one include.

#include "usd/schema/Camera.h"
#include "usd/schema/MaterialBinding.h"
#include "usd/schema/PointInstancer.h"
#include "usd/schema/Primvars.h"
#include "usd/schema/RenderSettings.h"
#include "usd/schema/SchemaRegistry.h"
#include "usd/schema/Shading.h"
#include "usd/schema/Subsets.h"
#include "usd/schema/Topology.h"
#include "usd/schema/XformCache.h"
