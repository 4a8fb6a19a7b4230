#pragma once
// JSON values of the command layer. Ordered, so records serialise with their members in
// declaration order.
#include <nlohmann/json.hpp>

namespace tovrin {
using json = nlohmann::ordered_json;
}
