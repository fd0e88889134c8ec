#pragma once

// The math value types: vectors and points, matrices, quaternions, colours, boxes,
// transforms and regions, with their tolerance equality.

#include "core/values/MathBox.h"
#include "core/values/MathColor.h"
#include "core/values/MathMat.h"
#include "core/values/MathQuat.h"
#include "core/values/MathRegion.h"
#include "core/values/MathValue.h"
#include "core/values/MathVec.h"
#include "core/values/MathXform.h"
