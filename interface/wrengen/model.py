"""The interface description as a checked model: types, records, enums, objects, callbacks and
operations, read from the TOML file."""

from __future__ import annotations

import re
import tomllib
from dataclasses import dataclass, field
from pathlib import Path

PRIMITIVES = ("string", "bytes", "bool", "u16", "u32", "i32", "u64", "i64", "f64")
NUMBERS = ("u16", "u32", "i32", "u64", "i64", "f64")
TRAVELS = ("argument", "result", "both", "none")
ENUM_SHAPES = ("enum_class", "variant", "custom")


class DescriptionError(Exception):
    pass


@dataclass(frozen=True)
class TypeRef:
    """One type expression: a primitive, optional<T>, sequence<T> or a declared name."""

    kind: str  # "primitive", "optional", "sequence", "named"
    name: str = ""
    inner: TypeRef | None = None

    def __str__(self) -> str:
        if self.kind in ("optional", "sequence"):
            return f"{self.kind}<{self.inner}>"
        return self.name


def parse_type(text: str) -> TypeRef:
    text = text.strip()
    match = re.fullmatch(r"(optional|sequence)<(.+)>", text)
    if match:
        return TypeRef(match.group(1), inner=parse_type(match.group(2)))
    if not re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", text):
        raise DescriptionError(f"not a type: {text!r}")
    return TypeRef("primitive" if text in PRIMITIVES else "named", name=text)


@dataclass
class Field:
    name: str  # empty for an unnamed variant field
    type: TypeRef
    member: str  # the C++ member it binds to


def parse_field(text: str) -> Field:
    """ "name: type", "name: type @member" or, for an unnamed field, "type"."""
    member = ""
    if "@" in text:
        text, member = (part.strip() for part in text.split("@", 1))
    if ":" in text:
        name, type_text = (part.strip() for part in text.split(":", 1))
    else:
        name, type_text = "", text
    return Field(name, parse_type(type_text), member or name)


@dataclass
class Record:
    name: str
    travels: str
    cpp: str
    fields: list[Field]


@dataclass
class Variant:
    wire: int
    name: str
    cpp: str
    fields: list[Field]


@dataclass
class Enum:
    name: str
    travels: str
    cpp: str
    shape: str
    variants: list[Variant]


@dataclass
class Object:
    name: str
    cpp: str

    @property
    def part(self) -> str:
        return self.name.lower()


@dataclass
class CallbackMethod:
    name: str
    args: list[Field]


@dataclass
class Callback:
    name: str
    cpp: str
    methods: list[CallbackMethod]

    @property
    def part(self) -> str:
        return self.name.lower()


@dataclass
class Operation:
    kind: str  # "constructor", "method", "function"
    object: Object | None
    name: str
    args: list[Field]
    result: TypeRef | None
    throws: bool
    call: str

    @property
    def entry_point(self) -> str:
        if self.kind == "constructor":
            return f"wrenfold_core_fn_constructor_{self.object.part}_{self.name}"
        if self.kind == "method":
            return f"wrenfold_core_fn_method_{self.object.part}_{self.name}"
        return f"wrenfold_core_fn_func_{self.name}"

    @property
    def checksum_function(self) -> str:
        return self.entry_point.replace("wrenfold_core_fn_", "wrenfold_core_checksum_", 1)


@dataclass
class Interface:
    contract_version: int
    includes: list[str]
    records: dict[str, Record]
    enums: dict[str, Enum]
    objects: dict[str, Object]
    callbacks: dict[str, Callback]
    operations: list[Operation] = field(default_factory=list)

    def named(self, name: str):
        for table in (self.records, self.enums, self.objects, self.callbacks):
            if name in table:
                return table[name]
        raise DescriptionError(f"unknown type {name}")


def load(path: Path) -> Interface:
    with open(path, "rb") as handle:
        data = tomllib.load(handle)
    interface = Interface(
        contract_version=int(data["contract_version"]),
        includes=list(data.get("core", {}).get("includes", [])),
        records={}, enums={}, objects={}, callbacks={})

    def add(table: dict, item) -> None:
        if any(item.name in other for other in
               (interface.records, interface.enums, interface.objects, interface.callbacks)):
            raise DescriptionError(f"{item.name} is declared twice")
        table[item.name] = item

    for raw in data.get("record", []):
        add(interface.records, Record(raw["name"], raw["travels"], raw.get("cpp", ""),
                                      [parse_field(f) for f in raw["fields"]]))
    for raw in data.get("enum", []):
        variants = [Variant(int(v["wire"]), v["name"], v.get("cpp", ""),
                            [parse_field(f) for f in v.get("fields", [])])
                    for v in raw["variants"]]
        add(interface.enums, Enum(raw["name"], raw["travels"], raw.get("cpp", ""),
                                  raw.get("shape", ""), variants))
    for raw in data.get("object", []):
        add(interface.objects, Object(raw["name"], raw["cpp"]))
    for raw in data.get("callback", []):
        methods = [CallbackMethod(m["name"], [parse_field(a) for a in m.get("args", [])])
                   for m in raw["methods"]]
        add(interface.callbacks, Callback(raw["name"], raw["cpp"], methods))

    def operation(kind: str, raw: dict) -> Operation:
        obj = interface.objects[raw["object"]] if kind != "function" else None
        name = "new" if kind == "constructor" else raw["name"]
        args = [parse_field(a) for a in raw.get("args", [])]
        if kind == "constructor":
            result = TypeRef("named", name=obj.name)
        else:
            result = parse_type(raw["result"]) if "result" in raw else None
        call = raw.get("call", "")
        if not call:
            if kind != "method":
                raise DescriptionError(f"{kind} {name} needs a call")
            call = f"self.{name}({', '.join(a.name for a in args)})"
        throws = raw.get("throws", "")
        if throws not in ("", "WrenError"):
            raise DescriptionError(f"{name}: only WrenError can be declared")
        return Operation(kind, obj, name, args, result, bool(throws), call)

    for kind in ("constructor", "method", "function"):
        for raw in data.get(kind, []):
            interface.operations.append(operation(kind, raw))
    check(interface)
    return interface


def check(interface: Interface) -> None:
    """Refuses a description the back ends could not turn into a sound interface."""

    def resolve(ref: TypeRef, where: str) -> None:
        if ref.kind in ("optional", "sequence"):
            resolve(ref.inner, where)
        elif ref.kind == "named":
            try:
                interface.named(ref.name)
            except DescriptionError as error:
                raise DescriptionError(f"{where}: {error}") from None

    for record in interface.records.values():
        if record.travels not in TRAVELS:
            raise DescriptionError(f"{record.name}: travels must be one of {TRAVELS}")
        for f in record.fields:
            resolve(f.type, record.name)
    for enum in interface.enums.values():
        if enum.travels not in TRAVELS:
            raise DescriptionError(f"{enum.name}: travels must be one of {TRAVELS}")
        wires = [v.wire for v in enum.variants]
        if wires != list(range(1, len(wires) + 1)):
            raise DescriptionError(f"{enum.name}: wire numbers must count from 1 in order")
        if enum.cpp and enum.shape not in ENUM_SHAPES:
            raise DescriptionError(f"{enum.name}: shape must be one of {ENUM_SHAPES}")
        for v in enum.variants:
            for f in v.fields:
                resolve(f.type, f"{enum.name}.{v.name}")
            if enum.cpp and enum.shape == "enum_class" and v.fields:
                raise DescriptionError(f"{enum.name}: an enum_class variant carries no fields")
            if enum.cpp and enum.shape == "variant" and not v.cpp:
                raise DescriptionError(f"{enum.name}.{v.name}: a variant needs its cpp struct")
    seen = set()
    for op in interface.operations:
        if op.entry_point in seen:
            raise DescriptionError(f"{op.entry_point} is declared twice")
        seen.add(op.entry_point)
        for arg in op.args:
            resolve(arg.type, op.entry_point)
            require_bound(interface, arg.type, "argument", op.entry_point)
        if op.result is not None:
            resolve(op.result, op.entry_point)
            require_bound(interface, op.result, "result", op.entry_point)
        if op.throws:
            require_bound(interface, TypeRef("named", name="WrenError"), "result", op.entry_point)


def require_bound(interface: Interface, ref: TypeRef, direction: str, where: str,
                  checked: set[str] | None = None) -> None:
    """An operation may only reach types bound to core types that travel its way."""
    checked = set() if checked is None else checked
    if ref.kind in ("optional", "sequence"):
        require_bound(interface, ref.inner, direction, where, checked)
        return
    if ref.kind != "named":
        return
    item = interface.named(ref.name)
    if isinstance(item, (Object, Callback)) or item.name in checked:
        return  # a record that holds itself (a tree) is checked once
    checked.add(item.name)
    if not item.cpp:
        raise DescriptionError(f"{where}: {item.name} has no core type yet")
    if item.travels not in (direction, "both"):
        raise DescriptionError(f"{where}: {item.name} does not travel as {direction}")
    fields = item.fields if isinstance(item, Record) else [f for v in item.variants for f in v.fields]
    for f in fields:
        require_bound(interface, f.type, direction, f"{where} via {item.name}", checked)


def reached_types(interface: Interface, refs: list[TypeRef]) -> list[str]:
    """Every record and enum the types reach, by name, sorted."""
    found: set[str] = set()

    def visit(ref: TypeRef) -> None:
        if ref.kind in ("optional", "sequence"):
            visit(ref.inner)
        elif ref.kind == "named" and ref.name not in found:
            item = interface.named(ref.name)
            if isinstance(item, Record):
                found.add(item.name)
                for f in item.fields:
                    visit(f.type)
            elif isinstance(item, Enum):
                found.add(item.name)
                for v in item.variants:
                    for f in v.fields:
                        visit(f.type)

    for ref in refs:
        visit(ref)
    return sorted(found)
