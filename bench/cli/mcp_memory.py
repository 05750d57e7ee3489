#!/usr/bin/env python3
"""Peak resident memory of the MCP server for one tickets call on a 12 MiB answer, every train
asked for (limit above the answer's count), against the answer's own size and against the same
query through the CLI as a process; and of the call alone with its result streamed out as it is
written (morvane_mcp_call), which is what the server needs once it streams its replies. Prints
lines "figure<TAB>ours<TAB>baseline<TAB>ratio".

  bench/cli/mcp_memory.py [BUILD_DIR]      default: build/release
MORVANE_QUERY names another client binary to measure (an older build, say).
"""
import datetime
import json
import os
import subprocess
import sys
import tempfile

build = sys.argv[1] if len(sys.argv) > 1 else "build/release"
query = os.environ.get("MORVANE_QUERY", os.path.join(build, "tools", "morvane-query"))
answer_server = os.path.join(build, "bench", "morvane_answer_server")
answer_bytes = 12 << 20

served = subprocess.Popen([answer_server, str(answer_bytes)], stdout=subprocess.PIPE, text=True)
url = "http://127.0.0.1:" + served.stdout.readline().strip()
day = (datetime.date.today() + datetime.timedelta(days=1)).isoformat()


def peak_kib(command, stdin_text=None):
    """Runs command under /usr/bin/time; its peak resident KiB and its output."""
    with tempfile.NamedTemporaryFile() as figure:
        run = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", figure.name] + command,
                             input=stdin_text, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=True)
        return int(open(figure.name).read().split()[-1]), run.stdout


requests = [
    {"jsonrpc": "2.0", "id": 0, "method": "initialize",
     "params": {"protocolVersion": "2025-06-18", "capabilities": {}, "clientInfo": {"name": "bench", "version": "1"}}},
    {"jsonrpc": "2.0", "id": 1, "method": "tools/call",
     "params": {"name": "tickets", "arguments": {"date": day, "from": "北京", "to": "上海", "limit": 999999999}}},
]
mcp_kib, out = peak_kib([query, "mcp", "--service", url],
                        "".join(json.dumps(r, ensure_ascii=False) + "\n" for r in requests).encode())
reply = json.loads(out.decode().splitlines()[-1])["result"]
structured = reply.get("structuredContent", {})
assert not reply["isError"], reply["content"]
assert len(structured["trains"]) == structured["trains_in_answer"], "not every train came back"
cli_kib, _ = peak_kib([query, "tickets", "--service", url, "--date", day, "--from", "北京", "--to", "上海",
                       "--format", "json"])
call_kib = None
call_binary = os.path.join(build, "bench", "morvane_mcp_call")
if os.path.exists(call_binary) and "MORVANE_QUERY" not in os.environ:
    arguments = json.dumps({"date": day, "from": "北京", "to": "上海", "limit": 999999999}, ensure_ascii=False)
    call_kib, call_out = peak_kib([call_binary, url, "tickets", arguments])
    called = json.loads(call_out.decode())
    assert len(called["structuredContent"]["trains"]) == called["structuredContent"]["trains_in_answer"]
served.terminate()
served.wait()
answer_kib = answer_bytes // 1024
print(f"mcp tickets call, 12 MiB answer, peak KiB\t{mcp_kib}\tanswer {answer_kib}\t{mcp_kib / answer_kib:.2f}")
print(f"mcp tickets call, 12 MiB answer, peak KiB\t{mcp_kib}\tcli process {cli_kib}\t{mcp_kib / cli_kib:.2f}")
print(f"mcp reply line, 12 MiB answer, bytes\t{len(out.splitlines()[-1])}\tanswer {answer_bytes}\t"
      f"{len(out.splitlines()[-1]) / answer_bytes:.2f}")
if call_kib:
    print(f"mcp tickets call streamed, 12 MiB answer, peak KiB\t{call_kib}\tanswer {answer_kib}\t"
          f"{call_kib / answer_kib:.2f}")
