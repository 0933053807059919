"""Checksums: CRC-16/XMODEM of a canonical text of one item's declaration, with every record and
enum it reaches spelled out, so a change anywhere in what an item carries changes its value."""

from __future__ import annotations

from dataclasses import dataclass

from .model import Enum, Field, Interface, Operation, Record, TypeRef, reached_types


def crc16_xmodem(data: bytes) -> int:
    crc = 0
    for byte in data:
        crc ^= byte << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021) if crc & 0x8000 else (crc << 1)
            crc &= 0xFFFF
    return crc


@dataclass
class Item:
    function: str  # the checksum entry point
    canonical: str

    @property
    def checksum(self) -> int:
        return crc16_xmodem(self.canonical.encode("utf-8"))


def _fields(fields: list[Field]) -> str:
    return ", ".join(f"{f.name}: {f.type}" if f.name else str(f.type) for f in fields)


def _declaration(interface: Interface, name: str) -> str:
    item = interface.named(name)
    if isinstance(item, Record):
        return f"record {name} {{ {_fields(item.fields)} }}"
    assert isinstance(item, Enum)
    variants = "; ".join(f"{v.wire} {v.name}({_fields(v.fields)})" for v in item.variants)
    return f"enum {name} {{ {variants} }}"


def _canonical(interface: Interface, head: str, refs: list[TypeRef]) -> str:
    lines = [head] + [_declaration(interface, name) for name in reached_types(interface, refs)]
    return "\n".join(lines)


def operation_item(interface: Interface, op: Operation) -> Item:
    owner = f"{op.object.name}." if op.object else ""
    head = f"{op.kind} {owner}{op.name}({_fields(op.args)})"
    if op.result is not None:
        head += f" -> {op.result}"
    refs = [a.type for a in op.args] + ([op.result] if op.result else [])
    if op.throws:
        head += " throws WrenError"
        refs.append(TypeRef("named", name="WrenError"))
    return Item(op.checksum_function, _canonical(interface, head, refs))


def items(interface: Interface) -> list[Item]:
    """One item per constructor, method, free function and callback method, in that order."""
    found = [operation_item(interface, op) for op in interface.operations]
    for callback in interface.callbacks.values():
        for method in callback.methods:
            head = f"callback {callback.name}.{method.name}({_fields(method.args)})"
            found.append(Item(f"wrenfold_core_checksum_method_{callback.part}_{method.name}",
                              _canonical(interface, head, [a.type for a in method.args])))
    return found
