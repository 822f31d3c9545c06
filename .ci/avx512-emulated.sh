#!/bin/sh
# Runs the batch coder's AVX-512 tests and its fuzzer's inputs on an
# emulated processor with AVX-512 (Bochs, Skylake-X), for a machine that
# has none: `grep -o avx512f /proc/cpuinfo` prints nothing. Run as root
# from the source tree; not part of .ci/run (it takes about half an hour).
# The tests of ten million codes, on every path, would take twenty minutes more:
# they are left out.
#
#   .ci/avx512-emulated.sh [work directory]   (default: a new one under TMPDIR)
#
# The guest is a small Linux kernel built from Debian's linux-source-6.1
# with a busybox init that runs the tests and powers off; its serial console
# is the report. Two changes to the kernel, for the emulator: Bochs 2.7
# reports XSAVE sizes that disagree with its own component offsets, which
# makes Linux turn XSAVE (and with it AVX) off, and its compacted XSAVE
# loses state; the kernel is told to trust the reported size and to keep
# the standard format. The tests are linked statically, and built to leave
# zmm16 to zmm31 alone: Bochs 2.7 raised #UD on an EVEX gather with its
# index there.
set -eu

source_dir=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-$(mktemp -d "${TMPDIR:-/tmp}/avx512-emulated.XXXXXX")}
mkdir -p "$work"
echo "work directory: $work"

export DEBIAN_FRONTEND=noninteractive
packages="bochs bochsbios vgabios busybox-static grub-pc-bin grub-common xorriso mtools cpio
  linux-source-6.1 flex bison bc libelf-dev libssl-dev"
# shellcheck disable=SC2086
if ! dpkg -s $packages >/dev/null 2>&1; then
    apt-get update -q
    # shellcheck disable=SC2086
    apt-get install -y -q --no-install-recommends $packages
fi

# The kernel.
kernel=$work/linux/arch/x86/boot/bzImage
if [ ! -f "$kernel" ]; then
    rm -rf "$work/linux" && mkdir -p "$work/linux"
    tar -xf /usr/src/linux-source-6.1.tar.xz -C "$work/linux" --strip-components=1
    python3 - "$work/linux/arch/x86/kernel/fpu/xstate.c" <<'EOF'
import sys
path = sys.argv[1]
text = open(path).read()
changes = [
    ("\treturn size == kernel_size;", "\treturn size <= kernel_size;"),
    ("""	if (cpu_feature_enabled(X86_FEATURE_XSAVEC) ||
	    cpu_feature_enabled(X86_FEATURE_XSAVES))
		setup_force_cpu_cap(X86_FEATURE_XCOMPACTED);""",
     """	setup_clear_cpu_cap(X86_FEATURE_XSAVEC);
	setup_clear_cpu_cap(X86_FEATURE_XSAVES);"""),
    ("""	fpu_kernel_cfg.default_size = kernel_default_size;
	fpu_user_cfg.default_size =
		xstate_calculate_size(fpu_user_cfg.default_features, false);""",
     """	fpu_kernel_cfg.default_size = kernel_size;
	fpu_user_cfg.default_size = user_size;"""),
]
for old, new in changes:
    if text.count(old) != 1:
        sys.exit("xstate.c is not the one this script knows: " + old.strip())
    text = text.replace(old, new)
open(path, "w").write(text)
EOF
    (
        cd "$work/linux"
        make -s tinyconfig >/dev/null
        ./scripts/config -e 64BIT -e X86_64 -e SMP -e PRINTK -e BUG -e TTY -e SERIAL_8250 \
            -e SERIAL_8250_CONSOLE -e BLK_DEV_INITRD -e RD_GZIP -e BINFMT_ELF -e BINFMT_SCRIPT \
            -e DEVTMPFS -e PROC_FS -e SYSFS -e TMPFS -e SHMEM -e FUTEX -e EPOLL -e SIGNALFD \
            -e TIMERFD -e EVENTFD -e AIO -e MULTIUSER -e POSIX_TIMERS -e UNIX98_PTYS \
            -e FILE_LOCKING -e ADVISE_SYSCALLS -e MEMBARRIER -d X86_INTEL_MEMORY_PROTECTION_KEYS
        make -s olddefconfig >/dev/null
        make -s -j"$(nproc)" bzImage
    )
fi

# The tests, linked statically.
build=$work/build
fixed=""
for register in $(seq 16 31); do
    fixed="$fixed -ffixed-xmm$register"
done
cmake -S "$source_dir" -B "$build" -DCMAKE_BUILD_TYPE=Release -DWORDCODE_BENCHMARKS=OFF \
    -DWORDCODE_PYTHON=OFF -DWORDCODE_SQLITE=OFF -DWORDCODE_POSTGRESQL=OFF \
    -DWORDCODE_PLAYGROUND=OFF -DCMAKE_CXX_FLAGS="$fixed" >/dev/null
cmake --build "$build" -j"$(nproc)" --target unit_tests >/dev/null
link=$build/tests/CMakeFiles/unit_tests.dir/link.txt
(cd "$build/tests" && sh -c "$(sed 's# -o ../bin/unit_tests # -static -o ../bin/unit_tests_static #' "$link")") \
    2>&1 | grep -v -e 'statically linked applications requires at runtime' -e 'in function' || true
# shellcheck disable=SC2086
g++ -std=c++20 -O2 $fixed -static -I"$source_dir/coder" -I"$source_dir/model" \
    -I"$source_dir/fuzz" -I"$build/include" "$source_dir/fuzz/inputs_main.cpp" \
    "$source_dir/fuzz/batch_coder_fuzz.cpp" "$build/coder/libwordcode_coder.a" \
    "$build/model/libwordcode_model.a" "$build/coder/libwordcode_coder.a" \
    -o "$build/bin/batch_coder_fuzz_inputs" 2>&1 |
    grep -v -e 'statically linked applications requires at runtime' -e 'in function' || true

# The guest: the tests on every path, then the fuzzer's inputs.
root=$work/root
rm -rf "$root" "$work/iso" && mkdir -p "$root/bin" "$root/proc" "$root/sys" "$root/dev" \
    "$root/tmp" "$root/x/corpus" "$root/usr/share/dict" "$work/iso/boot/grub"
cp /bin/busybox "$root/bin/"
cp "$build/bin/unit_tests_static" "$build/bin/batch_coder_fuzz_inputs" "$root/x/"
cp "$source_dir"/fuzz/corpus/batch_coder/* "$root/x/corpus/"
cp -L /usr/share/dict/american-english "$root/usr/share/dict/"
cat >"$root/init" <<'EOF'
#!/bin/busybox sh
/bin/busybox --install -s /bin
mount -t proc proc /proc && mount -t sysfs sys /sys && mount -t devtmpfs dev /dev
echo "processor: $(grep -o 'avx512[a-z]*' /proc/cpuinfo | sort -u | tr '\n' ' ')"
cd /tmp
/x/unit_tests_static --gtest_brief=1 \
    --gtest_filter='*avx512*:CoderPathChoiceTest.*:Tables/BatchCoderTest.*'
tests=$?
/x/batch_coder_fuzz_inputs /x/corpus/*
fuzz=$?
echo "result: tests $tests, fuzz inputs $fuzz"
sync
sleep 3
poweroff -f
EOF
chmod +x "$root/init"
(cd "$root" && find . | cpio -o -H newc 2>/dev/null | gzip -1 >"$work/iso/boot/initrd.gz")
cp "$kernel" "$work/iso/boot/vmlinuz"
cat >"$work/iso/boot/grub/grub.cfg" <<'EOF'
set timeout=0
menuentry tests {
  linux /boot/vmlinuz console=ttyS0 panic=-1 nopku noxsaves
  initrd /boot/initrd.gz
}
EOF
grub-mkrescue -o "$work/boot.iso" "$work/iso" >/dev/null 2>&1

cat >"$work/bochsrc" <<EOF
megs: 1024
cpu: model=corei7_skylake_x, count=1, ips=400000000
romimage: file=/usr/share/bochs/BIOS-bochs-latest
vgaromimage: file=/usr/share/vgabios/vgabios.bin
ata0-master: type=cdrom, path=$work/boot.iso, status=inserted
boot: cdrom
com1: enabled=1, mode=file, dev=$work/serial.txt
display_library: term
log: $work/bochs.log
panic: action=fatal
error: action=ignore
info: action=ignore
clock: sync=none
EOF
echo c >"$work/debugger-commands"
rm -f "$work/serial.txt" "$work/bochs.out"
echo "booting the emulator; the guest's console goes to $work/serial.txt"
# Debian's Bochs has its debugger built in ("c" lets it run), and its
# terminal display needs a terminal, which script gives it.
(cd "$work" && exec script -qfc "exec bochs-bin -q -f bochsrc -rc debugger-commands" /dev/null \
    </dev/null >"$work/bochs.out" 2>&1) &
emulator=$!
stop() {
    pkill -P $emulator 2>/dev/null || true
    kill $emulator ${drain:+"$drain"} 2>/dev/null || true
}
trap stop EXIT
# The display draws on a pseudo-terminal of its own, which must be read:
# when its buffer is full, the emulator waits.
screen=""
for _ in $(seq 120); do
    screen=$(grep -a -o 'connected to screen "[^"]*"' "$work/bochs.out" 2>/dev/null | cut -d'"' -f2 || true)
    [ -n "$screen" ] && break
    sleep 1
done
[ -n "$screen" ] || { echo "the emulator did not start; see $work/bochs.out" >&2; exit 1; }
cat "$screen" >/dev/null 2>&1 &
drain=$!
# The guest halts when done, which leaves the emulator running: stop it
# once the guest has reported, or after three hours.
waited=0
until grep -a -q -e '^result:' -e 'Kernel panic' "$work/serial.txt" 2>/dev/null; do
    if [ "$waited" -ge 10800 ] || ! kill -0 $emulator 2>/dev/null; then
        break
    fi
    sleep 10
    waited=$((waited + 10))
done
sleep 5
stop
sed -n '/^processor:/,$p' "$work/serial.txt" | tr -d '\r'
grep -q 'avx512f' "$work/serial.txt" || { echo "the guest has no AVX-512" >&2; exit 1; }
grep -q '^result: tests 0, fuzz inputs 0' "$work/serial.txt" || { echo "failed" >&2; exit 1; }
echo "AVX-512 tests passed in the emulator"
