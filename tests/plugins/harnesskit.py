"""What the tb_pluginhost_harness scripts share: the echo plugin installed in the
data root, its log and command FIFO, and the harness started with its JSON
output lines queued as they come."""
import json
import os
import queue
import shutil
import subprocess
import threading

DATA_ROOT = os.path.join(os.environ["XDG_DATA_HOME"], "VelMora", "TessaBoard")
PLUGINS = os.path.join(DATA_ROOT, "plugins")


def start(harness, **env):
    """Installs the echo plugin and starts the harness; the process, its queue
    of output lines, the plugin's log and its command FIFO."""
    tmp = os.environ["TB_TEST_TMP"]
    fixture = os.path.join(os.environ["TB_TEST_FIXTURES"], "plugins", "com.test.echo.sdPlugin")
    os.makedirs(PLUGINS, exist_ok=True)
    shutil.copytree(fixture, os.path.join(PLUGINS, "com.test.echo.sdPlugin"))
    echo_log = os.path.join(tmp, "echo.log")
    echo_cmd = os.path.join(tmp, "echo.cmd")
    os.mkfifo(echo_cmd)
    env = dict(os.environ, TB_ECHO_LOG=echo_log, TB_ECHO_CMD=echo_cmd, TB_PLUGIN_SERVER_PORT="0", **env)
    host = subprocess.Popen([harness], stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env, text=True)
    lines = queue.Queue()
    threading.Thread(target=lambda: [lines.put(json.loads(l)) for l in host.stdout], daemon=True).start()
    return host, lines, echo_log, echo_cmd


def command(host, text):
    host.stdin.write(text + "\n")
    host.stdin.flush()
