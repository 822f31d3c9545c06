"""Reading and writing model files, for wordcode.Model's load and save."""

import errno
import os
import secrets
import stat


def read_limited(path, limit):
    """The first limit bytes of the file at path, and its name's bytes for messages."""
    path = os.fspath(path)  # not a descriptor, which open() would take and close
    with open(path, "rb") as file:
        return file.read(limit), os.fsencode(path)


def write_atomically(path, data):
    """Writes data to path so that readers see the old file or the new, never half.

    A temporary file beside the target (the target of a symbolic link) is
    written and renamed into place, with the mode of the file it replaces,
    or for a new file the mode that creating it gives; it is removed on any
    failure. A target that is not a regular file (a device or a FIFO)
    cannot be replaced and is written directly. An error names path as given.
    """
    path = os.fsdecode(os.fspath(path))
    try:
        _replace(path, data)
    except OSError as error:
        if error.filename is None or error.filename == path:
            raise
        raise type(error)(error.errno, error.strerror, path) from None


def _replace(path, data):
    if path == "":
        raise FileNotFoundError(errno.ENOENT, os.strerror(errno.ENOENT), path)
    if path.endswith(os.sep):
        os.stat(path)  # a file before the slash is no folder: NotADirectoryError
        raise IsADirectoryError(errno.EISDIR, os.strerror(errno.EISDIR), path)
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
    descriptor, temporary = _create_beside(folder, name)
    try:
        with os.fdopen(descriptor, "wb") as file:
            file.write(data)
            file.flush()
            os.fsync(file.fileno())
            if mode is not None:
                os.fchmod(file.fileno(), stat.S_IMODE(mode))
        os.replace(temporary, target)
    except BaseException:
        try:
            os.unlink(temporary)
        except FileNotFoundError:
            pass
        raise


def _create_beside(folder, name):
    """A new file of a unique name in folder, made as open() makes one, umask and all."""
    while True:
        temporary = os.path.join(folder, f".{name}.{secrets.token_hex(6)}.tmp")
        try:
            flags = os.O_WRONLY | os.O_CREAT | os.O_EXCL | getattr(os, "O_CLOEXEC", 0)
            return os.open(temporary, flags, 0o666), temporary
        except FileExistsError:
            continue
