#!/usr/bin/env python3
"""Packs the Windows download so that the same sources give the same bytes:
the members in name order, each stamped with the same time (the last
commit's, SOURCE_DATE_EPOCH), with no owner, permission or time zone of the
machine that packs it.

    pack-zip.py ZIP FOLDER MEMBER...

Each MEMBER is a path relative to FOLDER, stored under that name.
"""
import os
import pathlib
import subprocess
import sys
import time
import zipfile

zip_path, folder = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
members = sorted(sys.argv[3:])


def source_date_epoch():
    if os.environ.get("SOURCE_DATE_EPOCH"):
        return int(os.environ["SOURCE_DATE_EPOCH"])
    here = pathlib.Path(__file__).resolve().parent
    try:
        return int(subprocess.run(["git", "-C", str(here), "log", "-1", "--format=%ct"],
                                  capture_output=True, text=True, check=True).stdout)
    except (OSError, subprocess.CalledProcessError, ValueError):
        # Outside a clone: a fixed time rather than the clock's.
        return 1704067200


# A zip holds local time without a zone; Windows shows it as it stands.
stamp = time.gmtime(max(source_date_epoch(), 315532800))[:6]
tmp = zip_path.with_name(zip_path.name + ".tmp")
with zipfile.ZipFile(tmp, "w") as archive:
    for name in members:
        info = zipfile.ZipInfo(name.replace(os.sep, "/"), date_time=stamp)
        info.create_system = 0  # MS-DOS: no Unix owner or mode
        info.external_attr = 0
        info.compress_type = zipfile.ZIP_DEFLATED
        archive.writestr(info, (folder / name).read_bytes(), compresslevel=9)
tmp.replace(zip_path)
