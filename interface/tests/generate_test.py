"""The generator's contract: checksums that follow every field an item reaches, a committed
header that must match the description, and descriptions it refuses."""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

INTERFACE = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(INTERFACE))

from wrengen import bindings_cpp  # noqa: E402
from wrengen.checksum import crc16_xmodem, items  # noqa: E402
from wrengen.model import DescriptionError, load  # noqa: E402

DESCRIPTION = INTERFACE / "wrenfold_core.toml"
HEADER = INTERFACE.parent / "core" / "include" / "wrenfold_core.h"


def load_text(text: str):
    with tempfile.TemporaryDirectory() as folder:
        path = Path(folder) / "description.toml"
        path.write_text(text, encoding="utf-8")
        return load(path)


class ChecksumTest(unittest.TestCase):
    def test_crc16_xmodem_check_value(self):
        self.assertEqual(crc16_xmodem(b"123456789"), 0x31C3)

    def test_one_checksum_per_item(self):
        found = items(load(DESCRIPTION))
        names = [item.function for item in found]
        self.assertEqual(len(names), len(set(names)))
        self.assertIn("wrenfold_core_checksum_method_aistreamcallback_on_error", names)

    def test_a_changed_field_changes_every_checksum_that_reaches_it(self):
        text = DESCRIPTION.read_text(encoding="utf-8")
        changed = text.replace('"start_utf16: u32", "len_utf16: u32", "style_id: u16"',
                               '"start_utf16: u32", "len_utf16: u32", "style_id: u32"')
        self.assertNotEqual(text, changed)
        before = {i.function: i for i in items(load_text(text))}
        after = {i.function: i for i in items(load_text(changed))}
        reaching = {name for name, item in before.items() if "record HlSpan" in item.canonical}
        self.assertGreaterEqual(len(reaching), 5)  # every call that lowers highlighting
        for name, item in before.items():
            if name in reaching:
                self.assertNotEqual(item.checksum, after[name].checksum, name)
            else:
                self.assertEqual(item.checksum, after[name].checksum, name)


class HeaderTest(unittest.TestCase):
    def run_check(self, header: Path) -> int:
        return subprocess.run([sys.executable, str(INTERFACE / "generate.py"), "--description",
                               str(DESCRIPTION), "--check-header", str(header)],
                              capture_output=True).returncode

    def test_committed_header_is_current(self):
        self.assertEqual(self.run_check(HEADER), 0)

    def test_a_stale_header_fails(self):
        with tempfile.TemporaryDirectory() as folder:
            stale = Path(folder) / "wrenfold_core.h"
            text = HEADER.read_text(encoding="utf-8")
            self.assertIn("  int8_t code;", text)
            stale.write_text(text.replace("  int8_t code;", "  int32_t code;"), encoding="utf-8")
            self.assertEqual(self.run_check(stale), 1)


class DescriptionTest(unittest.TestCase):
    BASE = 'contract_version = 30\n'

    def test_refused_descriptions(self):
        cases = {
            "wire numbers must count from 1": self.BASE + """
[[enum]]
name = "E"
travels = "both"
variants = [{ wire = 2, name = "A" }]
""",
            "has no core type yet": self.BASE + """
[[record]]
name = "R"
travels = "result"
fields = ["a: u32"]
[[function]]
name = "f"
result = "R"
call = "f()"
""",
            "does not travel as argument": self.BASE + """
[[record]]
name = "R"
travels = "result"
cpp = "R"
fields = ["a: u32"]
[[function]]
name = "f"
args = ["r: R"]
call = "f(r)"
""",
            "unknown type": self.BASE + """
[[function]]
name = "f"
args = ["r: Missing"]
call = "f(r)"
""",
        }
        for expected, text in cases.items():
            with self.subTest(expected):
                with self.assertRaisesRegex(DescriptionError, expected):
                    load_text(text)



class BindingsTest(unittest.TestCase):
    SMALL = """
contract_version = 30
namespace = "wrenfold_core"
[[record]]
name = "Plan"
travels = "none"
fields = ["export: bool", "file_paths: sequence<optional<string>>", "nested: optional<sequence<Plan>>"]
[[enum]]
name = "Shape"
travels = "none"
variants = [{ wire = 1, name = "Default" }, { wire = 2, name = "InSync" }]
[[enum]]
name = "Held"
travels = "none"
variants = [{ wire = 1, name = "Named", fields = ["string"] }, { wire = 2, name = "Free" }]
"""

    def test_names_follow_the_front_end_rules(self):
        self.assertEqual(bindings_cpp.lower_camel("save_file"), "saveFile")
        self.assertEqual(bindings_cpp.lower_camel("export"), "export_")
        self.assertEqual(bindings_cpp.enum_case("InSync"), "inSync")
        self.assertEqual(bindings_cpp.enum_case("Default"), "default_")

    def test_every_type_form_is_generated(self):
        header = bindings_cpp.generate(load_text(self.SMALL))["wrenfold_core.hpp"]
        # Fields are value-initialised, so a record made empty holds no indeterminate bool.
        self.assertIn("bool export_{};", header)
        self.assertIn("std::vector<std::optional<std::string>> filePaths{};", header)
        self.assertIn("std::optional<std::vector<::wrenfold_core::Plan>> nested{};", header)
        self.assertIn("enum class Shape { default_, inSync };", header)
        self.assertIn("std::string value{};", header)


if __name__ == "__main__":
    unittest.main()
