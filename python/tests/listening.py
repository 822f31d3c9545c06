"""Which TCP ports a process and its descendants listen on, read from /proc.

/proc/net/tcp and tcp6 list the listening sockets of the whole machine by
inode; a process's /proc/PID/fd links name the inodes it holds.
"""

from __future__ import annotations

import ipaddress
import os
import sys
from pathlib import Path
from typing import NamedTuple

LISTEN_STATE = "0A"


class Listening(NamedTuple):
    pid: int
    address: ipaddress.IPv4Address | ipaddress.IPv6Address
    port: int

    def on_loopback(self):
        mapped = getattr(self.address, "ipv4_mapped", None)
        return (mapped or self.address).is_loopback


def parent_pids():
    """{pid: its parent's pid} of every process there is now."""
    parents = {}
    for stat in Path("/proc").glob("[0-9]*/stat"):
        try:
            text = stat.read_text()
        except OSError:  # it ended meanwhile
            continue
        # The name, in parentheses, may hold spaces: the fields follow its last ')'.
        parents[int(stat.parent.name)] = int(text[text.rindex(")") + 2:].split()[1])
    return parents


def process_tree(root):
    parents = parent_pids()
    tree = {root}
    while True:
        more = {pid for pid, parent in parents.items() if parent in tree} - tree
        if not more:
            return tree
        tree |= more


def socket_owners(pids):
    """{socket inode: pid} of the sockets these processes hold."""
    owners = {}
    for pid in pids:
        for link in fd_links(pid):
            if link.startswith("socket:["):
                owners[int(link[len("socket:["):-1])] = pid
    return owners


def fd_links(pid):
    """What a process's file descriptors lead to, those that stay open while read."""
    try:
        fds = list(Path(f"/proc/{pid}/fd").iterdir())
    except OSError:  # it ended meanwhile
        return []
    links = []
    for fd in fds:
        try:
            links.append(os.readlink(fd))
        except OSError:  # closed meanwhile, as the one that listed them is
            pass
    return links


def kernel_address(text):
    """An address as /proc/net/tcp* prints it: 32-bit words in the host's order."""
    packed = b"".join(int(text[at:at + 8], 16).to_bytes(4, sys.byteorder)
                      for at in range(0, len(text), 8))
    return ipaddress.ip_address(packed)


def listening_sockets():
    """{inode: (address, port)} of every TCP socket listening now."""
    found = {}
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        for line in Path(table).read_text().splitlines()[1:]:
            fields = line.split()
            local, state, inode = fields[1], fields[3], int(fields[9])
            if state == LISTEN_STATE:
                address, port = local.split(":")
                found[inode] = (kernel_address(address), int(port, 16))
    return found


def listening_in_tree(root):
    owners = socket_owners(process_tree(root))
    return [Listening(owners[inode], address, port)
            for inode, (address, port) in listening_sockets().items() if inode in owners]


def assert_cluster_listens_on_loopback_only(client):
    """Fails when a process of this one's tree, a local Dask cluster's, listens beyond the loopback.

    This process (the scheduler's and the nannies') and the workers must be
    among those seen listening, so that a tree walked short cannot pass.
    """
    listening = listening_in_tree(os.getpid())
    cluster = {os.getpid(), *client.run(os.getpid).values()}
    assert len(cluster) == 1 + len(client.scheduler_info()["workers"]) > 1
    assert cluster <= {socket.pid for socket in listening}, \
        f"the cluster's processes {cluster} are not all among those listening: {listening}"
    beyond = [socket for socket in listening if not socket.on_loopback()]
    assert not beyond, f"the cluster listens beyond the loopback: {beyond}"
