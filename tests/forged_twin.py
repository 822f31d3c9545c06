"""Forged twins of a model, for the tests that play an attacker: a sound table
that differs from the given one and has the same fingerprint.

The fingerprint is FNV-1a over the table's bytes, 32 bits, and each step of
FNV-1a can be undone. So a forger varies four weights of one row, each over a
few hundred values that keep the row sound, and meets in the middle: the hash
run forward over every choice of the first two, and back from the target over
every choice of the last two, agree for about one choice in 2^32 of the
2^36 there are.

    from forged_twin import forge, variant
    twin = forge(model_text)
    own = variant(model_text)  # another sound table, no twin of this one
"""

import numpy as np

OFFSET_BASIS = 2166136261
PRIME = 16777619
PRIME_INVERSE = pow(PRIME, -1, 1 << 32)
MASK = (1 << 32) - 1
# The loader's bounds of a weight of entries 1 to 39, and its tolerance of order.
LOWEST_WEIGHT, HIGHEST_WEIGHT = 2, 27541
ORDER_TOLERANCE = 0.002
LAST_ROW = 41
SPREAD = 256  # values tried on each side of a weight


def _parse(text):
    """The model's lines, its rows as lists of [symbol byte, weight], and the
    line of each row."""
    lines = text.split("\n")
    rows, places = [], []
    for number, line in enumerate(lines):
        body = line.rstrip("\r")
        if not body or body.startswith("#") or body.startswith("wordcode-model"):
            continue
        row = []
        for field in body.split():
            symbol, weight = field.rsplit(":", 1)
            row.append([ord(" ") if symbol == "_" else ord(symbol), int(weight)])
        rows.append(row)
        places.append(number)
    if len(rows) != 42 or any(len(row) != 42 for row in rows):
        raise ValueError("not a model of 42 rows of 42 entries")
    return lines, rows, places


def _entries_bytes(entries):
    return [b for symbol, weight in entries for b in (symbol, weight & 0xFF, weight >> 8)]


def _forward(state, data):
    for byte in data:
        state = ((state ^ byte) * PRIME) & MASK
    return state


def _backward(state, data):
    for byte in reversed(data):
        state = ((state * PRIME_INVERSE) & MASK) ^ byte
    return state


def fingerprint(text):
    """The fingerprint of a model's text, as the library computes it."""
    _, rows, _ = _parse(text)
    return _forward(OFFSET_BASIS, _entries_bytes(entry for row in rows for entry in row))


def _sound(row):
    """The loader's check of a row's order: no entry's unconditional
    probability above the smallest before it by more than the tolerance."""
    probabilities, left = [], 1.0
    for j, (_, weight) in enumerate(row):
        share = 1.0 if j == 41 else weight / 32768
        probabilities.append(share * left)
        left *= 1 - share
    smallest = probabilities[1]
    for probability in probabilities[2:]:
        if probability > smallest * (1 + ORDER_TOLERANCE):
            return False
        smallest = min(smallest, probability)
    return all(LOWEST_WEIGHT <= weight <= HIGHEST_WEIGHT for _, weight in row[1:40])


def _choices(row, j):
    """The weights of entry j, near its own, that keep the row sound alone."""
    own = row[j][1]
    kept = []
    for weight in range(max(LOWEST_WEIGHT, own - SPREAD), min(HIGHEST_WEIGHT, own + SPREAD) + 1):
        row[j][1] = weight
        if _sound(row):
            kept.append(weight)
    row[j][1] = own
    return np.array(kept, dtype=np.uint64)


def _step_forward(states, data):
    for byte in data:
        states = ((states ^ np.uint64(byte)) * np.uint64(PRIME)) & np.uint64(MASK)
    return states


def _through_weight_forward(states, symbol, weights):
    """Every state after an entry of every weight: len(states) * len(weights)."""
    states = _step_forward(states, [symbol])
    states = np.repeat(states, len(weights))
    tiled = np.tile(weights, len(states) // len(weights))
    for part in (tiled & np.uint64(0xFF), tiled >> np.uint64(8)):
        states = ((states ^ part) * np.uint64(PRIME)) & np.uint64(MASK)
    return states


def _step_backward(states, data):
    for byte in reversed(data):
        states = ((states * np.uint64(PRIME_INVERSE)) & np.uint64(MASK)) ^ np.uint64(byte)
    return states


def _through_weight_backward(states, symbol, weights):
    states = np.repeat(states, len(weights))
    tiled = np.tile(weights, len(states) // len(weights))
    for part in (tiled >> np.uint64(8), tiled & np.uint64(0xFF)):
        states = ((states * np.uint64(PRIME_INVERSE)) & np.uint64(MASK)) ^ part
    return _step_backward(states, [symbol])


def _text(lines, places, r, row):
    fields = [("_" if symbol == ord(" ") else chr(symbol)) + f":{weight}" for symbol, weight in row]
    ending = "\r" if lines[places[r]].endswith("\r") else ""
    lines[places[r]] = " ".join(fields) + ending
    return "\n".join(lines)


def variant(text):
    """Another sound table, one weight of the last row moved by one: a model
    that no build ships, with a fingerprint of its own."""
    lines, rows, places = _parse(text)
    row = rows[LAST_ROW]
    for j in range(1, 40):
        for weight in (row[j][1] + 1, row[j][1] - 1):
            candidate = [list(entry) for entry in row]
            candidate[j][1] = weight
            if _sound(candidate):
                return _text(lines, places, LAST_ROW, candidate)
    raise ValueError("no weight of the last row can move")


def _twin_row(rows, r, target):
    """Row r with four weights changed so that the table hashes to target, or
    None where no choice of them does."""
    row = rows[r]
    # The four entries whose weights have the most room, in the row's order.
    choices = {j: _choices(row, j) for j in range(1, 40)}
    a, b, c, d = sorted(sorted(choices, key=lambda j: -len(choices[j]))[:4])
    before = _forward(OFFSET_BASIS, _entries_bytes(e for earlier in rows[:r] for e in earlier) +
                      _entries_bytes(row[:a]))
    states = np.array([before], dtype=np.uint64)
    states = _through_weight_forward(states, row[a][0], choices[a])
    states = _step_forward(states, _entries_bytes(row[a + 1:b]))
    states = _through_weight_forward(states, row[b][0], choices[b])
    met_forward = _step_forward(states, _entries_bytes(row[b + 1:c]))
    later = _entries_bytes(row[d + 1:]) + _entries_bytes(e for after in rows[r + 1:] for e in after)
    states = np.array([_backward(target, later)], dtype=np.uint64)
    states = _through_weight_backward(states, row[d][0], choices[d])
    states = _step_backward(states, _entries_bytes(row[c + 1:d]))
    met_backward = _through_weight_backward(states, row[c][0], choices[c])
    _, forward_at, backward_at = np.intersect1d(met_forward, met_backward, return_indices=True)
    for i, k in zip(forward_at, backward_at):
        weights = (choices[a][i // len(choices[b])], choices[b][i % len(choices[b])],
                   choices[d][k // len(choices[c])], choices[c][k % len(choices[c])])
        candidate = [list(entry) for entry in row]
        for j, weight in zip((a, b, d, c), weights):
            candidate[j][1] = int(weight)
        if candidate != row and _sound(candidate):
            return candidate
    return None


def forge(text):
    """A model text of another table with the fingerprint of the given one."""
    lines, rows, places = _parse(text)
    target = fingerprint(text)
    # A row holds a twin with a good chance; another row is another chance.
    for r in range(LAST_ROW, 0, -1):
        candidate = _twin_row(rows, r, target)
        if candidate is not None:
            twin = _text(lines, places, r, candidate)
            assert fingerprint(twin) == target and twin != text
            return twin
    raise ValueError("no twin found")
