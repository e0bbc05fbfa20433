// The test host's door: the token, the Host header and a WebSocket's Origin,
// the policy on every page and no CORS headers, checked with raw requests
// and with curl.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { request } from "node:http";
import { after, before, describe, test } from "node:test";
import { startHost, type TestHost } from "./support";

interface Raw {
  status: number;
  headers: Record<string, string | string[] | undefined>;
  body: string;
}

function raw(host: TestHost, path: string, headers: Record<string, string>, method = "GET"): Promise<Raw> {
  return new Promise((resolve, reject) => {
    const req = request({ host: "127.0.0.1", port: host.port, path, method, headers, setHost: false }, (res) => {
      let body = "";
      res.on("data", (chunk) => (body += chunk));
      res.on("end", () => resolve({ status: res.statusCode ?? 0, headers: res.headers, body }));
    });
    req.on("upgrade", (res, socket) => {
      socket.destroy();
      resolve({ status: res.statusCode ?? 0, headers: res.headers, body: "" });
    });
    req.on("error", reject);
    req.end();
  });
}

const CONTENT_SECURITY_POLICY =
  "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; " +
  "font-src 'self' data:; connect-src 'self'; object-src 'none'; base-uri 'self'; form-action 'none'; frame-ancestors 'none'";

let host: TestHost;
before(async () => (host = await startHost()));
after(() => host.stop());

describe("refusals", () => {
  const upgrade = { connection: "Upgrade", upgrade: "websocket", "sec-websocket-version": "13", "sec-websocket-key": "dGhlIHNhbXBsZSBub25jZQ==" };
  const cases: { name: string; path: string; headers: (h: TestHost) => Record<string, string>; status: number; method?: string }[] = [
    { name: "no token", path: "/index.html", headers: (h) => ({ host: `127.0.0.1:${h.port}` }), status: 403 },
    { name: "a wrong token", path: "/index.html", headers: (h) => ({ host: `127.0.0.1:${h.port}`, cookie: `wenlo_token=${"0".repeat(h.token.length)}` }), status: 403 },
    { name: "a wrong launch token", path: "/?token=abc", headers: (h) => ({ host: `127.0.0.1:${h.port}` }), status: 403 },
    { name: "a command without the token", path: "/__shell/invoke/get_setting", method: "POST", headers: (h) => ({ host: `127.0.0.1:${h.port}` }), status: 403 },
    { name: "a test endpoint without the token", path: "/__test/calls", headers: (h) => ({ host: `127.0.0.1:${h.port}` }), status: 403 },
    { name: "another name for the address", path: "/index.html", headers: (h) => ({ host: `localhost:${h.port}`, cookie: `wenlo_token=${h.token}` }), status: 403 },
    { name: "a rebound name", path: "/index.html", headers: (h) => ({ host: `evil.example:${h.port}`, cookie: `wenlo_token=${h.token}` }), status: 403 },
    { name: "another port", path: "/index.html", headers: (h) => ({ host: `127.0.0.1:${h.port + 1}`, cookie: `wenlo_token=${h.token}` }), status: 403 },
    { name: "a post from another origin", path: "/__shell/invoke/get_setting", method: "POST", headers: (h) => ({ host: `127.0.0.1:${h.port}`, cookie: `wenlo_token=${h.token}`, origin: "http://evil.example" }), status: 403 },
    { name: "a WebSocket without an origin", path: "/__shell/events", headers: (h) => ({ ...upgrade, host: `127.0.0.1:${h.port}`, cookie: `wenlo_token=${h.token}` }), status: 403 },
    { name: "a WebSocket from another origin", path: "/__shell/events", headers: (h) => ({ ...upgrade, host: `127.0.0.1:${h.port}`, cookie: `wenlo_token=${h.token}`, origin: `http://localhost:${h.port}` }), status: 403 },
    { name: "a WebSocket without the token", path: "/__shell/events", headers: (h) => ({ ...upgrade, host: `127.0.0.1:${h.port}`, origin: h.origin }), status: 403 },
    { name: "a WebSocket from the page's own origin", path: "/__shell/events", headers: (h) => ({ ...upgrade, host: `127.0.0.1:${h.port}`, cookie: `wenlo_token=${h.token}`, origin: h.origin }), status: 101 },
    { name: "the page with the token", path: "/index.html", headers: (h) => ({ host: `127.0.0.1:${h.port}`, cookie: `other=1; wenlo_token=${h.token}` }), status: 200 },
  ];
  for (const c of cases) {
    test(`${c.name}: ${c.status}`, async () => {
      const answer = await raw(host, c.path, c.headers(host), c.method);
      assert.equal(answer.status, c.status);
      assert.equal(answer.headers["access-control-allow-origin"], undefined);
    });
  }
});

test("the launch URL sets a strict, script-proof cookie and sends the browser to the main page", async () => {
  const answer = await raw(host, `/?token=${host.token}`, { host: `127.0.0.1:${host.port}` });
  assert.equal(answer.status, 303);
  assert.equal(answer.headers.location, "/index.html");
  assert.deepEqual(answer.headers["set-cookie"], [`wenlo_token=${host.token}; Path=/; HttpOnly; SameSite=Strict`]);
});

test("curl: the main page is refused without the cookie and served with the policy with it", () => {
  const curl = (...args: string[]) => execFileSync("curl", ["-s", "-D", "-", "-o", "/dev/null", ...args], { encoding: "utf8" });
  const refused = curl(`${host.origin}/index.html`);
  assert.match(refused, /^HTTP\/1\.1 403/);
  const served = curl("-b", `wenlo_token=${host.token}`, `${host.origin}/index.html`);
  assert.match(served, /^HTTP\/1\.1 200/);
  const policy = served.match(/^content-security-policy: (.*)\r$/im)?.[1];
  assert.equal(policy, CONTENT_SECURITY_POLICY);
  assert.doesNotMatch(served, /access-control-allow-origin/i);
});

test("assets are served with their types and the policy; unknown paths are not found", async () => {
  const cookie = `wenlo_token=${host.token}`;
  const page = await raw(host, "/index.html", { host: `127.0.0.1:${host.port}`, cookie });
  const script = page.body.match(/src="(\/assets\/main-[A-Z0-9]{8}\.js)"/)?.[1];
  assert.ok(script, "the page names its main script");
  // The host's bridge comes before every page script.
  assert.ok(page.body.indexOf('src="/__shell/bridge.js"') < page.body.indexOf(script));
  const js = await raw(host, script, { host: `127.0.0.1:${host.port}`, cookie });
  assert.deepEqual([js.status, js.headers["content-type"], js.headers["content-security-policy"]], [200, "text/javascript; charset=utf-8", CONTENT_SECURITY_POLICY]);
  const map = await raw(host, `${script}.map`, { host: `127.0.0.1:${host.port}`, cookie });
  assert.equal(JSON.parse(map.body).version, 3);
  const missing = await raw(host, "/assets/nothing.js", { host: `127.0.0.1:${host.port}`, cookie });
  assert.equal(missing.status, 404);
});

test("calls answer the shell's envelope, and nothing of them is written to the log", async () => {
  const unknown = await host.invoke("no_such_command", { password: "hunter2" });
  assert.deepEqual(unknown, { ok: false, error: "Command no_such_command not found" });
  await host.failNext("get_setting", { code: "conflict", message: "Not now." });
  assert.deepEqual(await host.invoke("get_setting", { key: "theme" }), { ok: false, error: { code: "conflict", message: "Not now." } });
  await host.failNext("get_setting", "The shell says no.");
  assert.deepEqual(await host.invoke("get_setting", { key: "theme" }), { ok: false, error: "The shell says no." });
  await host.invoke("set_setting", { key: "sync_secret", value: "s3cr3t-value" });
  const calls = await host.calls();
  assert.deepEqual(calls.at(-1), { command: "set_setting", args: { key: "sync_secret", value: "s3cr3t-value" } });
  const log = host.log();
  for (const secret of ["hunter2", "s3cr3t-value"]) assert.ok(!log.includes(secret), `${secret} reached the log`);
});
