"""Reading model files, for wordcode.Model.load (Model.save writes through
the writer that wordcode train --output uses, in the compiled module)."""

import os


def read_limited(path, limit):
    """The first limit bytes of the file at path, and its name's bytes for messages."""
    path = os.fspath(path)  # not a descriptor, which open() would take and close
    with open(path, "rb") as file:
        return file.read(limit), os.fsencode(path)
