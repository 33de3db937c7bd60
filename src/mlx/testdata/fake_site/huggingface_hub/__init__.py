# A stand-in for huggingface_hub: snapshot_download writes the repository's folder in the hub
# cache with one config.json and prints tqdm-like progress on stderr. FAKE_HUB_WAIT (seconds)
# holds it before the end.
import json, os, sys, time


def _cache():
    if os.environ.get("HF_HUB_CACHE"):
        return os.environ["HF_HUB_CACHE"]
    if os.environ.get("HF_HOME"):
        return os.path.join(os.environ["HF_HOME"], "hub")
    return os.path.join(os.path.expanduser("~"), ".cache", "huggingface", "hub")


def snapshot_download(repo_id):
    folder = os.path.join(_cache(), "models--" + repo_id.replace("/", "--"), "snapshots", "0123abcd")
    os.makedirs(folder, exist_ok=True)
    sys.stderr.write("Fetching 2 files:   0%|          | 0/2 [00:00<?, ?it/s]\r")
    sys.stderr.write("Fetching 2 files:  50%|\u2588\u2588\u2588\u2588\u2588     | 1/2 [00:01<00:01,  1.00it/s]\r")
    sys.stderr.flush()
    with open(os.path.join(folder, "config.json"), "w") as f:
        json.dump({"model_type": "fake"}, f)
    if os.environ.get("FAKE_HUB_WAIT"):
        time.sleep(float(os.environ["FAKE_HUB_WAIT"]))
    sys.stderr.write("Fetching 2 files: 100%|\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588| 2/2 [00:02<00:00,  1.00it/s]\n")
    return folder
