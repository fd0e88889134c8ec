// Placeholder for the node counter: replaced when the implementation lands.

#include "kesto_sdk/api/Node.h"

extern "C" int64_t impl_nodeInstanceCount() {
    return 0;
}
