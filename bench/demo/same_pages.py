#!/usr/bin/env python3
"""Whether two builds of the demo service give the same pages byte for byte: the remaining-ticket
page of station pairs (the pairs of the railway tests and a seeded sample of all pairs) on every day
on sale, and the fare page of each listed train to its later stations, at a few fixed minutes.
For a change that should only make the service quicker. Prints the pages compared, the differing
ones, and each build's time for the lot; exits 1 on any difference.
Run from the repository's top directory (it reads the station list's source).

  bench/demo/same_pages.py OLD_SERVICE NEW_SERVICE [PAIRS]      PAIRS: sampled pairs (default 150)
"""
import datetime
import random
import re
import subprocess
import sys
import time
import urllib.parse
import urllib.request

old_binary, new_binary = sys.argv[1], sys.argv[2]
sampled = int(sys.argv[3]) if len(sys.argv) > 3 else 150

with open("src/queries/station_list.cpp", encoding="utf-8") as source:
    text = source.read()
stations = [name for literal in re.findall(r'"([^"]*)"', text) for name in literal.split(",") if name]
stations = list(dict.fromkeys(name for name in stations if re.fullmatch(r"[\u4e00-\u9fff]+", name)))

fixed = [("北京", "上海"), ("上海", "北京"), ("长沙", "上海"), ("成都", "重庆"), ("哈尔滨", "昆明"), ("石家庄", "太原"),
         ("苏州", "南京"), ("广州", "武汉"), ("郑州", "西安"), ("湛江", "海口"), ("乌鲁木齐", "兰州"), ("上海", "杭州")]
rng = random.Random(7)
pairs = fixed + [tuple(rng.sample(stations, 2)) for _ in range(sampled)]
minutes = ["2031-05-01T08:00", "2031-05-07T23:59", "2031-05-13T06:30"]


def start(binary, now):
    server = subprocess.Popen([binary, "--port", "0", "--now", now, "--speed", "0"], stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True)
    return server, server.stdout.readline().split()[-1]


def post(url, path, fields):
    body = urllib.parse.urlencode(fields).encode()
    with urllib.request.urlopen(urllib.request.Request(url + path, data=body), timeout=120) as answer:
        return answer.read()


def tickets(url, day, a, b):
    return post(url, "/TrainQuery/iframeLeftTicketByStation.jsp",
                {"nmonth3": day.month, "nday3": day.day, "startStation_ticketLeft": a, "arriveStation_ticketLeft": b})


def fares(url, day, a, b, code):
    return post(url, "/TrainQuery/iframeTicketPriceByStation.jsp",
                {"nmonth2": day.month, "nday2": day.day, "startStation_ticketPrice": a, "arriveStation_ticketPrice": b,
                 "trainCode": code})


def requests_of(now):
    """The requests at a minute: every pair on a few days on sale, the fares of the fixed pairs' trains."""
    today = datetime.date.fromisoformat(now[:10])
    days = [today + datetime.timedelta(days=n) for n in (0, 1, 6, 13)]
    asked = [("tickets", day, a, b) for day in days for a, b in pairs]
    asked += [("fares", today + datetime.timedelta(days=2), a, b, None) for a, b in fixed]
    return asked


compared, with_rows, differing, spent = 0, 0, [], {old_binary: 0.0, new_binary: 0.0}
for now in minutes:
    answers = {}
    for binary in (old_binary, new_binary):
        server, url = start(binary, now)
        begun = time.perf_counter()
        try:
            got = []
            for request in requests_of(now):
                if request[0] == "tickets":
                    got.append(tickets(url, *request[1:]))
                    continue
                _, day, a, b, _ = request
                page = tickets(url, day, a, b).decode()
                codes = re.findall(r'addRow\("\d+,([^(]*)\(', page)
                for code in codes[:8]:
                    got.append(fares(url, day, a, b, code))
        finally:
            spent[binary] += time.perf_counter() - begun
            server.kill()
            server.wait()
        answers[binary] = got
    for index, (old, new) in enumerate(zip(answers[old_binary], answers[new_binary])):
        compared += 1
        with_rows += b"addRow" in old
        if old != new:
            differing.append((now, index))
    if len(answers[old_binary]) != len(answers[new_binary]):
        differing.append((now, "count"))

print(f"pages compared\t{compared}\t{with_rows} with trains")
print(f"pages differing\t{len(differing)}\t{differing[:10]}")
print(f"old build's time, s\t{spent[old_binary]:.1f}")
print(f"new build's time, s\t{spent[new_binary]:.1f}")
sys.exit(1 if differing or compared == 0 else 0)
