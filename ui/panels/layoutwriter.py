"""The layout writer the panel layout scripts share.

A layout is a tree of nodes: <Child> places a window the panel makes in code,
<NewChild> makes one of a layout type. Paths are relative to the repository
root, where the scripts run.
"""
import os
from xml.sax.saxutils import quoteattr

LAYOUTS = os.path.join("Shared", "resources", "UI", "Layout")


def attr_text(attrs):
    return " ".join("%s=%s" % (k, quoteattr(v)) for k, v in attrs)


class Node:
    def __init__(self, tag, name, kind=None, rect=None, hidden=False, props=(), children=(), layout=None):
        self.tag, self.name, self.kind, self.rect, self.hidden = tag, name, kind, rect, hidden
        self.props, self.children, self.layout = list(props), list(children), layout

    def write(self, out, depth):
        """Appends the node's lines to out, indented two spaces a level."""
        pad = "  " * depth
        attrs = [("Name", self.name)]
        if self.kind:
            attrs.append(("Type", self.kind))
        if self.rect:
            attrs += list(zip(("X", "Y", "Width", "Height"), (str(v) for v in self.rect)))
        if self.hidden:
            attrs.append(("Hidden", "true"))
        if self.layout:
            # Read only with a geometry: the window's own layout file.
            attrs.append(("Layout", self.layout))
        text = attr_text(attrs)
        if not self.props and not self.children:
            out.append("%s<%s %s/>" % (pad, self.tag, text))
            return
        out.append("%s<%s %s>" % (pad, self.tag, text))
        for name, kind, value in self.props:
            out.append("%s  <Property %s/>" % (pad, attr_text([("Name", name), ("Type", kind), ("Value", str(value))])))
        for c in self.children:
            c.write(out, depth + 1)
        out.append("%s</%s>" % (pad, self.tag))


def child(name, rect=None, **kw):
    return Node("Child", name, None, rect, **kw)


def new(kind, name, rect, **kw):
    return Node("NewChild", name, kind, rect, **kw)


def key(path, prop="Controller Key Path"):
    return (prop, "KeyPath", path)


def label(name, text, rect, **kw):
    return new("Label", name, rect, props=[("Text", "String", text)], **kw)


def radio(name, rect, number, caption, path=None, key_first=False, in_code=False):
    """A radio button selecting number, over the key path if given (its property
    first or last); in_code places one the panel makes instead of making one."""
    props = [("ButtonNumber", "UInt", str(number)), ("ButtonText", "String", caption)]
    if path is not None:
        props = [key(path)] + props if key_first else props + [key(path)]
    if in_code:
        return child(name, rect, props=props)
    return new("Saffron Radio Button", name, rect, props=props)


# The processing-mode radios: each as wide as its circle, the gap and its
# caption, 4 apart; the view is PROCESSING_MODE_WIDTH wide.
MODE_RADIOS = (("Stereo", 0, 58), ("Mid/Side", 62, 68), ("Left/Right", 134, 74))
PROCESSING_MODE_WIDTH = 208


# The value on a threshold handle's light flag.
THRESHOLD_READOUT_COLOR = "#1E2226"


def threshold_slider(name, rect, props, handle_on_left):
    """A threshold group's slider group whose value stands on its handle's
    flag (38 wide with an 8-pixel point towards the meter, its top the
    readout's), dark on it, and inside the group: "Readout X Offset" is a
    column of the group, where the readout ends beside a left handle and
    starts beside a right one."""
    x = rect[0] if rect else 0
    offsets = [("Readout X Offset", "Int", str(x + 28 if handle_on_left else x + 11)), ("Readout Y Offset", "Int", "1")]
    return child(name, rect, props=list(props) + offsets,
                 children=[child(name + " Slider", props=[("Readout Color", "Color", THRESHOLD_READOUT_COLOR)])])


def processing_mode_view(name, rect, dsp):
    """The processing-mode radios over dsp + "Processing Mode" and, for each
    split mode, one row of its main and aux power, solo, control and link
    switches; dsp is the module's key path prefix ("dsp.<module>.")."""
    kids = [radio("%s Mode Selection" % mode, (x, 0, w, 18), i, mode, dsp + "Processing Mode", in_code=True)
            for i, (mode, x, w) in enumerate(MODE_RADIOS)]
    parts = (("Main Power Button", "Bypass Main"), ("Main Solo Button", "Solo Main"), ("Main Control Button", None),
             ("Link Controls Button", "Link Processing Mode Controls"), ("Aux Control Button", None),
             ("Aux Power Button", "Bypass Aux"), ("Aux Solo Button", "Solo Aux"))
    for mode in ("Mid/Side", "Left/Right"):
        kids += [child("%s %s" % (mode, part), (22 * i, 22, 20, 20), props=[key(dsp + param)] if param else ())
                 for i, (part, param) in enumerate(parts)]
    return child(name, rect, props=[key(dsp + "Mid/Side Selection", "Selected Mode Controller")], children=kids)


def document(width, height, nodes, undo_prefix=None):
    """The text of a layout file of the given size holding nodes."""
    out = ['<?xml version="1.0" standalone="yes" ?>',
           '<TsCanvasLayout-1 X="0" Y="0" Width="%d" Height="%d">' % (width, height)]
    if undo_prefix is not None:
        out.append('  <Property Name="UndoPrefix" Type="String" Value=%s/>' % quoteattr(undo_prefix))
    for n in nodes:
        n.write(out, 1)
    out.append("</TsCanvasLayout-1>")
    return "\n".join(out) + "\n"


def write_layout(name, width, height, nodes, undo_prefix=None):
    """Writes LAYOUTS/name.layout."""
    os.makedirs(LAYOUTS, exist_ok=True)
    with open(os.path.join(LAYOUTS, name + ".layout"), "w") as f:
        f.write(document(width, height, nodes, undo_prefix))
