"""The Python sessions of the manual (docs/python.md) run as shown."""

import doctest
import os
import re

from conftest import REPO


def test_the_manual_session(tmp_path, monkeypatch):
    sessions = re.findall(r"^```pycon\n(.*?)^```$", (REPO / "docs" / "python.md").read_text(),
                          flags=re.MULTILINE | re.DOTALL)
    assert sessions, "docs/python.md shows no Python session"
    # In a folder of its own, where the session's relative paths lead to the
    # repository's models and what it saves is left behind.
    (tmp_path / "models").symlink_to(REPO / "models")
    monkeypatch.chdir(tmp_path)
    parser = doctest.DocTestParser()
    runner = doctest.DocTestRunner(optionflags=doctest.ELLIPSIS)
    for number, session in enumerate(sessions):
        name = f"docs/python.md session {number + 1}"
        runner.run(parser.get_doctest(session, {}, name, "docs/python.md", 0))
    assert runner.failures == 0, "docs/python.md session output differs: see above"
    assert os.path.exists("italian.model")
