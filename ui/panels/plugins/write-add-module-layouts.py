#!/usr/bin/env python3
"""Writes the add-module panel's layouts into Shared/resources/UI/Layout/:
"Layout_AddModule_Panel_Advanced.layout" (module and plug-in pages) and
"Layout_AddModule_Panel_Advanced_NoPlugins.layout" (module page only).

Run from the repository root; the files are committed. Every window is one
that the panel makes in code, placed with <Child>.
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from layoutwriter import LAYOUTS, attr_text, child, document  # noqa: E402

PANEL_W, PANEL_H = 900, 330
STACK = (0, 40, PANEL_W, PANEL_H - 40)
IMAGES = "UI/png/Panel/AddModule/"
# The plug-in list and its two columns, manufacturers on the left; the list
# box and its columns are the list's own windows and have no size of their
# own until placed here.
LIST = (640, STACK[3] - 20)
MAKERS_W = 220

# The modules as the user meets them, three columns of four rows.
MODULES = ("Equalizer", "Dynamic EQ", "Dynamics", "Exciter",
           "Stereo Imager", "Maximizer", "Post Equalizer", "Vintage EQ",
           "Vintage Compressor", "Vintage Limiter", "Vintage Tape")
# Captions that differ from the element's name (the label wraps past ~100 px).
CAPTIONS = {"Vintage Compressor": "Vintage Comp."}


def module_buttons():
    nodes = []
    for i, name in enumerate(MODULES):
        column, row = divmod(i, 4)
        nodes.append(child("%s PushButton" % name, (60 + 220 * column, 20 + 44 * row, 24, 24), props=[
            ("Label Text", "String", CAPTIONS.get(name, name)), ("Label Offset", "Point", "32, 21")]))
    return nodes


def tab(name, caption, x, hidden):
    return child(name, (x, 14, 14, 14), hidden=hidden, props=[
        ("ButtonText", "String", caption),
        ("Image (Selected)", "Image", IMAGES + "tab_selected.png"),
        ("Image (Deselected)", "Image", IMAGES + "tab_deselected.png")])


def layout(plugins):
    pages = [child("Modules", (0, 0, STACK[2], STACK[3]), children=module_buttons())]
    if plugins:
        pages.append(child("Plugins", (0, 0, STACK[2], STACK[3]), children=[
            child("PluginsList", (60, 10, LIST[0], LIST[1]), children=[
                child("Plugin MulitListBox", (0, 0, LIST[0], LIST[1]), children=[
                    child("Manufacturer Column", (0, 0, MAKERS_W, LIST[1])),
                    child("Plugin Column", (MAKERS_W + 8, 0, LIST[0] - MAKERS_W - 8, LIST[1])),
                ]),
            ]),
            child("Scanning Indicator", (712, 10, 16, 16)),
        ]))
    return [
        tab("Tavro Modules", "Modules", 60, not plugins),
        tab("3rd Party Plugins", "Plug-ins", 180, not plugins),
        child("Module/Plugins Tabs", STACK, children=pages),
        child("Launch Plugin Options Button", (740, 10, 140, 20), hidden=not plugins,
              props=[("Caption Text", "String", "Plug-in Options...")]),
    ]


def write(name, plugins):
    text = document(PANEL_W, PANEL_H, layout(plugins))
    if plugins:
        # The panel's own "Scanning Indicator" picture, a property of the root.
        prop = attr_text([("Name", "Scanning Indicator"), ("Type", "Image"), ("Value", IMAGES + "scanning_indicator.png")])
        head, rest = text.split("\n", 2)[:2], text.split("\n", 2)[2]
        text = "\n".join(head + ["  <Property %s/>" % prop, rest])
    os.makedirs(LAYOUTS, exist_ok=True)
    with open(os.path.join(LAYOUTS, name + ".layout"), "w") as f:
        f.write(text)


def main():
    write("Layout_AddModule_Panel_Advanced", True)
    write("Layout_AddModule_Panel_Advanced_NoPlugins", False)


if __name__ == "__main__":
    main()
