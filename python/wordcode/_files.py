"""Reading and writing model files, for wordcode.Model's load and save."""

import os
import stat
import tempfile


def read_limited(path, limit):
    """The first limit bytes of the file at path, and its name for messages."""
    with open(path, "rb") as file:
        return file.read(limit), os.fsdecode(path)


def write_atomically(path, data):
    """Writes data to path so that readers see the old file or the new, never half.

    A temporary file beside the target (the target of a symbolic link) is
    written, given the mode of the file it replaces, and renamed into place;
    it is removed on any failure. A target that is not a regular file (a
    device or a FIFO) cannot be replaced and is written directly.
    """
    target = os.path.realpath(path)
    try:
        mode = os.stat(target).st_mode
    except FileNotFoundError:
        mode = None
    if mode is not None and not stat.S_ISREG(mode):
        with open(target, "wb") as file:
            file.write(data)
        return
    folder, name = os.path.split(target)
    descriptor, temporary = tempfile.mkstemp(prefix=f".{name}.", suffix=".tmp", dir=folder)
    try:
        with os.fdopen(descriptor, "wb") as file:
            file.write(data)
            file.flush()
            os.fsync(file.fileno())
            if mode is not None:
                os.chmod(temporary, stat.S_IMODE(mode))
            else:
                umask = os.umask(0)
                os.umask(umask)
                os.chmod(temporary, 0o666 & ~umask)
        os.replace(temporary, target)
    except BaseException:
        try:
            os.unlink(temporary)
        except FileNotFoundError:
            pass
        raise
