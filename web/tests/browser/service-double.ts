// The online service's test double for the browser suites: `wenlo-dev
// service-double` on 127.0.0.1 over plain http (the program's client allows
// plain http only to this machine), and the requests other people's accounts
// make to it, sent straight from the test.
import { spawn, type ChildProcess } from "node:child_process";
import { createInterface } from "node:readline";
import type { TestHost } from "./support";

const DEV = process.env.WENLO_DEV ?? "";

// Why the suites that need the double cannot run here, or null when they can.
export const doubleMissing = (): string | null => (DEV ? null : "WENLO_DEV names no wenlo-dev (the build sets it)");

export interface Person {
  token: string;
  userId: string;
  email: string;
}

export interface ServiceDouble {
  base: string;
  request<T = unknown>(method: string, path: string, body?: unknown, bearer?: string): Promise<T>;
  // A new account, signed in.
  register(email: string, password?: string): Promise<Person>;
  // Another session of an account.
  login(email: string, password?: string): Promise<Person>;
  // The next request of the path is answered with this status and the {code, message} body.
  fail(path: string, status: number, code: string, message: string): Promise<void>;
  stop(): Promise<void>;
}

export const PASSWORD = "correct horse battery";

export async function startDouble(): Promise<ServiceDouble> {
  const child: ChildProcess = spawn(DEV, ["service-double", "--port", "0"], { stdio: ["ignore", "pipe", "inherit"] });
  const base = await new Promise<string>((resolve, reject) => {
    createInterface({ input: child.stdout! }).once("line", (line) => resolve(line.trim()));
    child.once("exit", (code) => reject(new Error(`the service double ended early (${code})`)));
  });
  const request = async <T>(method: string, path: string, body?: unknown, bearer?: string): Promise<T> => {
    const headers: Record<string, string> = { "content-type": "application/json" };
    if (bearer) headers.authorization = `Bearer ${bearer}`;
    const response = await fetch(base + path, { method, headers, body: body === undefined ? undefined : JSON.stringify(body) });
    const text = await response.text();
    if (!response.ok) throw new Error(`${method} ${path}: ${response.status} ${text}`);
    return (text ? JSON.parse(text) : null) as T;
  };
  const session = async (path: string, email: string, password: string): Promise<Person> => {
    const answer = await request<{ accessToken: string; user: { id: string } }>("POST", path, { email, password });
    return { token: answer.accessToken, userId: answer.user.id, email };
  };
  return {
    base,
    request,
    register: (email, password = PASSWORD) => session("/api/auth/register", email, password),
    login: (email, password = PASSWORD) => session("/api/auth/login", email, password),
    fail: async (path, status, code, message) => void (await request("POST", "/_double/fail", { path, status, body: JSON.stringify({ code, message }) })),
    stop: async () => {
      if (child.exitCode !== null) return;
      const ended = new Promise((resolve) => child.once("exit", resolve));
      child.kill("SIGTERM");
      await ended;
    },
  };
}

// The host signs in to the double (a new account) and, given a name, shares
// its workspace under it; answers the account and the linked workspace's id.
export async function signInHost(host: TestHost, service: ServiceDouble, email: string, share?: string): Promise<{ me: Person; workspaceId: string }> {
  const signIn = await host.invoke("sign_in", { args: { server: service.base, email, password: PASSWORD, register: true } });
  if (!signIn.ok) throw new Error(`sign_in: ${JSON.stringify(signIn.error)}`);
  let workspaceId = "";
  if (share) {
    const linked = await host.invoke("link_workspace", { name: share, slug: share.toLowerCase().replace(/[^a-z0-9]+/g, "-") });
    if (!linked.ok) throw new Error(`link_workspace: ${JSON.stringify(linked.error)}`);
    workspaceId = linked.value as string;
  }
  return { me: await service.login(email), workspaceId };
}

// Somebody else's workspace on the service, with `members` invited into it and joined.
export async function othersWorkspace(service: ServiceDouble, owner: Person, id: string, name: string, members: [Person, string][] = []): Promise<void> {
  await service.request("POST", "/api/workspaces", { id, name, slug: id }, owner.token);
  for (const [person, role] of members) {
    const invite = await service.request<{ token: string }>("POST", `/api/workspaces/${id}/invites`, { email: person.email, role }, owner.token);
    await service.request("POST", "/api/invites/accept", { token: invite.token }, person.token);
  }
}
