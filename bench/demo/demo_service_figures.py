#!/usr/bin/env python3
"""The demo service's start-up (launch to its port line), its resident memory once ready and after
the queries, and the command-line client's time for the busiest pair (北京 to 上海, tomorrow)
against it, each beside the same figure of the bench's answer server serving an answer of the
same size: what a bare cpp-httplib server costs. Prints lines "figure<TAB>ours<TAB>baseline<TAB>ratio".

  bench/demo/demo_service_figures.py [BUILD_DIR] [RUNS]      defaults: build/release, 11
MORVANE_DEMO_SERVICE names another service binary to measure (an older build, say).
"""
import datetime
import os
import statistics
import subprocess
import sys
import time

build = sys.argv[1] if len(sys.argv) > 1 else "build/release"
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 11
demo = os.environ.get("MORVANE_DEMO_SERVICE", os.path.join(build, "tools", "morvane-demo-service"))
answer_server = os.path.join(build, "bench", "morvane_answer_server")
query = os.path.join(build, "tools", "morvane-query")
day = (datetime.date.today() + datetime.timedelta(days=1)).isoformat()


def status_kib(pid, key):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return 0


def started(command):
    """The server, its base URL and the milliseconds from launch to its port line."""
    begun = time.perf_counter()
    server = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    line = server.stdout.readline().split()
    ready_ms = (time.perf_counter() - begun) * 1000
    # "listening on http://127.0.0.1:PORT", or the answer server's bare port
    url = line[-1] if line[-1].startswith("http") else "http://127.0.0.1:" + line[-1]
    return server, url, ready_ms


def query_ms(url):
    begun = time.perf_counter()
    run = subprocess.run([query, "tickets", "--service", url, "--date", day, "--from", "北京", "--to", "上海"],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=True)
    return (time.perf_counter() - begun) * 1000, len(run.stdout)


def measure(command):
    ready, rss_ready, rss_after, times, answer = [], [], [], [], 0
    for _ in range(runs):
        server, url, ready_ms = started(command)
        try:
            ready.append(ready_ms)
            rss_ready.append(status_kib(server.pid, "VmRSS"))
            for _ in range(3):
                elapsed, answer = query_ms(url)
                times.append(elapsed)
            rss_after.append(status_kib(server.pid, "VmHWM"))
        finally:
            server.kill()
            server.wait()
    return statistics.median(ready), statistics.median(rss_ready), statistics.median(rss_after), \
        statistics.median(times), answer


demo_figures = measure([demo, "--port", "0"])
# The answer server's answer: the size of the demo's ticket page for the pair, roughly (the
# client's table is about the size of the answer's cells).
base_figures = measure([answer_server, str(max(demo_figures[4], 1024))])
names = ["demo service ready after launch, ms", "demo service resident once ready, KiB",
         "demo service peak resident after the queries, KiB", "tickets 北京 to 上海 against it, wall ms"]
for name, ours, baseline in zip(names, demo_figures, base_figures):
    print(f"{name}\t{ours:.1f}\tanswer server {baseline:.1f}\t{ours / baseline:.2f}")
