"""The cluster files under deploy/: the Kubernetes manifest parses once its parameters are filled
in, is the Indexed Job the README describes, passes the "restricted" Pod Security Standard, and
hands garner-tool a command line that the tool itself reads without complaint; the container
recipe installs the package the build made, and the build context holds nothing else.

Arguments: garner-tool, the deploy folder, the project's version."""

import os
import re
import subprocess
import sys
import tempfile

import yaml

tool, deploy, version = sys.argv[1:4]
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


params = {
    "GARNER_IMAGE": "registry.example/garner:" + version,
    "GARNER_SCHEDULE": "30 2 * * *",
    "GARNER_CATEGORY": "新闻",
    "GARNER_SHARDS": "4",
    "GARNER_PARALLELISM": "2",
    "GARNER_STORAGE_CLASS": "nfs-client",
}
with open(os.path.join(deploy, "kubernetes", "garner-cronjob.yaml"), encoding="utf-8") as f:
    raw = f.read()
check(set(re.findall(r"\$\{(\w+)\}", raw)) == set(params), "parameters: %s" % sorted(set(re.findall(r"\$\{(\w+)\}", raw))))
# As envsubst fills them in; "$(NAME)" is Kubernetes' own expansion, from the container's env.
rendered = re.sub(r"\$\{(\w+)\}", lambda m: params[m.group(1)], raw)
documents = [d for d in yaml.safe_load_all(rendered) if d]
by_kind = {d["kind"]: d for d in documents}
check(set(by_kind) == {"PersistentVolumeClaim", "CronJob"}, "kinds: %s" % sorted(by_kind))

claims_docs = [d for d in documents if d["kind"] == "PersistentVolumeClaim"]
check(all(d["spec"].get("storageClassName") == "nfs-client" for d in claims_docs), "every claim takes the storage class parameter")

cron = by_kind["CronJob"]
check(cron["spec"]["schedule"] == "30 2 * * *", "schedule")
job = cron["spec"]["jobTemplate"]["spec"]
check(job["completionMode"] == "Indexed", "completionMode")
check(job["completions"] == 4 and job["parallelism"] == 2, "completions and parallelism are whole numbers from the parameters")
check(isinstance(job.get("activeDeadlineSeconds"), int) and job["activeDeadlineSeconds"] > 0, "the job has a deadline")
pod = job["template"]["spec"]
(container,) = pod["containers"]
check("command" not in container, "the image's entry point (garner-tool) is the command")
env = {e["name"]: e for e in container["env"]}
check(env["GARNER_SHARDS"]["value"] == str(job["completions"]), "the shard count is the number of completions")

# The "restricted" Pod Security Standard, as the admission controller checks it.
pod_security = pod.get("securityContext", {})
container_security = container.get("securityContext", {})
check(pod_security.get("runAsNonRoot") is True, "runAsNonRoot")
check(pod_security.get("runAsUser", 0) != 0, "a user other than root")
check(pod_security.get("seccompProfile", {}).get("type") == "RuntimeDefault", "the RuntimeDefault seccomp profile")
check(container_security.get("allowPrivilegeEscalation") is False, "allowPrivilegeEscalation: false")
check(container_security.get("capabilities", {}).get("drop") == ["ALL"], "every capability dropped")
check(not container_security.get("privileged") and not pod.get("hostNetwork") and not pod.get("hostPID"), "no privilege")
check(all(set(v) - {"name"} <= {"persistentVolumeClaim", "emptyDir", "configMap", "secret", "projected", "downwardAPI",
                                 "ephemeral", "csi"} for v in pod["volumes"]), "only the volume types the standard allows")

# Volumes: the program folder and the exports on claims of this file, the cache in the pod.
claims = {v["name"]: v.get("persistentVolumeClaim", {}).get("claimName") for v in pod["volumes"]}
mounts = {m["mountPath"]: m["name"] for m in container["volumeMounts"]}
args = container["args"]
home = args[args.index("--home") + 1]
check(claims.get(mounts.get(home)) == "garner-program-folder", "the program folder is the claim's volume")
check(mounts.get(home + "/cache") == "browser-cache" and "emptyDir" in next(v for v in pod["volumes"] if v["name"] == "browser-cache"), "cache")
export_folder = os.path.dirname(args[args.index("--export") + 1])
check(claims.get(mounts.get(export_folder)) == "garner-exports", "the exports go to the exports claim")
check("--log" not in args, "the run log goes to standard error")

# The arguments as Kubernetes expands them for the first pod, given to the tool: it reads every
# option and then finds no such category in an empty program folder (a wrong option would be
# refused before the category is looked for). Nothing is written.
values = {name: e.get("value") for name, e in env.items()}
expanded = [re.sub(r"\$\((\w+)\)", lambda m: values[m.group(1)], a) for a in args]
check("auto/4" in expanded, "each pod takes its shard from the index the job gives it: %s" % expanded)
with tempfile.TemporaryDirectory() as empty:
    expanded[expanded.index("--home") + 1] = os.path.join(empty, "garner")
    expanded[expanded.index("--export") + 1] = os.path.join(empty, "exports", "x.csv")
    result = subprocess.run([tool] + expanded, capture_output=True, text=True, timeout=60,
                            env=dict(os.environ, QT_QPA_PLATFORM="offscreen", JOB_COMPLETION_INDEX="0"))
    check(result.returncode == 2 and "no category is named 新闻" in result.stderr,
          "garner-tool %s: %d %s" % (" ".join(expanded), result.returncode, result.stderr))
    check(os.listdir(empty) == [], "nothing written: %s" % os.listdir(empty))

with open(os.path.join(deploy, "Dockerfile"), encoding="utf-8") as f:
    docker = f.read()
check(re.search(r"^FROM debian:12\b", docker, re.M), "the container is Debian 12")
check("build/release/package/garner_*_amd64.deb" in docker and version not in docker,
      "the container installs the package the build made, whatever its version")
with open(os.path.join(deploy, os.pardir, ".dockerignore"), encoding="utf-8") as f:
    ignored = [line.strip() for line in f if line.strip() and not line.startswith("#")]
check(ignored == ["*", "!build/release/package/garner_*_amd64.deb"], "the build context is the package alone: %s" % ignored)
check(re.search(r'^ENTRYPOINT \["garner-tool"\]', docker, re.M), "garner-tool is the entry point")

for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
