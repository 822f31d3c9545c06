"""Sound model tables with a chosen fingerprint, as an attacker makes them.

The fingerprint is 32-bit FNV-1a over each entry's symbol, weight low byte
and weight high byte, row after row (coder/model_fingerprint.cpp). Each step
xors a byte in and multiplies by an odd prime, so it can be run backwards.
Three weights of one row are varied a little (forward from the state before
the first), and the fourth, later one is solved for: its high byte is one of
a few near its own, and its low byte is free when the top 24 bits of the
state before it match what running back from the target asks. About one
grid point in 2^24 / 3 fits; the grid has some 10^7 points.

    twin = forge(text)              # another sound table, same fingerprint
    other = variant(text)           # another sound table, another fingerprint
"""

import numpy as np

BASIS, PRIME = 2166136261, 16777619
INVERSE = pow(PRIME, -1, 1 << 32)
MASK = (1 << 32) - 1
ONE, LOWEST, HIGHEST, TOLERANCE = 32768, 2, 27541, 0.002
SPREAD = 110


def _rows(text):
    """The model's lines, and [line index, [[symbol, weight], ...]] of each row."""
    lines = text.split("\n")
    rows = []
    header = False
    for index, line in enumerate(lines):
        body = line.rstrip("\r")
        if not body.strip(" \t") or body.startswith("#"):
            continue
        if not header:
            header = True
            continue
        entries = [field.rsplit(":", 1) for field in body.split(" ")]
        rows.append([index, [[" " if s == "_" else s, int(w)] for s, w in entries]])
    assert len(rows) == 42
    return lines, rows


def _text(lines, rows):
    out = list(lines)
    for index, entries in rows:
        ending = "\r" if out[index].endswith("\r") else ""
        out[index] = " ".join(("_" if s == " " else s) + f":{w}" for s, w in entries) + ending
    return "\n".join(out)


def _bytes(entries):
    return [b for s, w in entries for b in (ord(s), w & 0xFF, w >> 8)]


def _forward(state, data):
    for byte in data:
        state = ((state ^ byte) * PRIME) & MASK
    return state


def _backward(state, data):
    for byte in reversed(data):
        state = ((state * INVERSE) & MASK) ^ byte
    return state


def fingerprint(text):
    _, rows = _rows(text)
    return _forward(BASIS, [b for _, entries in rows for b in _bytes(entries)])


def sound_row(entries):
    """The loader's checks of a row's weights (model/model_check.cpp), to pick
    candidates; the tests still have the extension parse what is forged."""
    if any(not LOWEST <= w <= HIGHEST for _, w in entries[:40]):
        return False
    left, p = 1.0, []
    for _, w in entries[:41]:
        p.append(left * w / ONE)
        left *= 1 - w / ONE
    p.append(left)
    smallest = 1
    for j in range(2, 42):
        if p[j] > p[smallest] * (1 + TOLERANCE):
            return False
        if p[j] < p[smallest]:
            smallest = j
    return True


def _roomy(entries):
    """Entries 1 to 39 of the row that can move SPREAD either way alone."""
    found = []
    for j in range(1, 40):
        own = entries[j][1]
        ok = True
        for delta in (-SPREAD, SPREAD, -255 - SPREAD, 255 + SPREAD):
            entries[j][1] = own + delta
            ok = ok and sound_row(entries)
        entries[j][1] = own
        if ok:
            found.append(j)
    return found


def variant(text):
    """Another sound table, one weight changed by one: a model no build ships."""
    lines, rows = _rows(text)
    for _, entries in rows[1:]:
        roomy = _roomy(entries)
        if roomy:
            entries[roomy[0]][1] += 1
            return _text(lines, rows)
    raise ValueError("no weight to change")


def _solve(rows, r, a, b, d, c, target):
    """Weights of entries a, b, d, c of row r that give target, or None."""
    entries = rows[r][1]
    flat = [byte for _, e in rows for byte in _bytes(e)]
    start = 3 * (42 * r)

    def at(j):
        return start + 3 * j

    before_a = _forward(BASIS, flat[: at(a)])
    # Back from the target to the state after c's low byte, for each high byte.
    after_c = _backward(target, flat[at(c) + 3 :])
    own_high = entries[c][1] >> 8
    highs = [h for h in (own_high - 1, own_high, own_high + 1) if 0 <= h < 256]
    # The state after c's symbol must be wanted[high] ^ low, low < 256.
    wanted = {}
    for high in highs:
        after_low = ((after_c * INVERSE) & MASK) ^ high
        wanted[((after_low * INVERSE) & MASK) >> 8] = (high, (after_low * INVERSE) & MASK)
    grid = np.arange(-SPREAD, SPREAD + 1, dtype=np.int64)

    def run(states, data):
        for byte in data:
            states = ((states ^ np.uint64(byte)) * np.uint64(PRIME)) & np.uint64(MASK)
        return states

    wb = (grid + entries[b][1]).astype(np.uint64)
    wd = (grid + entries[d][1]).astype(np.uint64)
    for delta_a in range(-SPREAD, SPREAD + 1):
        wa = entries[a][1] + delta_a
        state = _forward(before_a, [ord(entries[a][0]), wa & 0xFF, wa >> 8])
        state = _forward(state, flat[at(a) + 3 : at(b)])
        states = run(np.full(wb.shape, state, dtype=np.uint64), [ord(entries[b][0])])
        states = ((states ^ (wb & np.uint64(0xFF))) * np.uint64(PRIME)) & np.uint64(MASK)
        states = ((states ^ (wb >> np.uint64(8))) * np.uint64(PRIME)) & np.uint64(MASK)
        states = run(states, flat[at(b) + 3 : at(d)])
        # Every b with every d: an outer grid.
        states = np.repeat(states, wd.size)
        wdd = np.tile(wd, wb.size)
        states = run(states, [ord(entries[d][0])])
        states = ((states ^ (wdd & np.uint64(0xFF))) * np.uint64(PRIME)) & np.uint64(MASK)
        states = ((states ^ (wdd >> np.uint64(8))) * np.uint64(PRIME)) & np.uint64(MASK)
        states = run(states, flat[at(d) + 3 : at(c)] + [ord(entries[c][0])])
        hits = np.nonzero(np.isin(states >> np.uint64(8), list(wanted)))[0]
        for hit in hits:
            high, needed = wanted[int(states[hit]) >> 8]
            low = int(states[hit]) ^ needed
            tried = [row[:] for row in entries]
            tried[a][1] = wa
            tried[b][1] = int(wb[hit // wd.size])
            tried[d][1] = int(wdd[hit])
            tried[c][1] = (high << 8) | low
            if sound_row(tried):
                return tried
    return None


def forge(text):
    """A model text of another sound table with the fingerprint of the given one."""
    lines, rows = _rows(text)
    target = fingerprint(text)
    for r in range(41, 0, -1):
        roomy = _roomy(rows[r][1])
        if len(roomy) < 4:
            continue
        a, b, d, c = roomy[:4]
        solved = _solve(rows, r, a, b, d, c, target)
        if solved is not None:
            rows[r][1] = solved
            twin = _text(lines, rows)
            assert fingerprint(twin) == target and twin != text
            return twin
    raise ValueError("no twin found")
