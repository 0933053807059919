/*
 * Turns a path index into JSON text and back through one record description, which ties each JSON
 * field name to its struct member.
 */
#include "file_log_path_index.hpp"

#include "json/record.hpp"

WREN_JSON_RECORD(wren::file_log_path_index::PathIndex, "PathIndex",
                 field("last_head", &T::last_head), field("paths", &T::paths));

namespace wren::file_log_path_index {

std::string path_index_to_json(const PathIndex& index) { return json::encode(index); }

PathIndex path_index_from_json(std::string_view bytes) { return json::decode<PathIndex>(bytes); }

}  // namespace wren::file_log_path_index
