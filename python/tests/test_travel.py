"""Models travel: through pickle, to spawned processes and to Dask workers."""

import faulthandler
import functools
import itertools
import multiprocessing
import os
import pickle
import re
import signal
import subprocess
import sys
from pathlib import Path

import dask.dataframe
import distributed
import numpy as np
import pandas as pd
import pytest

import wordcode
from conftest import REPO
from listening import assert_cluster_listens_on_loopback_only

# The longest a cluster may take to start, code and stop before the run is
# ended with every thread's stack shown: a cluster that hangs never ends by itself.
HARD_CAP_SECONDS = 300
# The longest each step may take (starting, a partition, stopping) on a busy machine.
STEP_SECONDS = 120


@pytest.fixture
def hard_cap():
    faulthandler.dump_traceback_later(HARD_CAP_SECONDS, exit=True)
    yield
    faulthandler.cancel_dump_traceback_later()


@pytest.mark.parametrize("protocol", range(pickle.HIGHEST_PROTOCOL + 1))
def test_a_model_pickles_to_the_same_model(trained_model, protocol):
    builtin = wordcode.Model.builtin()
    assert pickle.loads(pickle.dumps(builtin, protocol)) is builtin
    for model in (wordcode.Model.shipped("american-english-0.1"), trained_model):
        again = pickle.loads(pickle.dumps(model, protocol))
        assert again is not model and again == model
        assert again.fingerprint == model.fingerprint and again.trained_on == model.trained_on
        assert again != builtin


def test_a_damaged_pickle_is_refused_as_a_damaged_file_is():
    data = pickle.dumps(wordcode.Model.shipped("american-english-0.1"))
    assert data.count(b"wordcode-model 1\n") == 1
    with pytest.raises(ValueError, match=r"^<pickle>:\d+: "):
        pickle.loads(data.replace(b"wordcode-model 1\n", b"wordcode-model 9\n"))


def test_a_trained_model_codes_in_spawned_processes(trained_model):
    words = [f"parola{number}" for number in range(20_000)]
    chunks = [words[start::4] for start in range(4)]
    coding = functools.partial(wordcode.encode_many, model=trained_model)
    with multiprocessing.get_context("spawn").Pool(2) as pool:
        results = pool.map_async(coding, chunks).get(timeout=STEP_SECONDS)
    for chunk, codes in zip(chunks, results):
        assert codes.tolist() == wordcode.encode_many(chunk, model=trained_model).tolist()
    # The trained table coded them, not the built-in one.
    assert results[0].tolist() != wordcode.encode_many(chunks[0]).tolist()


def generated_words(count):
    """count distinct words, made cheaply from a list's words and numbers."""
    with open("/usr/share/dict/american-english", encoding="utf-8") as file:
        source = file.read().splitlines()
    return [f"{word}{number}" for number, word in zip(range(count), itertools.cycle(source))]


def test_a_dask_cluster_codes_as_one_process_does(trained_model, hard_cap):
    words = generated_words(1_000_000)
    expected = wordcode.encode_many(words, model=trained_model)
    # A frame's partitions are pandas Series, which encode_many codes as such.
    # (A bag of a million words would take most of a minute to send.)
    frame = dask.dataframe.from_pandas(pd.DataFrame({"name": words}), npartitions=8)
    codes = frame["name"].map_partitions(wordcode.encode_many, model=trained_model,
                                         meta=("name", "uint32"))
    assert codes.npartitions == 8
    with distributed.LocalCluster(n_workers=2, processes=True, threads_per_worker=1,
                                  host="127.0.0.1", dashboard_address="127.0.0.1:0",
                                  worker_dashboard_address="127.0.0.1:0",
                                  timeout=STEP_SECONDS) as cluster, \
            distributed.Client(cluster, timeout=STEP_SECONDS) as client:
        assert len(client.scheduler_info()["workers"]) == 2
        assert_cluster_listens_on_loopback_only(client)
        coded = client.compute(codes).result(timeout=STEP_SECONDS)
    assert coded.dtype == np.uint32 and coded.index.equals(pd.RangeIndex(len(words)))
    assert np.array_equal(coded.to_numpy(), expected)
    assert not np.array_equal(expected, wordcode.encode_many(words))


# Runs a script (argv[2]) as its own main module, with its cluster's sockets
# checked (by listening.py in argv[1]) when it first computes: by then the
# cluster and its workers are up.
CHECKED_RUN = """
import runpy, sys
import distributed
sys.path.insert(0, sys.argv[1])
from listening import assert_cluster_listens_on_loopback_only
compute, checks = distributed.Client.compute, []
def checked_compute(client, *arguments, **options):
    assert_cluster_listens_on_loopback_only(client)
    checks.append(client)
    return compute(client, *arguments, **options)
distributed.Client.compute = checked_compute
script = sys.argv[2]
sys.argv = [script]
runpy.run_path(script, run_name="__main__")
assert checks, "the script computed nothing on a cluster: its sockets were never checked"
"""


def test_the_manual_dask_script(tmp_path):
    readme = (REPO / "docs" / "python.md").read_text()
    found = re.findall(r"^```python\n(.*?)^```\n.*?^```text\n(.*?)^```$", readme,
                       flags=re.MULTILINE | re.DOTALL)
    scripts = [(script, shown) for script, shown in found if "LocalCluster" in script]
    assert len(scripts) == 1, "docs/python.md shows no Dask script, or more than one"
    script, shown = scripts[0]
    assert 'if __name__ == "__main__":' in script
    (tmp_path / "codes_on_dask.py").write_text(script)
    # In a session of its own, so that a run that hangs is ended with its workers.
    checked_run = [sys.executable, "-c", CHECKED_RUN, str(Path(__file__).parent),
                   "codes_on_dask.py"]
    with subprocess.Popen(checked_run, cwd=tmp_path,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                          start_new_session=True) as run:
        try:
            output, errors = run.communicate(timeout=HARD_CAP_SECONDS)
        except subprocess.TimeoutExpired:
            os.killpg(run.pid, signal.SIGKILL)
            run.communicate()
            pytest.fail(f"the manual's Dask script took more than {HARD_CAP_SECONDS} s")
    assert run.returncode == 0, errors
    assert output == shown
