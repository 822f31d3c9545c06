"""The README's Python session runs as shown."""

import doctest
import os
import re

from conftest import REPO


def test_the_readme_session(tmp_path, monkeypatch):
    sessions = re.findall(r"^```pycon\n(.*?)^```$", (REPO / "README.md").read_text(),
                          flags=re.MULTILINE | re.DOTALL)
    assert sessions, "README.md shows no Python session"
    # In a folder of its own, where the session's relative paths lead to the
    # repository's models and what it saves is left behind.
    (tmp_path / "models").symlink_to(REPO / "models")
    monkeypatch.chdir(tmp_path)
    parser = doctest.DocTestParser()
    runner = doctest.DocTestRunner(optionflags=doctest.ELLIPSIS)
    for number, session in enumerate(sessions):
        runner.run(parser.get_doctest(session, {}, f"README session {number + 1}", "README.md", 0))
    assert runner.failures == 0, "README session output differs: see above"
    assert os.path.exists("italian.model")
