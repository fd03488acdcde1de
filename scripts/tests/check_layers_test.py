#!/usr/bin/env python3
"""scripts/check-layers on a small tree: three libraries in three layers."""

import json
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "check-layers")

DOC = """# Architecture

## Layers

| Layer | Folders | Why |
|---|---|---|
| bottom | {bottom} |
| middle | `mid` | |
| top | `top` | |

| Library | Folder | Layer | Links | Why |
|---|---|---|---|---|
{rows}

## Next
"""

SOURCES = {
    "low/a.h": "#pragma once\n",
    "low/a.cpp": '#include "low/a.h"\n',
    "mid/b.h": '#pragma once\n#include "low/a.h"\n',
    "mid/b.cpp": '#include "mid/b.h"\n#include <vector>\n',
    "top/c.h": "#pragma once\n",
    "top/c.cpp": '#include "top/c.h"\n#include "mid/b.h"\n#include "low/a.h"\n',
}
GRAPH = {"Low": ("low", []), "Mid": ("mid", ["Low"]), "Top": ("top", ["Mid"])}
ROWS = {
    "Low": "| Low | low | bottom |  |  |",
    "Mid": "| Mid | mid | middle | Low |  |",
    "Top": "| Top | top | top | Mid |  |",
}


def make_tree(root, sources, graph, rows, bottom="`low` |"):
    build, source = os.path.join(root, "build"), os.path.join(root, "source")
    os.makedirs(build)
    for path, text in sources.items():
        os.makedirs(os.path.dirname(os.path.join(source, path)), exist_ok=True)
        with open(os.path.join(source, path), "w") as f:
            f.write(text)
    os.makedirs(os.path.join(source, "docs"), exist_ok=True)
    with open(os.path.join(source, "docs", "architecture.md"), "w") as f:
        f.write(DOC.format(bottom=bottom, rows="\n".join(rows[name] for name in ("Low", "Mid", "Top") if rows.get(name))))
    with open(os.path.join(build, "library-graph.txt"), "w") as f:
        for name, (folder, links) in graph.items():
            f.write(f"{name}|{folder}|{','.join(links)}\n")
    commands = []
    for path in sources:
        if path.endswith(".cpp"):
            folder = path.split("/")[0]
            target = next(name for name, (f, _) in graph.items() if f == folder)
            name = os.path.basename(path)
            commands.append({"directory": build, "file": os.path.join(source, path),
                             "command": f"c++ -I{source} -o {folder}/CMakeFiles/{target}.dir/{name}.o -c "
                                        f"{os.path.join(source, path)}"})
    with open(os.path.join(build, "compile_commands.json"), "w") as f:
        json.dump(commands, f)
    return build, source


def run(build, source, *extra):
    done = subprocess.run([sys.executable, SCRIPT, build, source, *extra], capture_output=True, text=True)
    return done.returncode, done.stdout.splitlines()


class CheckLayersTest(unittest.TestCase):
    def check(self, sources=None, graph=None, rows=None, bottom="`low` |"):
        with tempfile.TemporaryDirectory() as root:
            build, source = make_tree(root, {**SOURCES, **(sources or {})}, {**GRAPH, **(graph or {})},
                                      {**ROWS, **(rows or {})}, bottom)
            return run(build, source)

    def test_a_tree_that_keeps_its_layers_passes(self):
        self.assertEqual((0, []), self.check())

    def test_each_fault_is_reported(self):
        cases = [
            ("a source including a header of a library above",
             {"low/a.cpp": '#include "top/c.h"\n'}, None, None,
             ["low/a.cpp: includes header of Top, not linked"]),
            ("a header including one of a library not linked",
             {"low/a.h": '#include "mid/b.h"\n'}, None, None,
             ["low/a.h: includes header of Mid, not linked"]),
            ("an include relative to the including file",
             {"mid/b.cpp": '#include "../top/c.h"\n'}, None, None,
             ["mid/b.cpp: includes header of Top, not linked"]),
            ("a link up a layer without a reason (and what it brings)",
             {"low/a.cpp": '#include "top/c.h"\n'}, {"Low": ("low", ["Top"]), "Top": ("top", [])},
             {"Low": "| Low | low | bottom | Top |  |", "Top": "| Top | top | top |  |  |"},
             ["Low: links Top of layer top, above its own (bottom), with no reason given",
              "low/a.cpp: includes header of Top, not linked",
              "top/c.cpp: includes header of Mid, not linked"]),
            ("a link cycle",
             None, {"Low": ("low", ["Top"])},
             {"Low": "| Low | low | bottom | Top | `Top`: the fixture's reason |"},
             ["link cycle: Low -> Top -> Mid -> Low"]),
            ("a table that differs from the graph",
             None, None, {"Mid": "| Mid | mid | middle |  |  |"},
             ["docs/architecture.md: the library table differs from the link graph"]),
            ("a library in no layer",
             {"else/d.cpp": "\n"}, {"Else": ("else", [])}, None,
             ["Else: folder else is in no layer"]),
        ]
        for name, sources, graph, rows, expected in cases:
            with self.subTest(name):
                code, lines = self.check(sources, graph, rows)
                self.assertEqual(1, code)
                for message in expected:
                    self.assertTrue(any(line.startswith(message) for line in lines), (message, lines))

    def test_a_reasoned_link_up_reaches_that_library_only(self):
        graph = {"Low": ("low", ["Top"]), "Top": ("top", ["Mid"]), "Mid": ("mid", [])}
        rows = {"Low": "| Low | low | bottom | Top | `Top`: the fixture's reason |",
                "Mid": "| Mid | mid | middle |  |  |"}
        top = {"top/c.cpp": '#include "mid/b.h"\n', "mid/b.h": "#pragma once\n"}
        code, lines = self.check({**top, "low/a.cpp": '#include "top/c.h"\n'}, graph, rows)
        self.assertEqual((0, []), (code, lines))
        code, lines = self.check({**top, "low/a.cpp": '#include "top/c.h"\n#include "mid/b.h"\n'}, graph, rows)
        self.assertEqual((1, ["low/a.cpp: includes header of Mid, not linked"]), (code, lines))

    def test_a_folder_placed_below_its_parents_layer_needs_a_reason(self):
        self.assertEqual((1, ["docs/architecture.md: top/low is in layer bottom, below its folder's (top), "
                              "with no reason given"]), self.check(bottom="`low`, `top/low` |"))
        self.assertEqual((0, []), self.check(bottom="`low`, `top/low` | `top/low`: the fixture's reason"))

    def test_sources_the_compile_commands_do_not_name_fail_the_check(self):
        with tempfile.TemporaryDirectory() as root:
            build, source = make_tree(root, {**SOURCES, "low/a.cpp": '#include "top/c.h"\n'}, GRAPH, ROWS)
            commands = os.path.join(build, "compile_commands.json")
            with open(commands) as f:
                entries = json.load(f)
            # Without low/a.cpp's entry its include would go unchecked.
            with open(commands, "w") as f:
                json.dump([e for e in entries if not e["file"].endswith("low/a.cpp")], f)
            code, lines = run(build, source)
            self.assertEqual(1, code)
            self.assertIn("low/a.cpp: a source of Low that the compile commands do not name", lines)
            with open(commands, "w") as f:
                json.dump([], f)
            code, lines = run(build, source)
            self.assertEqual(1, code)
            self.assertTrue(any(line.endswith("compile_commands.json: names no source of any library") for line in lines),
                            lines)

    def test_tests_are_not_checked(self):
        self.assertEqual((0, []), self.check({"low/tests/t.cpp": '#include "top/c.h"\n'}))

    def test_write_makes_the_table_from_the_graph_and_keeps_the_reasons(self):
        with tempfile.TemporaryDirectory() as root:
            rows = {**ROWS, "Low": "| Low | low | bottom | stale | kept words |", "Mid": "| Mid | mid | x | y |  |"}
            build, source = make_tree(root, SOURCES, GRAPH, rows)
            self.assertEqual(1, run(build, source)[0])
            self.assertEqual(0, run(build, source, "--write")[0])
            self.assertEqual((0, []), run(build, source))
            with open(os.path.join(source, "docs", "architecture.md")) as f:
                text = f.read()
            self.assertIn("| Low | low | bottom |  | kept words |\n", text)
            self.assertIn("| Mid | mid | middle | Low |  |\n", text)
            self.assertTrue(text.endswith("\n## Next\n"), text)


if __name__ == "__main__":
    unittest.main()
