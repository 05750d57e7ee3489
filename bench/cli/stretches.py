#!/usr/bin/env python3
""""morvane-query stretches --all" against the demo service: G7's 滁州 to 南京 tomorrow, whose six
stops give eight longer stretches, so that every run asks the timetable once and the ticket service
eight times (on loopback without pauses). The median wall time, the requests a run (the timetable and
the ticket queries, as the client's JSON counts them), and the client's CPU time beside the demo
service's own for the same runs. Prints lines "figure<TAB>ours<TAB>baseline<TAB>ratio".

  bench/cli/stretches.py [BUILD_DIR] [RUNS]      defaults: build/release, 9
"""
import datetime
import json
import os
import resource
import statistics
import subprocess
import sys
import time
import zoneinfo

build = sys.argv[1] if len(sys.argv) > 1 else "build/release"
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 9
demo = os.path.join(build, "tools", "morvane-demo-service")
query = os.path.join(build, "tools", "morvane-query")
china = datetime.datetime.now(zoneinfo.ZoneInfo("Asia/Shanghai"))
day = (china.date() + datetime.timedelta(days=1)).isoformat()


def cpu_ms(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) * 1000 / os.sysconf("SC_CLK_TCK")


# The demo's clock stands still at the minute it starts, so that each run gets the same answers.
server = subprocess.Popen([demo, "--port", "0", "--speed", "0", "--now", china.strftime("%H:%M")],
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
try:
    url = server.stdout.readline().split()[-1]
    command = [query, "stretches", "--service", url, "--timetable-service", url, "--date", day, "--from", "滁州",
               "--to", "南京", "--train", "G7", "--all", "--format", "json"]
    walls, requests = [], set()
    service_before = cpu_ms(server.pid)
    client_before = resource.getrusage(resource.RUSAGE_CHILDREN)
    for _ in range(runs):
        begun = time.perf_counter()
        run = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        walls.append((time.perf_counter() - begun) * 1000)
        if run.returncode not in (0, 3):
            sys.exit(f"stretches failed with exit status {run.returncode}")
        requests.add(json.loads(run.stdout)["requests"] + 1)
    client_after = resource.getrusage(resource.RUSAGE_CHILDREN)
    service_ms = (cpu_ms(server.pid) - service_before) / runs
    client_ms = ((client_after.ru_utime + client_after.ru_stime) -
                 (client_before.ru_utime + client_before.ru_stime)) * 1000 / runs
finally:
    server.kill()
    server.wait()

print(f"stretches --all against the demo, wall ms\t{statistics.median(walls):.1f}\t-\t-")
print(f"stretches --all, requests a run\t{'/'.join(map(str, sorted(requests)))}\t-\t-")
ratio = f"{client_ms / service_ms:.2f}" if service_ms > 0 else "-"
print(f"stretches --all, client CPU ms a run\t{client_ms:.1f}\tdemo service {service_ms:.1f}\t{ratio}")
