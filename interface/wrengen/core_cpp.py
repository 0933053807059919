"""Back end: the core's converters for every bound record and enum, both directions whichever
way the type travels (so every type can be read and rewritten by the core), and one wrapper per
entry point running the call frame of core/src/ffi around one core call."""

from __future__ import annotations

from .c_header import c_type, parameters
from .checksum import items
from .model import Callback, Enum, Field, Interface, Object, Operation, Record, TypeRef

CPP_PRIMITIVES = {"string": "std::string", "bytes": "std::string", "bool": "bool",
                  "u16": "uint16_t", "u32": "uint32_t", "i32": "int32_t", "u64": "uint64_t",
                  "i64": "int64_t", "f64": "double"}
FFI = "wren::ffi"


class CoreBackend:
    def __init__(self, interface: Interface):
        self.interface = interface

    # -- types ------------------------------------------------------------------------------

    def cpp_type(self, ref: TypeRef) -> str:
        if ref.kind == "primitive":
            return CPP_PRIMITIVES[ref.name]
        if ref.kind == "optional":
            return f"std::optional<{self.cpp_type(ref.inner)}>"
        if ref.kind == "sequence":
            return f"std::vector<{self.cpp_type(ref.inner)}>"
        return self.interface.named(ref.name).cpp

    def writer(self, ref: TypeRef) -> str:
        """A callable (Writer&, const T&) appending the nested form."""
        if ref.kind == "primitive":
            return f"{FFI}::write_{ref.name}"
        if ref.kind == "named":
            return f"{FFI}::codec::write_{ref.name}"
        return (f"[]({FFI}::Writer& w, const {self.cpp_type(ref)}& v) "
                f"{{ {FFI}::write_{ref.kind}(w, v, {self.writer(ref.inner)}); }}")

    def reader(self, ref: TypeRef) -> str:
        """A callable (Reader&) -> T consuming the nested form."""
        if ref.kind == "primitive":
            return f"{FFI}::read_{ref.name}"
        if ref.kind == "named":
            return f"{FFI}::codec::read_{ref.name}"
        return (f"[]({FFI}::Reader& r) {{ return {FFI}::read_{ref.kind}"
                f"<{self.cpp_type(ref.inner)}>(r, {self.reader(ref.inner)}); }}")

    def write_field(self, f: Field, value: str) -> str:
        return f"  ({self.writer(f.type)})(w, {value});"

    def read_field(self, f: Field, target: str) -> str:
        return f"  {target} = ({self.reader(f.type)})(r);"

    # -- converters -------------------------------------------------------------------------

    def bound(self):
        for item in list(self.interface.records.values()) + list(self.interface.enums.values()):
            if item.cpp and item.travels != "none":
                yield item

    def codec_declarations(self) -> list[str]:
        lines = []
        for item in self.bound():
            lines.append(f"void write_{item.name}(Writer& w, const {item.cpp}& v);")
            lines.append(f"{item.cpp} read_{item.name}(Reader& r);")
        return lines

    def record_codec(self, record: Record) -> list[str]:
        lines = [f"void write_{record.name}(Writer& w, const {record.cpp}& v) {{"]
        lines += [self.write_field(f, f"v.{f.member}") for f in record.fields]
        lines.append("}")
        lines.append(f"{record.cpp} read_{record.name}(Reader& r) {{")
        lines.append(f"  {record.cpp} v;")
        lines += [self.read_field(f, f"v.{f.member}") for f in record.fields]
        lines += ["  return v;", "}"]
        return lines

    def enum_codec(self, enum: Enum) -> list[str]:
        return self.enum_writer(enum) + self.enum_reader(enum)

    def enum_writer(self, enum: Enum) -> list[str]:
        lines = [f"void write_{enum.name}(Writer& w, const {enum.cpp}& v) {{"]
        if enum.shape == "enum_class":
            lines.append("  switch (v) {")
            for var in enum.variants:
                lines.append(f"    case {enum.cpp}::{var.name}: {FFI}::write_i32(w, {var.wire}); return;")
            lines.append("  }")
        else:
            for var in enum.variants:
                if var.fields:
                    lines.append(f"  if (const auto* x = std::get_if<{var.cpp}>(&v)) {{")
                    lines.append(f"    {FFI}::write_i32(w, {var.wire});")
                    lines += ["  " + self.write_field(f, f"x->{f.member}") for f in var.fields]
                    lines.append("    return;")
                    lines.append("  }")
                else:
                    lines.append(f"  if (std::holds_alternative<{var.cpp}>(v)) {{ "
                                 f"{FFI}::write_i32(w, {var.wire}); return; }}")
        lines.append(f'  throw wren::UnexpectedFailure("{enum.name} holds no known variant");')
        return lines + ["}"]

    def enum_reader(self, enum: Enum) -> list[str]:
        lines = [f"{enum.cpp} read_{enum.name}(Reader& r) {{",
                 f"  const int32_t n = {FFI}::read_i32(r);",
                 "  switch (n) {"]
        for var in enum.variants:
            if enum.shape == "enum_class":
                lines.append(f"    case {var.wire}: return {enum.cpp}::{var.name};")
                continue
            lines.append(f"    case {var.wire}: {{")
            lines.append(f"      {var.cpp} x;")
            lines += ["    " + self.read_field(f, f"x.{f.member}") for f in var.fields]
            lines.append(f"      return {enum.cpp}{{std::move(x)}};")
            lines.append("    }")
        lines += ["    default: break;", "  }",
                  f'  throw {FFI}::LiftError(fmt::format("Invalid {enum.name} enum value: {{}}", n));', "}"]
        return lines

    def codecs_header(self) -> str:
        out = ["// Generated by interface/generate.py: the converters of every bound record and enum.",
               "#pragma once", "", '#include "ffi/wire.hpp"']
        out += [f'#include "{header}"' for header in self.interface.includes]
        out += ["", "namespace wren::ffi::codec {", ""]
        out += self.codec_declarations()
        out += ["", "}  // namespace wren::ffi::codec", ""]
        return "\n".join(out)

    def codecs_source(self) -> str:
        out = ["// Generated by interface/generate.py.", "#include \"wrenfold_core_codecs.hpp\"", "",
               "#include <fmt/format.h>", "", '#include "error.hpp"', "",
               "namespace wren::ffi::codec {", ""]
        for item in self.bound():
            if isinstance(item, Enum) and item.shape == "custom":
                continue  # written by hand in core/src/ffi
            out += self.record_codec(item) if isinstance(item, Record) else self.enum_codec(item)
            out.append("")
        out += ["}  // namespace wren::ffi::codec", ""]
        return "\n".join(out)

    # -- entry points -----------------------------------------------------------------------

    def is_kind(self, ref: TypeRef, kind) -> bool:
        return ref.kind == "named" and isinstance(self.interface.named(ref.name), kind)

    def lift(self, arg: Field) -> list[str]:
        ref, name = arg.type, arg.name
        if ref.kind == "primitive" and ref.name == "string":
            return [f'  auto {name} = {FFI}::lift_arg("{name}", [&] {{ return {FFI}::lift_string({name}_buf); }});']
        if ref.kind == "primitive" and ref.name == "bool":
            return [f'  const bool {name} = {FFI}::lift_arg("{name}", [&] {{ return {FFI}::lift_bool(a_{name}); }});']
        if ref.kind == "primitive" and ref.name != "bytes":
            return [f"  const auto {name} = a_{name};"]
        if self.is_kind(ref, Object):
            return [f"  auto {name} = {name}_handle.take();"]
        if self.is_kind(ref, Callback):
            return []  # adopted after every other argument
        return [f'  auto {name} = {FFI}::lift_arg("{name}", [&] {{ return {FFI}::lift_buffer<{self.cpp_type(ref)}>({name}_buf, {self.reader(ref)}); }});']

    def guard(self, arg: Field) -> list[str]:
        """Owners of the argument's resources, set up before anything can fail."""
        ref, name = arg.type, arg.name
        if self.is_kind(ref, Object):
            cpp = self.interface.named(ref.name).cpp
            return [f"  {FFI}::HandleArg<{cpp}> {name}_handle{{a_{name}}};"]
        if self.is_kind(ref, Callback):
            return [f"  {FFI}::CallbackArg {name}_callback{{a_{name}}};"]
        if c_type(self.interface, ref) == "CoreBuffer":
            return [f"  {FFI}::ArgBuffer {name}_buf{{a_{name}}};"]
        return []

    def lowered(self, op: Operation) -> str:
        ref = op.result
        if ref is None:
            return f"  {op.call};"
        if ref.kind == "primitive" and ref.name == "bool":
            return f"  return static_cast<int8_t>(({op.call}) ? 1 : 0);"
        if ref.kind == "primitive" and ref.name == "string":
            return f"  return {FFI}::lower_string({op.call});"
        if ref.kind == "primitive" and ref.name != "bytes":
            return f"  return {op.call};"
        if self.is_kind(ref, Object):
            return f"  return {FFI}::new_handle<{self.cpp_type(ref)}>({op.call});"
        return f"  return {FFI}::lower_value<{self.cpp_type(ref)}>({op.call}, {self.writer(ref)});"

    def wrapper(self, op: Operation) -> list[str]:
        interface = self.interface
        ret = c_type(interface, op.result)
        params = [p for p in parameters(interface, op)]
        params = [p if p.endswith(" status") or p == "uint64_t receiver"
                  else p.rsplit(" ", 1)[0] + " a_" + p.rsplit(" ", 1)[1] for p in params]
        body = []
        for arg in op.args:
            body += self.guard(arg)
        if op.kind == "method":
            body.append(f"  auto self_ref = {FFI}::take_receiver<{op.object.cpp}>(receiver);")
            body.append("  auto& self = *self_ref;")
            body.append("  (void)self;")
        for arg in op.args:
            body += self.lift(arg)
        for arg in op.args:
            if self.is_kind(arg.type, Callback):
                body.append(f"  auto {arg.name} = {arg.name}_callback.adopt();")
        body.append(self.lowered(op))
        fallible = "true" if op.throws else "false"
        lines = [f'extern "C" {ret} {op.entry_point}({", ".join(params)}) {{',
                 f"  return {FFI}::call_frame<{ret}>(status, {fallible}, [&]() -> {ret} {{"]
        lines += ["  " + line for line in body]
        lines += ["  });", "}", ""]
        return lines

    def entry_points_source(self) -> str:
        out = ["// Generated by interface/generate.py: one wrapper per entry point.",
               '#include "wrenfold_core.h"', "",
               '#include "ffi/callback.hpp"', '#include "ffi/composed.hpp"',
               '#include "ffi/frame.hpp"', '#include "ffi/handles.hpp"',
               '#include "wrenfold_core_codecs.hpp"', "",
               "// Each wrapper may leave parameters unused (a method without arguments).",
               '#pragma GCC diagnostic ignored "-Wunused-parameter"', "",
               'extern "C" uint32_t ffi_wrenfold_core_contract_version(void) {',
               f"  return {self.interface.contract_version};", "}", ""]
        for obj in self.interface.objects.values():
            out += [f'extern "C" uint64_t wrenfold_core_fn_clone_{obj.part}(uint64_t handle, CallStatus*) {{',
                    f"  return {FFI}::clone_handle<{obj.cpp}>(handle);", "}", "",
                    f'extern "C" void wrenfold_core_fn_free_{obj.part}(uint64_t handle, CallStatus* status) {{',
                    f"  {FFI}::free_handle<{obj.cpp}>(handle, status);", "}", ""]
        for op in self.interface.operations:
            out += self.wrapper(op)
        for item in items(self.interface):
            out += [f'extern "C" uint16_t {item.function}(void) {{ return {item.checksum}; }}']
        return "\n".join(out) + "\n"

    def items_table(self) -> str:
        """For the contract tests: every checksum function with its value and canonical text."""
        out = ["// Generated by interface/generate.py: { function, entry, checksum, canonical text }."]
        for item in items(self.interface):
            text = item.canonical.encode("unicode_escape").decode("ascii").replace('"', '\\"')
            out.append(f'{{"{item.function}", &{item.function}, {item.checksum}, "{text}"}},')
        return "\n".join(out) + "\n"


def generate(interface: Interface) -> dict[str, str]:
    backend = CoreBackend(interface)
    return {"include/wrenfold_core_codecs.hpp": backend.codecs_header(),
            "wrenfold_core_codecs.cpp": backend.codecs_source(),
            "wrenfold_core_entry_points.cpp": backend.entry_points_source(),
            "include/wrenfold_core_items.inc": backend.items_table()}
