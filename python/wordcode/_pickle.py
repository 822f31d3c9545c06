"""How a pickled wordcode.Model comes back, in the process that unpickles it."""

from ._core import Model


def restored_model(text):
    """The model that Model.__reduce__ kept: None for the built-in one, else its file's text."""
    if text is None:
        return Model.builtin()
    return Model.from_text(text, "<pickle>")
