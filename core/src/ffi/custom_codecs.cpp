// The converters of the shapes the generator does not express: AppTheme (a kind with a name),
// UnsavedBaseSource (a kind with one text) and WrenError (a std::exception over its cases), both
// directions like the generated ones.
#include <fmt/format.h>

#include "wrenfold_core_codecs.hpp"

namespace wren::ffi::codec {

using preferences::AppTheme;

// The variant number goes first as a big-endian i32, then the fields. Named with "ab" becomes 00
// 00 00 04, 00 00 00 02, 61 62: ten bytes.
void write_AppTheme(Writer& w, const AppTheme& v) {
  switch (v.kind) {
    // The numbers are spelled out instead of cast from Kind, so reordering the enum leaves the
    // wire form alone. They must match read_AppTheme.
    case AppTheme::Kind::System: write_i32(w, 1); return;
    case AppTheme::Kind::Light: write_i32(w, 2); return;
    case AppTheme::Kind::Dark: write_i32(w, 3); return;
    case AppTheme::Kind::Named:
      write_i32(w, 4);
      write_string(w, v.name);
      return;
  }
  // Reached only when kind holds a value outside the enumerators above; nothing has been written
  // by then.
  throw UnexpectedFailure("AppTheme holds no known variant");
}

AppTheme read_AppTheme(Reader& r) {
  const int32_t n = read_i32(r);
  switch (n) {
    case 1: return AppTheme::system();
    case 2: return AppTheme::light();
    case 3: return AppTheme::dark();
    case 4: return AppTheme::named(read_string(r));
    default: break;
  }
  // A bad number comes from the sender, so it is a LiftError, which lift_arg can prefix with the
  // argument's name.
  throw LiftError(fmt::format("Invalid AppTheme enum value: {}", n));
}

void write_UnsavedBaseSource(Writer& w, const timeline::UnsavedBaseSource& v) {
  using Kind = timeline::UnsavedBaseSource::Kind;
  switch (v.kind) {
    case Kind::Commit:
      write_i32(w, 1);
      write_string(w, v.text);
      return;
    case Kind::DiskFile:
      write_i32(w, 2);
      write_string(w, v.text);
      return;
    // Any text in an Empty value is not sent, and the reader builds Empty without one.
    case Kind::Empty: write_i32(w, 3); return;
  }
  throw UnexpectedFailure("UnsavedBaseSource holds no known variant");
}

timeline::UnsavedBaseSource read_UnsavedBaseSource(Reader& r) {
  using timeline::UnsavedBaseSource;
  const int32_t n = read_i32(r);
  switch (n) {
    case 1: return UnsavedBaseSource::commit(read_string(r));
    case 2: return UnsavedBaseSource::disk_file(read_string(r));
    case 3: return UnsavedBaseSource::empty();
    default: break;
  }
  throw LiftError(fmt::format("Invalid UnsavedBaseSource enum value: {}", n));
}

// Writes the case number and then that case's fields in a fixed order, which read_WrenError must
// follow exactly since the bytes carry no field names.
void write_WrenError(Writer& w, const WrenError& v) {
  std::visit(
      [&](const auto& value) {
        using T = std::decay_t<decltype(value)>;  // one of the cases of wren::WrenErrorCase
        // The branches must be constexpr: each case has its own members, and a plain if would have
        // to compile value.message for cases that lack it.
        if constexpr (std::is_same_v<T, IoError>) {
          write_i32(w, 1);
          write_string(w, value.message);
        } else if constexpr (std::is_same_v<T, JsonError>) {
          write_i32(w, 2);
          write_string(w, value.message);
        } else if constexpr (std::is_same_v<T, GenericError>) {
          write_i32(w, 3);
          write_string(w, value.message);
        } else if constexpr (std::is_same_v<T, SyncFailed>) {
          write_i32(w, 4);
          // The kind precedes the message, as the reader expects.
          write_SyncError(w, value.kind);
          write_string(w, value.message);
        } else if constexpr (std::is_same_v<T, FileChangedOnDisk>) {
          write_i32(w, 5);
          write_string(w, value.path);
        } else if constexpr (std::is_same_v<T, NothingToMerge>) {
          write_i32(w, 6);
        } else {
          // A case added to the variant stops the build here until it gets its own branch and
          // number.
          static_assert(std::is_same_v<T, AlreadyOpen>);
          write_i32(w, 7);
          write_u64(w, value.session_id);
        }
      },
      v.value());
}

WrenError read_WrenError(Reader& r) {
  const int32_t n = read_i32(r);
  switch (n) {
    case 1: return WrenError::io(read_string(r));
    case 2: return WrenError::json(read_string(r));
    case 3: return WrenError::generic(read_string(r));
    case 4: {
      // Read into a local first because C++ leaves the evaluation order of call arguments open;
      // inside one call the message could be taken from the bytes before the kind.
      SyncError kind = read_SyncError(r);
      return WrenError::sync(kind, read_string(r));
    }
    case 5: return WrenError::file_changed_on_disk(read_string(r));
    case 6: return WrenError::nothing_to_merge();
    case 7: return WrenError::already_open(read_u64(r));
    default: break;
  }
  throw LiftError(fmt::format("Invalid WrenError enum value: {}", n));
}

}  // namespace wren::ffi::codec
