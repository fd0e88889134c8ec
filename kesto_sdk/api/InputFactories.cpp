#include "kesto_sdk/api/Input.h"
#include "kesto_sdk/api/Output.h"

// replaced when the implementation lands
extern "C" int64_t impl_inputInstanceCount() {
    return 0;
}

extern "C" int64_t impl_outputInstanceCount() {
    return 0;
}
