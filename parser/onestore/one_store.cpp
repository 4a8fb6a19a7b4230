/*
 * Formats an object for debug output, using the known name of its JcId or else the id's own text,
 * and mentioning file data only when present.
 */
#include "parser/onestore/one_store.h"

#include <fmt/format.h>

#include "parser/one/property/known_ids.h"

namespace tovrin::parser {

std::string Object::debug() const {
  auto known = known_jcid(jc_id);
  std::string id = known ? std::string(known_jcid_name(*known)) : jc_id.text();
  if (file_data)
    return fmt::format("Object {{ id: {}, file_data: {}, props: {} }}", id, file_data->debug(), props.debug());
  return fmt::format("Object {{ id: {}, props: {} }}", id, props.debug());
}

}  // namespace tovrin::parser
