"""Back end: the front end's C++ bindings over the C interface. Records, enums, the declared
error, converters, equality, hashing and debug renderings, callback protocols with their
tables, proxy classes, free functions, and the start-up check list in a file of its own."""

from __future__ import annotations

import re

from .c_header import c_type
from .checksum import items
from .model import Callback, Enum, Field, Interface, Object, Operation, Record, TypeRef

NAMESPACE = "wrenfold_core"
RT = "runtime"

CPP_KEYWORDS = frozenset("""
alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t char16_t
char32_t class compl concept const consteval constexpr constinit const_cast continue co_await
co_return co_yield decltype default delete do double dynamic_cast else enum explicit export
extern false float for friend goto if inline int long mutable namespace new noexcept not not_eq
nullptr operator or or_eq private protected public register reinterpret_cast requires return
short signed sizeof static static_assert static_cast struct switch template this thread_local
throw true try typedef typeid typename union unsigned using virtual void volatile wchar_t while
xor xor_eq""".split())

PRIMITIVE_TYPES = {"string": "std::string", "bytes": "std::vector<uint8_t>", "bool": "bool",
                   "u16": "uint16_t", "u32": "uint32_t", "i32": "int32_t", "u64": "uint64_t",
                   "i64": "int64_t", "f64": "double"}
PRIMITIVE_CONVERTERS = {"string": f"{RT}::StringConverter", "bytes": f"{RT}::BytesConverter",
                        "bool": f"{RT}::BoolConverter", "f64": f"{RT}::F64Converter",
                        "u16": f"{RT}::IntConverter<uint16_t>",
                        "u32": f"{RT}::IntConverter<uint32_t>",
                        "i32": f"{RT}::IntConverter<int32_t>",
                        "u64": f"{RT}::IntConverter<uint64_t>",
                        "i64": f"{RT}::IntConverter<int64_t>"}
SCALARS = ("bool", "u16", "u32", "i32", "u64", "i64", "f64")
SECRET_FIELDS = re.compile(r"(^|_)(api_key|token|password|secret|recovery_code)$")


def safe(name: str) -> str:
    return name + "_" if name in CPP_KEYWORDS else name


def lower_camel(snake: str) -> str:
    parts = snake.split("_")
    return safe(parts[0] + "".join(p[:1].upper() + p[1:] for p in parts[1:]))


def enum_case(name: str) -> str:
    """A plain enum's case: the variant name with its first letter lowered."""
    return safe(name[:1].lower() + name[1:])


def member(f: Field, index: int, count: int) -> str:
    if f.name:
        return lower_camel(f.name)
    return "value" if count == 1 else f"value{index}"


def quoted(text: str) -> str:
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


class BindingsBackend:
    def __init__(self, interface: Interface):
        self.interface = interface
        self.errors = {"WrenError"} & set(interface.enums)

    # -- types ------------------------------------------------------------------------------

    def item(self, ref: TypeRef):
        return self.interface.named(ref.name) if ref.kind == "named" else None

    def is_plain(self, enum: Enum) -> bool:
        return enum.name not in self.errors and not any(v.fields for v in enum.variants)

    def cpp_type(self, ref: TypeRef) -> str:
        if ref.kind == "primitive":
            return PRIMITIVE_TYPES[ref.name]
        if ref.kind == "optional":
            return f"std::optional<{self.cpp_type(ref.inner)}>"
        if ref.kind == "sequence":
            return f"std::vector<{self.cpp_type(ref.inner)}>"
        if isinstance(self.item(ref), (Object, Callback)):
            return f"std::shared_ptr<::{NAMESPACE}::{ref.name}>"
        return f"::{NAMESPACE}::{ref.name}"

    def converter(self, ref: TypeRef) -> str:
        if ref.kind == "primitive":
            return PRIMITIVE_CONVERTERS[ref.name]
        if ref.kind == "optional":
            return f"{RT}::OptionalConverter<{self.converter(ref.inner)}>"
        if ref.kind == "sequence":
            return f"{RT}::SequenceConverter<{self.converter(ref.inner)}>"
        if isinstance(self.item(ref), Object):
            return f"{RT}::ObjectConverter<::{NAMESPACE}::{ref.name}>"
        return f"::{NAMESPACE}::FfiConverterType{ref.name}"

    def param(self, f: Field) -> str:
        kind = self.cpp_type(f.type)
        if f.type.kind == "primitive" and f.type.name in SCALARS:
            return f"{kind} {lower_camel(f.name)}"
        return f"const {kind}& {lower_camel(f.name)}"

    def result_type(self, ref: TypeRef | None) -> str:
        return "void" if ref is None else self.cpp_type(ref)

    # -- records and enums ------------------------------------------------------------------

    def ordered_types(self) -> list:
        """Records and enums with everything they hold by value defined first."""
        done: list = []
        seen: set[str] = set()

        def deps(item) -> list[str]:
            fields = item.fields if isinstance(item, Record) else \
                [f for v in item.variants for f in v.fields]
            names = []
            for f in fields:
                ref = f.type
                while ref.kind in ("optional", "sequence"):
                    ref = ref.inner
                if ref.kind == "named" and ref.name != item.name:
                    target = self.interface.named(ref.name)
                    if isinstance(target, (Record, Enum)):
                        names.append(ref.name)
            return names

        def visit(item) -> None:
            if item.name in seen:
                return
            seen.add(item.name)
            for name in deps(item):
                visit(self.interface.named(name))
            done.append(item)

        for item in list(self.interface.enums.values()) + list(self.interface.records.values()):
            visit(item)
        return done

    # Every field is value-initialised: a record made empty and filled in later (a model's state
    # before the core's first answer) never holds an indeterminate number or bool.
    def struct_fields(self, fields: list[Field], indent: str) -> list[str]:
        return [f"{indent}{self.cpp_type(f.type)} {member(f, i, len(fields))}{{}};"
                for i, f in enumerate(fields)]

    def record_definition(self, record: Record) -> list[str]:
        lines = [f"struct {record.name} {{"]
        lines += self.struct_fields(record.fields, "  ")
        lines += [f"  bool operator==(const {record.name}&) const = default;", "};", ""]
        return lines

    def variant_structs(self, enum: Enum, indent: str) -> list[str]:
        lines = []
        for v in enum.variants:
            if v.fields:
                lines.append(f"{indent}struct {v.name} {{")
                lines += self.struct_fields(v.fields, indent + "  ")
                lines += [f"{indent}  bool operator==(const {v.name}&) const = default;",
                          f"{indent}}};"]
            else:
                lines.append(f"{indent}struct {v.name} {{")
                lines += [f"{indent}  bool operator==(const {v.name}&) const = default;",
                          f"{indent}}};"]
        return lines

    def variant_list(self, enum: Enum) -> str:
        return ", ".join(v.name for v in enum.variants)

    def enum_definition(self, enum: Enum) -> list[str]:
        if self.is_plain(enum):
            cases = ", ".join(enum_case(v.name) for v in enum.variants)
            return [f"enum class {enum.name} {{ {cases} }};", ""]
        if enum.name in self.errors:
            return self.error_definition(enum)
        lines = [f"struct {enum.name} {{"]
        lines += self.variant_structs(enum, "  ")
        lines += [f"  std::variant<{self.variant_list(enum)}> value;",
                  f"  bool operator==(const {enum.name}&) const = default;", "};", ""]
        return lines

    def error_definition(self, enum: Enum) -> list[str]:
        name = enum.name
        lines = [f"// The declared error of fallible calls; what() is its description.",
                 f"class {name} : public std::exception {{", " public:"]
        lines += self.variant_structs(enum, "  ")
        lines += [f"  using Value = std::variant<{self.variant_list(enum)}>;", "",
                  f"  {name}(Value value);"]
        lines += [f"  {name}({v.name} value) : {name}(Value(std::move(value))) {{}}"
                  for v in enum.variants]
        lines += [
                  "  const Value& value() const noexcept { return value_; }",
                  "  const std::string& errorDescription() const noexcept { return description_; }",
                  "  const char* what() const noexcept override { return description_.c_str(); }",
                  f"  bool operator==(const {name}& other) const {{ return value_ == other.value_; }}",
                  "", " private:", "  Value value_;", "  std::string description_;", "};", ""]
        return lines

    def converter_declaration(self, item) -> list[str]:
        name = item.name
        return [f"struct FfiConverterType{name} {{",
                f"  using Value = {name};",
                f"  static {name} read({RT}::ByteReader& reader);",
                f"  static void write(const {name}& value, {RT}::ByteWriter& writer);",
                f"  static {name} lift(CoreBuffer buffer);",
                f"  static CoreBuffer lower(const {name}& value);",
                "};",
                f"{name} lift{name}(CoreBuffer buffer);",
                f"CoreBuffer lower{name}(const {name}& value);",
                f"std::string debugString(const {name}& value);", ""]

    # -- converter definitions --------------------------------------------------------------

    def read_fields(self, fields: list[Field], target: str) -> list[str]:
        return [f"  {target}.{member(f, i, len(fields))} = {self.converter(f.type)}::read(reader);"
                for i, f in enumerate(fields)]

    def write_fields(self, fields: list[Field], source: str, indent: str = "  ") -> list[str]:
        return [f"{indent}{self.converter(f.type)}::write({source}.{member(f, i, len(fields))}, writer);"
                for i, f in enumerate(fields)]

    def whole_buffer(self, name: str) -> list[str]:
        return [f"{name} FfiConverterType{name}::lift(CoreBuffer buffer) {{",
                f'  return {RT}::liftWhole<FfiConverterType{name}>(buffer, "{name}");', "}",
                f"CoreBuffer FfiConverterType{name}::lower(const {name}& value) {{",
                f"  return {RT}::lowerWhole<FfiConverterType{name}>(value);", "}",
                f"{name} lift{name}(CoreBuffer buffer) {{ return FfiConverterType{name}::lift(buffer); }}",
                f"CoreBuffer lower{name}(const {name}& value) {{ return FfiConverterType{name}::lower(value); }}"]

    def debug_fields(self, fields: list[Field], source: str) -> str:
        parts = []
        for i, f in enumerate(fields):
            label = member(f, i, len(fields))
            if f.name and SECRET_FIELDS.search(f.name):
                parts.append(f'.redacted("{label}")')
            else:
                parts.append(f'.field("{label}", {source}.{label})')
        return "".join(parts)

    def record_source(self, record: Record) -> list[str]:
        name = record.name
        lines = [f"{name} FfiConverterType{name}::read({RT}::ByteReader& reader) {{",
                 f"  {name} value;"]
        lines += self.read_fields(record.fields, "value")
        lines += ["  return value;", "}",
                  f"void FfiConverterType{name}::write(const {name}& value, {RT}::ByteWriter& writer) {{"]
        lines += self.write_fields(record.fields, "value")
        lines += ["}"] + self.whole_buffer(name)
        lines += [f"std::string debugString(const {name}& value) {{",
                  f'  return {RT}::DebugFields("{NAMESPACE}.{name}"){self.debug_fields(record.fields, "value")}.finish();',
                  "}", ""]
        return lines

    def plain_enum_source(self, enum: Enum) -> list[str]:
        name = enum.name
        lines = [f"{name} FfiConverterType{name}::read({RT}::ByteReader& reader) {{",
                 "  switch (reader.readInt<int32_t>()) {"]
        lines += [f"    case {v.wire}: return {name}::{enum_case(v.name)};" for v in enum.variants]
        lines += ["    default: break;", "  }",
                  f"  throw BindingInternalError(BindingInternalError::Case::unexpectedEnumCase);", "}",
                  f"void FfiConverterType{name}::write(const {name}& value, {RT}::ByteWriter& writer) {{",
                  "  switch (value) {"]
        lines += [f"    case {name}::{enum_case(v.name)}: writer.writeInt<int32_t>({v.wire}); return;"
                  for v in enum.variants]
        lines += ["  }", f'  {RT}::fatal("{name} holds no case of its own");', "}"]
        lines += self.whole_buffer(name)
        lines += [f"std::string debugString(const {name}& value) {{", "  switch (value) {"]
        lines += [f'    case {name}::{enum_case(v.name)}: return "{NAMESPACE}.{name}.{enum_case(v.name)}";'
                  for v in enum.variants]
        lines += ["  }", '  return "";', "}", ""]
        return lines

    def data_enum_source(self, enum: Enum) -> list[str]:
        name = enum.name
        is_error = name in self.errors
        access = "value.value()" if is_error else "value.value"
        lines = [f"{name} FfiConverterType{name}::read({RT}::ByteReader& reader) {{",
                 "  switch (reader.readInt<int32_t>()) {"]
        for v in enum.variants:
            lines.append(f"    case {v.wire}: {{")
            lines.append(f"      {name}::{v.name} variant;")
            lines += ["    " + line for line in self.read_fields(v.fields, "variant")]
            lines.append(f"      return {name}{{std::move(variant)}};")
            lines.append("    }")
        lines += ["    default: break;", "  }",
                  "  throw BindingInternalError(BindingInternalError::Case::unexpectedEnumCase);", "}",
                  f"void FfiConverterType{name}::write(const {name}& value, {RT}::ByteWriter& writer) {{",
                  f"  switch ({access}.index()) {{"]
        for index, v in enumerate(enum.variants):
            lines.append(f"    case {index}: {{")
            lines.append(f"      writer.writeInt<int32_t>({v.wire});")
            if v.fields:
                lines.append(f"      const auto& variant = std::get<{index}>({access});")
                lines += self.write_fields(v.fields, "variant", "      ")
            lines.append("      return;")
            lines.append("    }")
        lines += ["  }", f'  {RT}::fatal("{name} holds no case of its own");', "}"]
        lines += self.whole_buffer(name)
        lines += [f"std::string debugString(const {name}& value) {{",
                  f"  switch ({access}.index()) {{"]
        for index, v in enumerate(enum.variants):
            head = f'{RT}::DebugFields("{NAMESPACE}.{name}.{v.name}")'
            if v.fields:
                lines.append(f"    case {index}: {{")
                lines.append(f"      const auto& variant = std::get<{index}>({access});")
                lines.append(f"      return {head}{self.debug_fields(v.fields, 'variant')}.finish();")
                lines.append("    }")
            else:
                lines.append(f"    case {index}: return {head}.finish();")
        lines += ["  }", '  return "";', "}", ""]
        if is_error:
            lines += [f"{name}::{name}(Value value) : value_(std::move(value)) {{",
                      "  description_ = debugString(*this);", "}", "",
                      f"[[noreturn]] void throw{name}(CoreBuffer buffer) {{",
                      f'  throw {RT}::liftWhole<FfiConverterType{name}>(buffer, "the error buffer");',
                      "}", ""]
        return lines

    def hash_declarations(self) -> list[str]:
        lines = []
        for item in self.ordered_types():
            if isinstance(item, Enum) and self.is_plain(item):
                continue
            lines += [f"template <>", f"struct hash<{NAMESPACE}::{item.name}> {{",
                      f"  size_t operator()(const {NAMESPACE}::{item.name}& value) const;", "};"]
        return lines

    def hash_definitions(self) -> list[str]:
        lines = []
        for item in self.ordered_types():
            if isinstance(item, Enum) and self.is_plain(item):
                continue
            q = f"{NAMESPACE}::{item.name}"
            lines.append(f"size_t hash<{q}>::operator()(const {q}& value) const {{")
            if isinstance(item, Record):
                lines.append("  size_t seed = 0;")
                lines += [f"  {NAMESPACE}::{RT}::hashCombine(seed, {NAMESPACE}::{RT}::hashOf(value.{member(f, i, len(item.fields))}));"
                          for i, f in enumerate(item.fields)]
                lines.append("  return seed;")
            else:
                access = "value.value()" if item.name in self.errors else "value.value"
                lines.append(f"  size_t seed = {access}.index();")
                for index, v in enumerate(item.variants):
                    if not v.fields:
                        continue
                    lines.append(f"  if (const auto* variant = std::get_if<{index}>(&{access})) {{")
                    lines += [f"    {NAMESPACE}::{RT}::hashCombine(seed, {NAMESPACE}::{RT}::hashOf(variant->{member(f, i, len(v.fields))}));"
                              for i, f in enumerate(v.fields)]
                    lines.append("  }")
                lines.append("  return seed;")
            lines += ["}", ""]
        return lines

    # -- calls ------------------------------------------------------------------------------

    def lowered_arg(self, f: Field, owner: str) -> str:
        """A statement making the boundary form of one argument, as a_<name>."""
        name = lower_camel(f.name)
        target = self.item(f.type)
        if isinstance(target, Callback):
            return (f"const uint64_t a_{name} = detail::handleMap{target.name}().insert("
                    f'{RT}::requireObject({name}, "{owner}"));')
        if isinstance(target, Object):
            return f'const uint64_t a_{name} = {RT}::requireObject({name}, "{owner}")->cloneHandle();'
        if f.type.kind == "primitive" and f.type.name in SCALARS and f.type.name != "bool":
            return f"const auto a_{name} = {name};"
        return f"const auto a_{name} = {self.converter(f.type)}::lower({name});"

    def lifted_result(self, op_result: TypeRef, raw: str, where: str) -> str:
        ref = op_result
        if ref.kind == "primitive" and ref.name in SCALARS:
            return f"{self.converter(ref)}::lift({raw})"
        if ref.kind == "primitive" and ref.name == "string":
            return f"{RT}::StringConverter::lift({raw})"
        if isinstance(self.item(ref), Object):
            return f"{self.converter(ref)}::lift({raw})"
        return f'{RT}::liftWhole<{self.converter(ref)}>({raw}, "{where}")'

    def call_body(self, op: Operation, owner: str, receiver: str | None) -> list[str]:
        inner = []
        args = []
        if receiver:
            inner.append(f"const uint64_t receiver = {receiver};")
            args.append("receiver")
        for a in op.args:
            inner.append(self.lowered_arg(a, owner))
            args.append(f"a_{lower_camel(a.name)}")
        args.append("status")
        call = f"{op.entry_point}({', '.join(args)})"
        caller = (f"{RT}::callCoreWithError(&throwWrenError, " if op.throws
                  else f"{RT}::callCore(")
        lines = [f"{caller}[&](CallStatus* status) {{"]
        lines += ["  " + line for line in inner]
        lines += [f"  return {call};", "})"]
        if op.result is None or op.kind == "constructor":
            if op.kind == "constructor":
                lines[0] = "return " + lines[0]
            lines[-1] += ";"
            return lines
        lines[0] = "const auto raw = " + lines[0]
        lines[-1] += ";"
        lines.append(f"return {self.lifted_result(op.result, 'raw', op.entry_point)};")
        return lines

    def operation_body(self, op: Operation, owner: str, receiver: str | None) -> list[str]:
        body = self.call_body(op, owner, receiver)
        if op.throws:
            return ["  " + line for line in body]
        lines = [f'  return {RT}::infallible("{owner}", [&] {{']
        lines += ["    " + line for line in body]
        lines.append("  });")
        return lines

    def signature(self, op: Operation) -> str:
        params = ", ".join(self.param(a) for a in op.args)
        return f"{self.result_type(op.result)} {lower_camel(op.name)}({params})"

    def methods_of(self, obj: Object) -> list[Operation]:
        found = [op for op in self.interface.operations
                 if op.kind == "method" and op.object is obj]
        return sorted(found, key=lambda op: lower_camel(op.name))

    def constructor_of(self, obj: Object) -> Operation | None:
        for op in self.interface.operations:
            if op.kind == "constructor" and op.object is obj:
                return op
        return None

    def functions(self) -> list[Operation]:
        return [op for op in self.interface.operations if op.kind == "function"]

    # -- objects ----------------------------------------------------------------------------

    def object_declaration(self, obj: Object) -> list[str]:
        name = obj.name
        methods = self.methods_of(obj)
        lines = [f"class {name}Protocol {{", " public:", f"  virtual ~{name}Protocol() = default;"]
        lines += [f"  virtual {self.signature(op)} = 0;" for op in methods]
        lines += ["};", "",
                  f"class {name} : public {name}Protocol {{", " public:",
                  f"  using UnsafeFromHandle = ::{NAMESPACE}::UnsafeFromHandle;",
                  f"  {name}(UnsafeFromHandle, uint64_t handle) noexcept : handle_(handle) {{}}",
                  f"  explicit {name}(NoHandle) noexcept : handle_(0) {{}}"]
        ctor = self.constructor_of(obj)
        if ctor:
            params = ", ".join(self.param(a) for a in ctor.args)
            lines.append(f"  {'explicit ' if len(ctor.args) == 1 else ''}{name}({params});")
        lines += [f"  ~{name}() override;",
                  f"  {name}(const {name}&) = delete;",
                  f"  {name}& operator=(const {name}&) = delete;", "",
                  "  // A new reference to the core object, for one call.",
                  "  virtual uint64_t cloneHandle() const;"]
        lines += [f"  {self.signature(op)} override;" for op in methods]
        lines += ["", " private:", "  uint64_t handle_;", "};", ""]
        return lines

    def object_source(self, obj: Object) -> list[str]:
        name, part = obj.name, obj.part
        lines = []
        ctor = self.constructor_of(obj)
        if ctor:
            params = ", ".join(self.param(a) for a in ctor.args)
            lines += [f"{name}::{name}({params})",
                      f'    : handle_({RT}::infallible("{name}", [&] {{']
            lines += ["        " + line for line in self.call_body(ctor, name, None)]
            lines += ["      })) {}", ""]
        lines += [f"{name}::~{name}() {{",
                  f'  {RT}::freeObjectHandle("{name}", handle_, &wrenfold_core_fn_free_{part});', "}", "",
                  f"uint64_t {name}::cloneHandle() const {{",
                  f'  return {RT}::cloneObjectHandle("{name}", handle_, &wrenfold_core_fn_clone_{part});',
                  "}", ""]
        for op in self.methods_of(obj):
            params = ", ".join(self.param(a) for a in op.args)
            lines.append(f"{self.result_type(op.result)} {name}::{lower_camel(op.name)}({params}) {{")
            lines += self.operation_body(op, f"{name}.{lower_camel(op.name)}", "cloneHandle()")
            lines += ["}", ""]
        return lines

    def function_source(self, op: Operation) -> list[str]:
        lines = [f"{self.signature(op)} {{"]
        lines += self.operation_body(op, lower_camel(op.name), None)
        return lines + ["}", ""]

    # -- callbacks --------------------------------------------------------------------------

    def callback_declaration(self, cb: Callback) -> list[str]:
        lines = [f"// Implemented by the app; the core calls it from its own threads.",
                 f"class {cb.name} {{", " public:", f"  virtual ~{cb.name}() = default;"]
        for m in cb.methods:
            params = ", ".join(f"{self.cpp_type(a.type)} {lower_camel(a.name)}" for a in m.args)
            lines.append(f"  virtual void {lower_camel(m.name)}({params}) = 0;")
        return lines + ["};", ""]

    def callback_source(self, cb: Callback) -> list[str]:
        name = cb.name
        fn = name[:1].lower() + name[1:]
        lines = [f"namespace detail {{", "",
                 f"{RT}::HandleMap<{name}>& handleMap{name}() {{",
                 "  // Never destroyed: core threads may still call back while the process exits.",
                 f"  static auto* map = new {RT}::HandleMap<{name}>();",
                 "  return *map;", "}", "", "namespace {", "",
                 f"void {fn}Free(uint64_t handle) {{",
                 f'  {RT}::freeCallbackHandle(handleMap{name}(), "{name}", handle);', "}", "",
                 f"uint64_t {fn}Clone(uint64_t handle) {{",
                 f'  return {RT}::cloneCallbackHandle(handleMap{name}(), "{name}", handle);', "}", ""]
        entries = [f"&{fn}Free", f"&{fn}Clone"]
        for m in cb.methods:
            entry = f"{fn}{lower_camel(m.name)[:1].upper()}{lower_camel(m.name)[1:]}"
            entries.append(f"&{entry}")
            params = ["uint64_t handle"]
            guards, lifts, names = [], [], []
            for a in m.args:
                arg = lower_camel(a.name)
                ctype = c_type(self.interface, a.type)
                params.append(f"{ctype} {arg}")
                names.append(f"std::move(a_{arg})")
                if ctype == "CoreBuffer":
                    guards.append(f"  {RT}::OwnedBuffer {arg}Buffer({arg});")
                    where = f"{name}.{lower_camel(m.name)}"
                    if a.type.kind == "primitive" and a.type.name == "string":
                        lifts.append(f"    auto a_{arg} = {RT}::StringConverter::lift({arg}Buffer.release());")
                    else:
                        lifts.append(f'    auto a_{arg} = {RT}::liftWhole<{self.converter(a.type)}>({arg}Buffer.release(), "{where}");')
                else:
                    lifts.append(f"    auto a_{arg} = {self.converter(a.type)}::lift({arg});")
            params += ["void* /*out_return*/", "CallStatus* status"]
            lines.append(f"void {entry}({', '.join(params)}) {{")
            lines += guards
            lines.append(f"  {RT}::runCallbackEntry(handleMap{name}(), handle, status, [&]({name}& object) {{")
            lines += lifts
            lines.append(f"    object.{lower_camel(m.name)}({', '.join(names)});")
            lines += ["  });", "}", ""]
        lines += [f"const {name}VTable kTable{name}{{{', '.join(entries)}}};", "",
                  "}  // namespace", "",
                  f"const {name}VTable& callbackTable{name}() {{ return kTable{name}; }}", "",
                  "}  // namespace detail", ""]
        return lines

    # -- start-up check ---------------------------------------------------------------------

    def check_order(self) -> list:
        """Free functions by core module, then methods (constructible objects first), then
        constructors, then callback methods: the order the start-up check walks."""
        by_function = {item.function: item for item in items(self.interface)}
        ordered = []

        def module(op: Operation) -> str:
            match = re.match(r"\s*wren::([A-Za-z0-9_]+)::", op.call)
            return match.group(1) if match else ""

        for op in sorted(self.functions(), key=lambda op: (module(op), op.name)):
            ordered.append(by_function[op.checksum_function])
        objects = list(self.interface.objects.values())
        objects.sort(key=lambda obj: self.constructor_of(obj) is None)
        for obj in objects:
            for op in sorted((op for op in self.interface.operations
                              if op.kind == "method" and op.object is obj), key=lambda op: op.name):
                ordered.append(by_function[op.checksum_function])
        for op in self.interface.operations:
            if op.kind == "constructor":
                ordered.append(by_function[op.checksum_function])
        for cb in self.interface.callbacks.values():
            for m in cb.methods:
                ordered.append(by_function[f"wrenfold_core_checksum_method_{cb.part}_{m.name}"])
        return ordered

    def checks_table(self) -> str:
        out = ["// Generated by interface/generate.py from interface/wrenfold_core.toml: the items",
               "// the start-up check compares, in its order, with the checksums these bindings were",
               "// built with. Rebuild the target update_interface_header to refresh it."]
        for item in self.check_order():
            label = item.function.replace("wrenfold_core_checksum_", "")
            out.append(f'{{"{label}", &{item.function}, {item.checksum}}},')
        return "\n".join(out) + "\n"

    # -- files ------------------------------------------------------------------------------

    def header(self) -> str:
        out = ["// Generated by interface/generate.py from interface/wrenfold_core.toml; do not edit:",
               "// change the description and rebuild the target update_interface_header.",
               "#pragma once", "",
               "#include <cstdint>", "#include <exception>", "#include <functional>",
               "#include <memory>", "#include <optional>", "#include <string>", "#include <variant>",
               "#include <vector>", "",
               '#include "runtime/binding_error.hpp"', '#include "runtime/byte_codec.hpp"',
               '#include "runtime/handle_map.hpp"', '#include "runtime/proxy.hpp"',
               '#include "wrenfold_core.h"', "", f"namespace {NAMESPACE} {{", ""]
        types = self.ordered_types()
        for item in types:
            out += self.record_definition(item) if isinstance(item, Record) else self.enum_definition(item)
        for item in types:
            out += self.converter_declaration(item)
        out += [f"class {obj.name};" for obj in self.interface.objects.values()] + [""]
        for cb in self.interface.callbacks.values():
            out += self.callback_declaration(cb)
        for obj in self.interface.objects.values():
            out += self.object_declaration(obj)
        if "WrenError" in self.errors:
            out += ["// Lifts the WrenError in a call's error buffer, freed on every path, and throws it.",
                    "[[noreturn]] void throwWrenError(CoreBuffer buffer);", ""]
        out.append("// Free functions")
        out += [f"{self.signature(op)};" for op in self.functions()]
        out += ["", "namespace detail {", "// For tests: the callback tables and their handle maps."]
        for cb in self.interface.callbacks.values():
            out += [f"{RT}::HandleMap<{cb.name}>& handleMap{cb.name}();",
                    f"const {cb.name}VTable& callbackTable{cb.name}();"]
        out += ["}  // namespace detail", "", f"}}  // namespace {NAMESPACE}", "", "namespace std {"]
        out += self.hash_declarations()
        out += ["}  // namespace std", ""]
        return "\n".join(out)

    def source(self) -> str:
        out = ["// Generated by interface/generate.py from interface/wrenfold_core.toml; do not edit.",
               '#include "wrenfold_core/wrenfold_core.hpp"', "",
               '#include "runtime/callback_entries.hpp"', '#include "runtime/converters.hpp"',
               '#include "runtime/core_call.hpp"', '#include "runtime/debug_text.hpp"',
               '#include "runtime/hashing.hpp"', "", f"namespace {NAMESPACE} {{", ""]
        types = self.ordered_types()
        for item in types:
            if isinstance(item, Record):
                out += self.record_source(item)
            elif self.is_plain(item):
                out += self.plain_enum_source(item)
            else:
                out += self.data_enum_source(item)
        for cb in self.interface.callbacks.values():
            out += self.callback_source(cb)
        for obj in self.interface.objects.values():
            out += self.object_source(obj)
        for op in self.functions():
            out += self.function_source(op)
        out += [f"namespace {RT} {{", "",
                f"uint32_t expectedContractVersion() {{ return {self.interface.contract_version}; }}", "",
                "std::span<const InterfaceCheck> interfaceChecks() {",
                "  static const InterfaceCheck checks[] = {",
                '#include "wrenfold_core/wrenfold_core_checks.inc"',
                "  };", "  return checks;", "}", "",
                "void registerCallbackTables() {"]
        out += [f"  wrenfold_core_fn_init_callback_vtable_{cb.part}(&detail::callbackTable{cb.name}());"
                for cb in self.interface.callbacks.values()]
        out += ["}", "", f"}}  // namespace {RT}", "", f"}}  // namespace {NAMESPACE}", "",
                "namespace std {", ""]
        out += self.hash_definitions()
        out += ["}  // namespace std", ""]
        return "\n".join(out)


def generate(interface: Interface) -> dict[str, str]:
    backend = BindingsBackend(interface)
    return {"wrenfold_core.hpp": backend.header(),
            "wrenfold_core.cpp": backend.source(),
            "wrenfold_core_checks.inc": backend.checks_table()}


def checks_table(interface: Interface) -> str:
    return BindingsBackend(interface).checks_table()
