#!/usr/bin/python3
"""A file manager's drag source, as small as it gets: a GTK window at X, Y
that offers the files named as text/uri-list when dragged.

    drag-source.py X Y FILE...

Prints "ready" once shown, "begin" when a drag starts and "end" when it
ends, so that the test waits for these states rather than for time.
"""
import sys
import urllib.parse

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

x, y, paths = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3:]
uris = ["file://" + urllib.parse.quote(p) for p in paths]


def say(word):
    print(word, flush=True)


window = Gtk.Window(title="Dateien")
window.set_default_size(120, 120)
window.move(x, y)
box = Gtk.EventBox()
box.add(Gtk.Label(label="Dateien"))
window.add(box)
box.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY)
box.drag_source_add_uri_targets()
box.connect("drag-data-get", lambda w, ctx, data, info, time: data.set_uris(uris))
box.connect("drag-begin", lambda *a: say("begin"))
box.connect("drag-end", lambda *a: say("end"))
window.connect("destroy", Gtk.main_quit)
window.connect("map-event", lambda *a: GLib.idle_add(lambda: say("ready")))
window.show_all()
Gtk.main()
