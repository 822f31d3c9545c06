"""Generated words and codes, and how each reaches the wordcode binary."""

from hypothesis import strategies as st

# Words the coder sees in every way: letters of both cases, digits, the
# alphabet's punctuation, bytes it reads as spaces, and text beyond ASCII.
# What no line can hold (a NUL, a line end) is left out, since the binary
# reads one word a line.
LINE_TEXT = st.characters(blacklist_characters="\x00\n\r", blacklist_categories=("Cs",))
ALPHABET_TEXT = st.sampled_from("abcdefghijklmnopqrstuvwxyzAEIOUXYZ0123456789 !#$&@.-'_")
words = st.one_of(
    st.text(ALPHABET_TEXT, max_size=24),
    st.text(LINE_TEXT, max_size=12),
)
word_lists = st.lists(words, min_size=1, max_size=60)
codes = st.integers(min_value=0, max_value=2**32 - 1)
code_lists = st.lists(codes, min_size=1, max_size=60)


def as_lines(word_list):
    return [word.encode("utf-8") for word in word_list]


def as_hex_lines(code_list):
    return [f"{code:08X}".encode() for code in code_list]
