// Drives "morvane-query mcp" with the protocol's official TypeScript client against the demo
// service: initialize, list the tools, call each one (the client checks every structured result
// against the tool's output schema), and the errors: an unknown tool, a bad date, a service that
// is down, arguments of the wrong kind. Against a service that holds its answers: a ping while a
// call waits, and a call cancelled through an AbortSignal.
//
//   node mcp_client_test.mjs MORVANE_QUERY MORVANE_DEMO_SERVICE
import { spawn } from "node:child_process";
import { once } from "node:events";
import http from "node:http";
import assert from "node:assert/strict";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import { McpError, ErrorCode } from "@modelcontextprotocol/sdk/types.js";

const [queryBinary, demoBinary] = process.argv.slice(2);

async function startDemoService() {
  const demo = spawn(demoBinary, ["--port", "0"], { stdio: ["ignore", "pipe", "inherit"] });
  let output = "";
  demo.stdout.setEncoding("utf8");
  for await (const chunk of demo.stdout) {
    output += chunk;
    const match = output.match(/listening on (http:\/\/\S+)/);
    if (match) return { demo, url: match[1] };
  }
  throw new Error("the demo service did not start");
}

async function connect(serviceUrl, timeoutSeconds = 20) {
  const client = new Client({ name: "morvane-test", version: "1.0.0" });
  const transport = new StdioClientTransport({
    command: queryBinary,
    args: ["mcp", "--service", serviceUrl, "--timetable-service", serviceUrl, "--timeout", String(timeoutSeconds)],
    stderr: "pipe",
  });
  await client.connect(transport);
  return client;
}

// A service that holds every request until the test answers it.
async function startHeldService() {
  const arrived = [];
  const waiters = [];
  const server = http.createServer((request, response) => {
    const held = { request, response };
    if (waiters.length > 0) waiters.shift()(held);
    else arrived.push(held);
  });
  server.listen(0, "127.0.0.1");
  await once(server, "listening");
  return {
    url: `http://127.0.0.1:${server.address().port}`,
    next: () => (arrived.length > 0 ? Promise.resolve(arrived.shift()) : new Promise((resolve) => waiters.push(resolve))),
    stop: () => {
      server.closeAllConnections();
      server.close();
    },
  };
}

// body, or a failure naming what did not happen within the safety net's time.
function within(promise, what) {
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what} did not happen within 20 s`)), 20000);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

function text(result) {
  return result.content.filter((c) => c.type === "text").map((c) => c.text).join("\n");
}

const checks = [];
async function check(name, body) {
  try {
    await body();
    checks.push(`ok   ${name}`);
  } catch (failure) {
    checks.push(`FAIL ${name}: ${failure.stack ?? failure}`);
  }
}

const { demo, url } = await startDemoService();
const client = await connect(url);
let days = [];
let code = "";

await check("initialize negotiates the protocol and names the server", async () => {
  assert.equal(client.getServerVersion().name, "morvane");
  assert.ok(client.getServerCapabilities().tools);
});

await check("tools/list gives seven tools with input and output schemas and bilingual descriptions", async () => {
  const { tools } = await client.listTools();
  assert.deepEqual(tools.map((t) => t.name).sort(),
                   ["agencies", "current_date", "fares", "stations", "stretches", "tickets", "timetable", "transfers"]);
  for (const tool of tools) {
    assert.equal(tool.inputSchema.type, "object", tool.name);
    assert.equal(tool.outputSchema.type, "object", tool.name);
    assert.match(tool.description, /[a-z]/, tool.name);
    assert.match(tool.description, /[\u4e00-\u9fff]/, tool.name);
  }
});

await check("current_date gives today and the 15 days on sale", async () => {
  const result = await client.callTool({ name: "current_date", arguments: {} });
  assert.equal(result.isError, false);
  days = result.structuredContent.days;
  assert.equal(days.length, 15);
  assert.equal(days[0], result.structuredContent.today);
});

await check("stations finds names", async () => {
  const result = await client.callTool({ name: "stations", arguments: { text: "北" } });
  assert.equal(result.isError, false);
  assert.ok(result.structuredContent.stations.includes("北京"));
});

await check("tickets lists typed trains", async () => {
  const result = await client.callTool({ name: "tickets", arguments: { date: days[1], from: "北京", to: "上海" } });
  assert.equal(result.isError, false, text(result));
  const trains = result.structuredContent.trains;
  assert.ok(trains.length > 0);
  code = trains[0].train_code;
  assert.match(text(result), /北京至上海/);
});

await check("tickets with filters, sorting and a limit", async () => {
  const result = await client.callTool({
    name: "tickets",
    arguments: { date: days[1], from: "北京", to: "上海", types: "GD", depart_after: "06:00", sort: "duration",
                 reverse: true, limit: 2, seat_classes: ["second_class", "first_class"] },
  });
  assert.equal(result.isError, false, text(result));
  const trains = result.structuredContent.trains;
  assert.ok(trains.length <= 2);
  for (const train of trains) assert.match(train.train_type, /^[GD]$/);
  if (trains.length === 2) assert.ok(trains[0].duration_minutes >= trains[1].duration_minutes);
});

await check("fares of a listed train", async () => {
  const result = await client.callTool({ name: "fares", arguments: { date: days[1], from: "北京", to: "上海", train: code } });
  assert.equal(result.isError, false, text(result));
  assert.equal(result.structuredContent.fares[0].train_code, code);
});

await check("agencies by city and by station", async () => {
  const byCity = await client.callTool({ name: "agencies", arguments: { city: "石家庄" } });
  assert.equal(byCity.isError, false, text(byCity));
  assert.ok(byCity.structuredContent.agencies.length > 0);
  const byStation = await client.callTool({ name: "agencies", arguments: { station: "三亚" } });
  assert.equal(byStation.isError, false, text(byStation));
});

await check("timetable of a listed train", async () => {
  const result = await client.callTool({ name: "timetable", arguments: { train: code } });
  assert.equal(result.isError, false, text(result));
  assert.ok(result.structuredContent.stops.length >= 2);
});

await check("stretches around an inner stretch of a listed train, its result as the output schema says", async () => {
  const timetable = await client.callTool({ name: "timetable", arguments: { train: code } });
  const stops = timetable.structuredContent.stops.map((s) => s.station);
  assert.ok(stops.length >= 4, stops.join(" "));
  const result = await client.callTool({
    name: "stretches",
    arguments: { date: days[1], from: stops[1], to: stops[2], train: code, all: true },
  });
  assert.equal(result.isError, false, text(result));
  assert.ok(result.structuredContent.stretches.length > 0);
  assert.ok(result.structuredContent.requests <= 8);
});

await check("an unknown tool is a protocol error", async () => {
  await assert.rejects(client.callTool({ name: "book_ticket", arguments: {} }),
                       (e) => e instanceof McpError && e.code === ErrorCode.InvalidParams);
});

await check("a bad date is a tool error with the client's message", async () => {
  const result = await client.callTool({ name: "tickets", arguments: { date: "2001-01-01", from: "北京", to: "上海" } });
  assert.equal(result.isError, true);
  assert.match(text(result), /is not a day the service sells/);
});

await check("arguments of the wrong kind are tool errors", async () => {
  for (const [args, message] of [
    [{ date: days[1], from: "北京", to: "上海", limit: "two" }, /limit is a whole number/],
    [{ date: days[1], from: "北京", to: "上海", sort: "price" }, /^sort takes depart, arrive or duration/],
    [{ date: days[1], from: "北京", to: "上海", seat_classes: ["business"] }, /^seat_classes takes seat classes/],
    [{ date: days[1], from: "--help", to: "上海" }, /获取数据失败|not in the station list/],
    [{ date: days[1], from: "北京" }, /argument to is required/],
    [{ date: days[1], from: "北京", to: "上海", price: 1 }, /unknown argument "price"/],
  ]) {
    const result = await client.callTool({ name: "tickets", arguments: args });
    assert.equal(result.isError, true, JSON.stringify(args));
    assert.match(text(result), message);
  }
});

await check("transfers gives plans with one change, its progress told, within its budget", async () => {
  const progress = [];
  const result = await client.callTool(
      { name: "transfers", arguments: { date: days[1], from: "北京", to: "上海", seat_classes: ["second_class"], limit: 3 } },
      undefined, { onprogress: (p) => progress.push(p) });
  assert.equal(result.isError, false, text(result));
  const found = result.structuredContent;  // the SDK has checked it against the output schema
  assert.ok(found.plans.length > 0 && found.plans.length <= 3, text(result));
  for (const plan of found.plans) {
    assert.equal(plan.legs[0].train.to_station, plan.change_station);
    assert.equal(plan.legs[1].train.from_station, plan.change_station);
    assert.ok(plan.wait_minutes >= 20 && plan.wait_minutes <= 360);
  }
  assert.ok(found.requests <= 13);
  assert.ok(progress.length > 0 && progress.length < found.requests);
  progress.forEach((p, i) => assert.ok(p.progress === i + 1 && p.progress <= p.total, JSON.stringify(p)));
  assert.match(text(result), /1\. change at /);
});

await check("transfers names its own arguments in a bad one's message", async () => {
  const result = await client.callTool({ name: "transfers", arguments: { date: days[1], from: "北京", to: "上海", min_change: 400 } });
  assert.equal(result.isError, true);
  assert.match(text(result), /min_change/);
});

await client.close();

await check("a service that is down is a tool error with the reason", async () => {
  const down = await connect("http://127.0.0.1:1");
  const result = await down.callTool({ name: "tickets", arguments: { date: days[1], from: "北京", to: "上海" } });
  assert.equal(result.isError, true);
  assert.match(text(result), /获取数据失败/);
  await down.close();
});

const heldService = await startHeldService();
// Posts that would outlast the checks' safety net: only the server's own handling can pass them.
const waiting = await connect(heldService.url, 600);
const clientErrors = [];
waiting.onerror = (error) => clientErrors.push(String(error));

await check("a ping is answered while a tool call waits for its service", async () => {
  const call = waiting.callTool({ name: "tickets", arguments: { date: days[1], from: "北京", to: "上海" } });
  call.catch(() => {});  // a failed check leaves it behind; the connection's close rejects it
  const held = await within(heldService.next(), "the tickets post");
  await within(waiting.ping(), "the ping's answer");
  assert.equal(held.response.writableEnded, false);
  held.response.end("not a ticket answer");
  const result = await within(call, "the tickets answer");
  assert.equal(result.isError, true);
  assert.match(text(result), /is not a remaining-ticket answer/);
});

await check("a call cancelled through an AbortSignal ends its post and is not answered", async () => {
  const controller = new AbortController();
  const call = waiting.callTool({ name: "tickets", arguments: { date: days[1], from: "北京", to: "上海" } }, undefined,
                                { signal: controller.signal });
  call.catch(() => {});
  const held = await within(heldService.next(), "the tickets post");
  const postGivenUp = once(held.request.socket, "close");
  controller.abort("the user stopped it");
  await assert.rejects(call);
  await within(postGivenUp, "the end of the cancelled post");
  // Calls after it are answered, and no answer came for an id the client had given up.
  const after = await waiting.callTool({ name: "current_date", arguments: {} });
  assert.equal(after.isError, false);
  await waiting.ping();
  assert.deepEqual(clientErrors, []);
});

// A remaining-ticket page of one train, as the service writes it.
function ticketPage(code) {
  return "<html>" + " ".repeat(700) +
    "<script>\nparent.document.getElementById(\"gridbox_caption\").innerHTML='北京至上海 余票信息';\n" +
    "      parent.mygrid.clearAll();\n" +
    `parent.mygrid.addRow("1,${code}(北京-上海),北京,上海,08:00,12:30,4:30,--,--,--,--,--,--,有,--,--");\n` +
    "</script></html>";
}

await check("tickets over several days tells its progress and gives an object a day", async () => {
  const progress = [];
  const call = waiting.callTool({ name: "tickets", arguments: { date: days[1], from: "北京", to: "上海", days: 3 } },
                                undefined, { onprogress: (p) => progress.push(p) });
  call.catch(() => {});
  const answers = [ticketPage("G1"), "not a ticket answer", ticketPage("D3")];
  for (const answer of answers) {
    const held = await within(heldService.next(), "a day's post");
    held.response.end(answer);
  }
  const result = await within(call, "the days' answer");
  assert.equal(result.isError, false);
  // The last day is told by the result.
  assert.deepEqual(progress.map((p) => [p.progress, p.total]), [[1, 3], [2, 3]]);
  assert.deepEqual(clientErrors, []);
  const answered = result.structuredContent.days;
  assert.deepEqual(answered.map((d) => d.date), [days[1], days[2], days[3]]);
  assert.equal(answered[0].trains[0].train_code, "G1");
  assert.match(answered[1].error, /获取数据失败/);
  assert.equal(answered[2].trains[0].train_code, "D3");
  assert.match(text(result), /1 of 3 days failed/);
});

await waiting.close();
heldService.stop();
demo.kill("SIGTERM");
await once(demo, "exit");
console.log(checks.join("\n"));
process.exit(checks.some((c) => c.startsWith("FAIL")) ? 1 : 0);
