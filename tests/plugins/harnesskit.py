"""What the tb_pluginhost_harness scripts share: a test plugin (the echo plugin,
or the web-page plugin webecho) installed in the data root, the echo plugin's
log and command FIFO, and the harness started with its JSON output lines
queued as they come."""
import json
import os
import queue
import shutil
import subprocess
import threading
import time

DATA_ROOT = os.path.join(os.environ["XDG_DATA_HOME"], "VelMora", "TessaBoard")
PLUGINS = os.path.join(DATA_ROOT, "plugins")


def install(name, changes=None):
    """Copies the test plugin folder `name` into the data root (in place of an
    earlier copy), with the manifest's keys replaced by `changes`."""
    folder = os.path.join(PLUGINS, name)
    shutil.rmtree(folder, ignore_errors=True)
    shutil.copytree(os.path.join(os.environ["TB_TEST_FIXTURES"], "plugins", name), folder)
    if changes:
        path = os.path.join(folder, "manifest.json")
        with open(path, encoding="utf-8") as f:
            manifest = json.load(f)
        manifest.update(changes)
        with open(path, "w", encoding="utf-8") as f:
            json.dump(manifest, f)
    return folder


def install_forker():
    """The echo plugin behind a shell script that first starts a child of its
    own (`sleep 300`), as com.test.forker.sdPlugin."""
    folder = os.path.join(PLUGINS, "com.test.forker.sdPlugin")
    shutil.rmtree(folder, ignore_errors=True)
    os.rename(install("com.test.echo.sdPlugin", {"CodePath": "run.sh"}), folder)
    with open(os.path.join(folder, "run.sh"), "w") as f:
        f.write('#!/bin/sh\nsleep 300 &\nexec node plugin.js "$@"\n')
    os.chmod(os.path.join(folder, "run.sh"), 0o755)
    return folder


def start(harness, *args, plugin="com.test.echo.sdPlugin", changes=None, **env):
    """Installs the test plugin (the echo plugin unless told otherwise) and
    starts the harness with args; the process, its queue of output lines, the
    echo plugin's log and its command FIFO."""
    tmp = os.environ["TB_TEST_TMP"]
    install(plugin, changes)
    echo_log = os.path.join(tmp, "echo.log")
    echo_cmd = os.path.join(tmp, "echo.cmd")
    if not os.path.exists(echo_cmd):
        os.mkfifo(echo_cmd)
    env = dict(os.environ, TB_ECHO_LOG=echo_log, TB_ECHO_CMD=echo_cmd, TB_PLUGIN_SERVER_PORT="0", **env)
    host = subprocess.Popen([harness, *args], stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env, text=True)
    lines = queue.Queue()
    threading.Thread(target=lambda: [lines.put(json.loads(l)) for l in host.stdout], daemon=True).start()
    return host, lines, echo_log, echo_cmd


def command(host, text):
    host.stdin.write(text + "\n")
    host.stdin.flush()


def wait_for(check, timeout=20):
    """True once check() holds, polled every 50 ms; False after timeout seconds."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if check():
            return True
        time.sleep(0.05)
    return False


def registered(lines):
    """Whether the harness's next line, within 50 ms, is the plugin's registration."""
    try:
        return lines.get(timeout=0.05).get("event") == "sigRegisterPlugin"
    except queue.Empty:
        return False
