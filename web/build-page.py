#!/usr/bin/env python3
"""Puts the page together: page.html with its style, script, icon and the
Worker's script (the WebAssembly module, which holds the .wasm as base64,
followed by worker.js) inline, so that the one file needs nothing else.

    build-page.py MODULE.js OUT.html VERSION
"""
import base64
import pathlib
import sys

here = pathlib.Path(__file__).resolve().parent
module_path, out_path, version = sys.argv[1], pathlib.Path(sys.argv[2]), sys.argv[3]


def inline_script(text, what):
    # Inside <script> only "</script" and "<!--" could end or change it.
    if "<!--" in text:
        sys.exit(f"build-page: {what} holds '<!--'")
    return text.replace("</script", "<\\/script")


module = pathlib.Path(module_path).read_text(encoding="utf-8")
# Inside the Worker, fetch is hidden from the module: it would otherwise
# fetch its own embedded data: address, a request the page's policy refuses.
worker = (
    "const MitgliederexportModule = (function (fetch) {\n"
    + module
    + "\nreturn MitgliederexportModule;\n})(undefined);\n"
    + (here / "worker.js").read_text(encoding="utf-8")
)
icon = "data:image/svg+xml;base64," + base64.b64encode((here / "icon.svg").read_bytes()).decode()
html = (here / "page.html").read_text(encoding="utf-8")
for marker, value in (
    ("@ICON@", icon),
    ("@VERSION@", version),
    ("@STYLE@", (here / "page.css").read_text(encoding="utf-8")),
    ("@WORKER@", inline_script(worker, "the Worker's script")),
    ("@PAGE@", inline_script((here / "page.js").read_text(encoding="utf-8"), "page.js")),
):
    if html.count(marker) != 1:
        sys.exit(f"build-page: page.html must hold {marker} once")
    html = html.replace(marker, value)
out_path.write_text(html, encoding="utf-8")
