#!/usr/bin/env python3
"""A tickets call through the MCP server against the same query through the CLI, in one run.

Starts the demo service and one "morvane-query mcp" server, then times RUNS calls of the tickets
tool (request written to the server's stdin until its reply line is read) and RUNS runs of
"morvane-query tickets --format json" as a process, alternately. Then, RUNS times, eight tickets
calls and a ping written at once: the time until every reply is read against eight calls one
after another, and the time until the ping's reply is read against the same eight calls (what a
ping waited for when calls ran one at a time). Prints lines "figure<TAB>ours<TAB>baseline<TAB>ratio"
with median wall milliseconds.

  bench/cli/mcp_vs_cli.py [BUILD_DIR] [RUNS]      defaults: build/release, 21
"""
import datetime
import json
import os
import statistics
import subprocess
import sys
import time

build = sys.argv[1] if len(sys.argv) > 1 else "build/release"
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 21
query = os.path.join(build, "tools", "morvane-query")
demo_binary = os.path.join(build, "tools", "morvane-demo-service")

demo = subprocess.Popen([demo_binary, "--port", "0"], stdout=subprocess.PIPE, text=True)
url = demo.stdout.readline().split()[-1]
day = (datetime.date.today() + datetime.timedelta(days=1)).isoformat()
server = subprocess.Popen([query, "mcp", "--service", url], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL)


def send(messages):
    server.stdin.write("".join(json.dumps(m, ensure_ascii=False) + "\n" for m in messages).encode())
    server.stdin.flush()


def call(message):
    send([message])
    return json.loads(server.stdout.readline())


call({"jsonrpc": "2.0", "id": 0, "method": "initialize",
      "params": {"protocolVersion": "2025-06-18", "capabilities": {}, "clientInfo": {"name": "bench", "version": "1"}}})
arguments = {"date": day, "from": "北京", "to": "上海"}
tool_ms, cli_ms = [], []
for i in range(runs + 1):
    start = time.perf_counter()
    reply = call({"jsonrpc": "2.0", "id": i + 1, "method": "tools/call",
                  "params": {"name": "tickets", "arguments": arguments}})
    tool = (time.perf_counter() - start) * 1000
    assert not reply["result"]["isError"], reply
    start = time.perf_counter()
    subprocess.run([query, "tickets", "--service", url, "--date", day, "--from", "北京", "--to", "上海",
                    "--format", "json"], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    cli = (time.perf_counter() - start) * 1000
    if i > 0:  # the first pair warms the caches
        tool_ms.append(tool)
        cli_ms.append(cli)

burst = 8
next_id = runs + 10
together_ms, one_by_one_ms, ping_ms = [], [], []
for i in range(runs + 1):
    calls = [{"jsonrpc": "2.0", "id": next_id + k, "method": "tools/call",
              "params": {"name": "tickets", "arguments": arguments}} for k in range(burst)]
    next_id += burst
    start = time.perf_counter()
    send(calls + [{"jsonrpc": "2.0", "id": "ping", "method": "ping"}])
    pending = {c["id"] for c in calls} | {"ping"}
    ping = None
    while pending:
        reply = json.loads(server.stdout.readline())
        pending.discard(reply["id"])
        if reply["id"] == "ping":
            ping = (time.perf_counter() - start) * 1000
        else:
            assert not reply["result"]["isError"], reply
    together = (time.perf_counter() - start) * 1000
    start = time.perf_counter()
    for c in calls:
        c["id"] = next_id
        next_id += 1
        call(c)
    one_by_one = (time.perf_counter() - start) * 1000
    if i > 0:
        together_ms.append(together)
        one_by_one_ms.append(one_by_one)
        ping_ms.append(ping)

server.stdin.close()
server.wait()
demo.terminate()
demo.wait()
ours, baseline = statistics.median(tool_ms), statistics.median(cli_ms)
print(f"mcp tickets tool call, wall ms\t{ours:.3f}\t{baseline:.3f}\t{ours / baseline:.2f}")
ours, baseline = statistics.median(together_ms), statistics.median(one_by_one_ms)
print(f"mcp {burst} tickets calls at once against one by one, wall ms\t{ours:.3f}\t{baseline:.3f}\t{ours / baseline:.2f}")
ours = statistics.median(ping_ms)
print(f"mcp ping behind {burst} tickets calls against the calls' time, wall ms\t{ours:.3f}\t{baseline:.3f}\t{ours / baseline:.3f}")
