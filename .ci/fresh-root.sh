#!/bin/sh
# The README's two Quick start commands, as written, on a fresh Debian 12: a
# minimal bookworm root (debootstrap) with PostgreSQL 15's server and git, as
# on a database user's machine, gets a clean clone of the commit under test,
# and runs in it, as root, the build command and then the test command; each
# must succeed. Then, in the same root, .ci/debian-packages.sh makes the
# Debian packages from that build, lints, installs, uses and purges them.
# The root takes this machine's apt sources, local CA
# certificates and proxy and certificate variables, so none is written here.
# Everything lives in one temporary directory, removed at the end whatever
# the end (a failure, INT, TERM, HUP); nothing outside it changes. Prints
# the time of each step and of the stage. Run as root.
set -eu
cd "$(dirname "$0")/.."

suite=bookworm
clone=/root/wordcode # the clone, as the root sees it
# Room for the root, every package the tests need, and a build (together
# some 4.5 GB), with a margin.
room_needed_gib=10
stage_started=$(date +%s)
work=      # the temporary directory
root=      # the root, in it
child=     # the command running, the leader of its own process group
passed=    # the variables passed into the root
timings=   # "name time, ..." for the closing line

say() { echo "fresh-root: $*"; }
fail() {
    say "$*" >&2
    exit 1
}

duration() {
    if [ "$1" -ge 60 ]; then
        echo "$(($1 / 60)) min $(($1 % 60)) s"
    else
        echo "$1 s"
    fi
}

# --- This machine's apt sources, read, never written here.

# "URI SUITE" for each deb line of a one-line file: deb [OPTIONS] URI SUITE ...
one_line_sources() {
    awk '$1 == "deb" {
        i = 2
        if ($i ~ /^\[/) { while (i < NF && $i !~ /\]$/) i++; i++ }
        print $i, $(i + 1)
    }' "$1"
}

# "URI SUITE" for each URI and suite of the enabled deb stanzas of a deb822
# file (Types:, URIs:, Suites:, values on continuation lines included).
deb822_sources() {
    awk 'function flush(   types, uris, suites, nt, nu, ns, t, u, s) {
            nt = split(field["types"], types)
            nu = split(field["uris"], uris)
            ns = split(field["suites"], suites)
            for (t = 1; t <= nt; t++)
                if (types[t] == "deb" && field["enabled"] !~ /no/)
                    for (u = 1; u <= nu; u++)
                        for (s = 1; s <= ns; s++) print uris[u], suites[s]
            split("", field)
        }
        /^#/ { next }
        /^[ \t]*$/ { flush(); next }
        /^[ \t]/ { field[name] = field[name] " " $0; next }
        {
            name = tolower(substr($0, 1, index($0, ":") - 1))
            field[name] = substr($0, index($0, ":") + 1)
        }
        END { flush() }' "$1"
}

source_files() {
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list \
        /etc/apt/sources.list.d/*.sources; do
        if [ -f "$file" ]; then echo "$file"; fi
    done
}

# The mirror debootstrap takes: the first source of $suite itself.
debian_mirror() {
    for file in $(source_files); do
        case $file in
            *.sources) deb822_sources "$file" ;;
            *) one_line_sources "$file" ;;
        esac
    done | awk -v suite="$suite" '$2 == suite { print $1; exit }'
}

# Apt's trusted keys and the key files the sources name (signed-by=,
# Signed-By:), so that the root's apt trusts every source it is given.
apt_key_files() {
    for key in /etc/apt/trusted.gpg /etc/apt/trusted.gpg.d/*; do
        if [ -f "$key" ]; then echo "$key"; fi
    done
    # shellcheck disable=SC2046 # one file name a line
    grep -h -o -i -E '(signed-by=|^signed-by:[[:space:]]*)/[^][:space:],]+' $(source_files) \
        | sed 's,^[^/]*,,' || true
}

# The machine's sources and their keys in place of debootstrap's one line,
# so that apt in the root uses the same mirrors, the security suite too.
copy_apt_sources() {
    rm -f "$root/etc/apt/sources.list"
    for file in $(source_files); do
        cp "$file" "$root$file"
    done
    for key in $(apt_key_files); do
        if [ -f "$key" ] && [ ! -e "$root$key" ]; then
            install -D -m 644 "$key" "$root$key"
        fi
    done
}

# --- The root.

# Where the temporary directory goes: the first of /var/tmp and /tmp that is
# not a tmpfs (the root would fill the memory) and has the room.
roomy_directory() {
    for directory in /var/tmp /tmp; do
        free_kib=$(df -P -k "$directory" | awk 'NR == 2 { print $4 }')
        if [ "$(stat -f -c %T "$directory")" != tmpfs ] \
            && [ "$free_kib" -ge $((room_needed_gib * 1024 * 1024)) ]; then
            echo "$directory"
            return 0
        fi
    done
    fail "neither /var/tmp nor /tmp is a disk with $room_needed_gib GiB free"
}

# The root is a private mount of itself, so that no mount below it reaches
# the machine's mounts (on a systemd host / propagates its mounts).
make_root_private() {
    mkdir "$root"
    mount --bind "$root" "$root"
    mount --make-private "$root"
}

# Local CA certificates, trusted in the root as they are here: without them
# npm fails behind an intercepting proxy (SELF_SIGNED_CERT_IN_CHAIN).
copy_local_certificates() {
    if [ -d /usr/local/share/ca-certificates ]; then
        mkdir -p "$root/usr/local/share/ca-certificates"
        cp -R /usr/local/share/ca-certificates/. "$root/usr/local/share/ca-certificates/"
    fi
}

# No service starts in the root: PostgreSQL's package would start a cluster
# on the machine's own network, and it would outlive the stage.
forbid_services() {
    printf '#!/bin/sh\nexit 101\n' > "$root/usr/sbin/policy-rc.d"
    chmod 755 "$root/usr/sbin/policy-rc.d"
}

# What Chromium and PostgreSQL need: /proc, /sys read-only, the machine's
# /dev read-only (a private mount, so that nothing mounted on it reaches
# the machine's) with a pty instance and a /dev/shm of the root's own.
mount_filesystems() {
    mount -t proc proc "$root/proc"
    mount -t sysfs -o ro sysfs "$root/sys"
    mount --bind /dev "$root/dev"
    mount --make-private "$root/dev"
    mount -o remount,bind,ro "$root/dev"
    mount -t devpts -o newinstance,ptmxmode=0666,mode=0620,gid=5 devpts "$root/dev/pts"
    mount -t tmpfs -o nosuid,nodev,mode=1777 tmpfs "$root/dev/shm"
}

# --- Commands, in the root or for it.

# Runs "$@" as the leader of a process group of its own, in the background,
# and waits: the shell runs a trap while it waits (not while a command runs
# in the foreground), and the group is what a signal stops.
run_child() {
    setsid "$@" &
    child=$!
    wait "$child" && status=0 || status=$?
    child=
    return "$status"
}

# timed NAME COMMAND...: runs the command, prints and keeps its time.
timed() {
    step=$1
    shift
    step_started=$(date +%s)
    "$@" && status=0 || status=$?
    took=$(duration $(($(date +%s) - step_started)))
    say "$step took $took"
    timings="$timings, $step $took"
    return "$status"
}

# The proxy variables of this environment, by name.
proxy_variables() {
    env | sed -n 's/^\([A-Za-z_]*_[Pp][Rr][Oo][Xx][Yy]\)=.*/\1/p' | sort -u
}

# The certificate variables (SSL_CERT_FILE, NODE_EXTRA_CA_CERTS, ...), by
# name, each with its file in the root: the root's own where it has one
# (its bundle, made by update-ca-certificates, holds the local CAs), else
# this machine's copied in; one whose file is nowhere stays out.
certificate_variables() {
    value=
    for name in $(env | sed -n 's/^\([A-Z0-9_]*\(CERT\|CA_BUNDLE\|CAINFO\|SSL_ROOTS\)[A-Z0-9_]*\)=.*/\1/p'); do
        eval "value=\${$name-}"
        case $value in
            /*) ;;
            *) echo "$name" && continue ;;
        esac
        if [ ! -e "$root$value" ] && [ -f "$value" ]; then
            install -D -m 644 "$value" "$root$value"
        fi
        if [ -e "$root$value" ]; then
            echo "$name"
        else
            say "$name not passed: no $value" >&2
        fi
    done
}

# in_root COMMAND: a shell command run in the root as root, in a login's
# plain environment with the passed variables added.
in_root() {
    shell_command=$1
    set -- PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root
    for name in $passed; do
        eval "value=\${$name-}"
        set -- "$@" "$name=$value"
    done
    run_child chroot "$root" /usr/bin/env -i "$@" /bin/sh -c "$shell_command"
}

# A clean clone of the commit under test (not the work tree's changes).
clone_commit() {
    commit=$(git rev-parse HEAD)
    git clone --quiet --no-hardlinks --no-checkout . "$root$clone"
    git -C "$root$clone" checkout --quiet --detach "$commit"
    say "cloned $(git log -1 --format='%h %s' "$commit") into $clone"
}

# The Quick start line that the pattern finds in the clone's README (the
# pattern .ci/run takes for the test command).
quick_start_line() {
    line=$(grep -m 1 "$1" "$root$clone/README.md") \
        || fail "no line of README.md matches $1"
    echo "$line"
}

# quick_start NAME COMMAND: run from the clone as the README says.
quick_start() {
    echo "+ $2"
    timed "$1" in_root "cd $clone && $2" || fail "the $1 failed (status $status)"
}

# --- The end, whatever it is.

# Processes whose root is the root: a server a test left, or what a signal
# interrupted.
processes_in_root() {
    for link in /proc/[0-9]*/root; do
        if [ "$(readlink "$link" 2> /dev/null)" = "$root" ]; then
            pid=${link#/proc/}
            echo "${pid%/root}"
        fi
    done
}

# wait_for_root_processes SECONDS: whether none is left by then.
wait_for_root_processes() {
    for _ in $(seq "$1"); do
        [ -n "$(processes_in_root)" ] || return 0
        sleep 1
    done
    [ -z "$(processes_in_root)" ]
}

# TERM, 10 s to end, then KILL.
kill_processes_in_root() {
    pids=$(processes_in_root)
    [ -n "$pids" ] || return 0
    for pid in $pids; do
        # (A process that is ending has no command line.)
        command_line=$(tr '\0' ' ' < "/proc/$pid/cmdline" 2> /dev/null)
        [ -z "$command_line" ] || say "stopping $pid in the root: $command_line"
    done
    # shellcheck disable=SC2086 # one id a word
    kill -TERM $pids 2> /dev/null
    wait_for_root_processes 10 && return 0
    # shellcheck disable=SC2046
    kill -KILL $(processes_in_root) 2> /dev/null
    wait_for_root_processes 5 || say "processes left in the root: $(processes_in_root)"
}

# A command a signal interrupted, its group (debootstrap runs outside the
# root) and everything in the root; the group ended before anything is
# unmounted, so that it mounts nothing more.
stop_everything() {
    [ -z "$child" ] || kill -TERM "-$child" 2> /dev/null
    [ -z "$root" ] || kill_processes_in_root
    if [ -n "$child" ]; then
        kill -KILL "-$child" 2> /dev/null
        wait "$child" 2> /dev/null
    fi
}

# Mount points at or below the temporary directory, last mounted first.
mounts_below_work() {
    awk -v dir="$work" '$2 == dir || index($2, dir "/") == 1 { print $2 }' /proc/self/mounts \
        | tac
}

unmount_all() {
    for point in $(mounts_below_work); do
        umount "$point" 2> /dev/null || umount -l "$point" || say "cannot unmount $point" >&2
    done
}

# Never rm -rf while something is mounted below: it would empty the
# machine's /dev or /sys.
remove_work() {
    if [ -n "$(mounts_below_work)" ]; then
        say "still mounted, so $work is left in place:" >&2
        mounts_below_work >&2
        return 1
    fi
    rm -rf --one-file-system "$work"
}

finish() {
    status=$?
    # The cleanup is not cut short: no signal, and on past any failure.
    trap '' INT TERM HUP
    set +e
    stop_everything
    if [ -n "$work" ]; then
        unmount_all
        remove_work || status=1
    fi
    say "the stage took $(duration $(($(date +%s) - stage_started)))$timings"
    [ "$status" -eq 0 ] || say "FAILED (status $status)" >&2
    exit "$status"
}

trap finish EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

[ "$(id -u)" -eq 0 ] || fail "run as root: it builds a root and runs commands in it"
mirror=$(debian_mirror)
[ -n "$mirror" ] || fail "no deb source of $suite in this machine's apt sources"
parent=$(roomy_directory)
work=$(mktemp -d "$parent/wordcode-fresh-root.XXXXXX")
work=$(cd "$work" && pwd -P) # as /proc/*/root and /proc/self/mounts name it
root=$work/root

make_root_private
say "debootstrap --variant=minbase $suite $root $mirror"
timed debootstrap run_child debootstrap --variant=minbase "$suite" "$root" "$mirror"
copy_apt_sources
copy_local_certificates
forbid_services
mount_filesystems

passed=$(proxy_variables)
# shellcheck disable=SC2086 # names, one a word
[ -z "$passed" ] || say "passing into the root:" $passed
timed packages in_root "apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install \
    -y -q --no-install-recommends ca-certificates postgresql-15 git && update-ca-certificates" \
    || fail "installing ca-certificates, postgresql-15 and git failed"
certificates=$(certificate_variables)
# shellcheck disable=SC2086
[ -z "$certificates" ] || say "passing into the root:" $certificates
passed="$passed $certificates"

clone_commit
build_command=$(quick_start_line '^tools/install-deps.sh --build ')
test_command=$(quick_start_line '^tools/install-deps.sh .*&& ctest ')
quick_start "build command" "$build_command"
quick_start "test command" "$test_command"
say "the root holds $(du -s -x -h "$root" | cut -f 1)"
say "both Quick start commands succeed on a fresh Debian $suite"
timed "Debian packages" in_root "cd $clone && sh .ci/debian-packages.sh" \
    || fail "the Debian packages failed (status $status)"
say "the Debian packages install, work and purge cleanly on a fresh Debian $suite"
