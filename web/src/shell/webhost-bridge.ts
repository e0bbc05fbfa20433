// The page side of the loopback test host's bridge: calls are HTTP posts,
// events travel both ways over one WebSocket. Loaded before any page script.
import { EventHub, PAGE_EVENT, unwrap, type Envelope, type ShellBridge } from "./bridge-core";
import { virtualWindow } from "./virtual-window";

const hub = new EventHub();
const outbox: string[] = [];
let socket: WebSocket | null = null;
let retryMs = 100;

function connect(): void {
  const ws = new WebSocket(`ws://${location.host}/__shell/events`);
  ws.onopen = () => {
    retryMs = 100;
    socket = ws;
    for (const message of outbox.splice(0)) ws.send(message);
  };
  ws.onmessage = (message) => {
    try {
      const { event, payload } = JSON.parse(String(message.data)) as { event: string; payload: unknown };
      hub.deliver(event, payload ?? null);
    } catch (error) {
      console.error("[bridge] unreadable event", error);
    }
  };
  ws.onclose = () => {
    socket = null;
    setTimeout(connect, retryMs);
    retryMs = Math.min(retryMs * 2, 2000);
  };
}

async function invoke(command: string, args: Record<string, unknown>): Promise<unknown> {
  let response: Response;
  try {
    response = await fetch(`/__shell/invoke/${encodeURIComponent(command)}`, {
      method: "POST",
      headers: { "content-type": "application/json" },
      body: JSON.stringify(args ?? {}),
      credentials: "same-origin",
    });
  } catch (error) {
    throw `The shell could not be reached: ${String(error)}`;
  }
  if (!response.ok) throw `The shell refused the call (${response.status}).`;
  return unwrap((await response.json()) as Envelope);
}

// The desktop window refuses new windows and hands a link's address to the
// desktop's handler; in the browser the host's opener stands in for it, and
// the page's own tab never leaves.
function openOutside(event: MouseEvent): void {
  if (event.defaultPrevented || event.button > 1) return;
  const link = (event.target as Element | null)?.closest?.("a[href]");
  if (!(link instanceof HTMLAnchorElement) || link.target !== "_blank") return;
  event.preventDefault();
  void fetch("/__shell/open", {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify({ url: link.href }),
    credentials: "same-origin",
  }).catch((error) => console.error("[bridge] the link could not be handed over", error));
}
window.addEventListener("click", openOutside);
window.addEventListener("auxclick", openOutside);

const label = new URLSearchParams(location.search).get("window") ?? (location.pathname.endsWith("sticky.html") ? "sticky" : "main");
const virtual = virtualWindow(label);

const bridge: ShellBridge = {
  invoke,
  listen: async (event, handler) => hub.listen(event, handler),
  emit: async (event, payload = null) => {
    if (event !== PAGE_EVENT) throw `A page may not send "${event}".`;
    const message = JSON.stringify({ event, payload });
    if (socket && socket.readyState === WebSocket.OPEN) socket.send(message);
    else outbox.push(message);
  },
  currentWindow: () => virtual.window,
};

Object.defineProperty(window, "__WENLO_SHELL__", { value: Object.freeze(bridge), writable: false, configurable: false });
Object.defineProperty(window, "__WENLO_VIRTUAL_WINDOW__", { value: Object.freeze(virtual.control), writable: false, configurable: false });
connect();
