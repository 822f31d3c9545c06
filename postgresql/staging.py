"""A private copy of PostgreSQL's installation, for a server of a test's own
that loads extensions installed there and nowhere else.

The server finds its share directory and $libdir from where its binaries
are, as pg_config's directories relative to one another, so a root that
holds copies of the binaries under pg_config's paths has a server of its
own: its lib and share directories link to each of the system's entries
but wordcode's, and the extension directory is a real one, so that what a
test installs there (a released version's files, this build's) stays in the
root. Nothing is written into the system's directories, and no lock is
needed; as root the server runs as the user nobody, who can read the root.
"""

import os
import pathlib
import shutil
import signal
import subprocess
import sys
import tempfile

from extension_test import Failure, Server, installed_files, run


def is_wordcode(name):
    return name.startswith("wordcode")


class StagedInstallation:
    def __init__(self, places):
        self.places = places
        # In /tmp, where the user nobody reaches it, whatever TMPDIR says.
        self.root = pathlib.Path(tempfile.mkdtemp(prefix="wordcode-pg-root-", dir="/tmp"))
        self.root.chmod(0o755)
        # Real copies of the binaries: the server resolves symbolic links to
        # find where it is.
        shutil.copytree(places.bindir, self.path(places.bindir), symlinks=False)
        self.link_entries(places.pkglibdir, self.path(places.pkglibdir))
        self.link_entries(places.sharedir, self.path(places.sharedir), keep={"extension"})
        self.link_entries(f"{places.sharedir}/extension", self.path(f"{places.sharedir}/extension"))

    def path(self, system_path):
        """Where the root holds the system's path."""
        return self.root / str(system_path).lstrip("/")

    @property
    def bindir(self):
        return str(self.path(self.places.bindir))

    def link_entries(self, source, target, keep=()):
        target.mkdir(parents=True, exist_ok=True)
        for entry in sorted(pathlib.Path(source).iterdir()):
            if not is_wordcode(entry.name) and entry.name not in keep:
                (target / entry.name).symlink_to(entry)

    def install_file(self, system_path, origin):
        """origin at the system's path in the root, replaced as a whole: a
        backend may still have the module it replaces loaded."""
        target = self.path(system_path)
        target.parent.mkdir(parents=True, exist_ok=True)
        staged = target.with_name(f".{target.name}.new")
        shutil.copyfile(origin, staged)
        staged.chmod(0o644)
        os.replace(staged, target)

    def install_this_build(self):
        for path, origin in installed_files(self.places).items():
            self.install_file(path, origin)

    def install_component(self, build_dir):
        """What `cmake --install BUILD --component postgresql` installs, in the root."""
        run(["cmake", "--install", str(build_dir), "--component", "postgresql"],
            env=dict(os.environ, DESTDIR=str(self.root)))

    def extension_dir(self):
        return self.path(f"{self.places.sharedir}/extension")

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


def with_staged_server(places, body, prepare=None):
    """body(server, staged) on a server of a staged installation, after
    prepare(staged) has installed there what it needs (this build's
    extension when no prepare is given); the exit status of the test."""
    staged = None
    server = None

    def stop(*_):
        sys.exit("stopped by a signal")  # through the finally below, which stops the server

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    try:
        staged = StagedInstallation(places)
        if prepare is None:
            staged.install_this_build()
        else:
            prepare(staged)
        server = Server(staged.bindir)
        server.start()
        body(server, staged)
        return 0
    except (Failure, subprocess.CalledProcessError, subprocess.TimeoutExpired) as error:
        details = getattr(error, "stderr", None) or ""
        log = server.log() if server is not None else ""
        print(f"FAILED: {error}\n{details}\nserver log:\n{log}", file=sys.stderr)
        return 1
    finally:
        if server is not None:
            server.stop()
        if staged is not None:
            staged.remove()
