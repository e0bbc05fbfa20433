// The page side of the desktop window's bridge: calls go through the
// window's script-message handler, which answers each with an envelope;
// events arrive as calls of a receiver the native side evaluates in the page.
// Injected at document start, before any page script.
import { EventHub, PAGE_EVENT, unwrap, type Envelope, type ShellBridge } from "./bridge-core";

type MessageHandler = { postMessage(message: string): Promise<unknown> };

const hub = new EventHub();
const channel = (window as unknown as { webkit?: { messageHandlers?: { wenlo?: MessageHandler } } }).webkit
  ?.messageHandlers?.wenlo;

async function send(message: Record<string, unknown>): Promise<unknown> {
  if (!channel) throw "The shell could not be reached.";
  let reply: unknown;
  try {
    reply = await channel.postMessage(JSON.stringify(message));
  } catch (error) {
    throw `The shell could not be reached: ${String(error)}`;
  }
  return unwrap((typeof reply === "string" ? JSON.parse(reply) : reply) as Envelope);
}

const label = new URLSearchParams(location.search).get("window") ?? (location.pathname.endsWith("sticky.html") ? "sticky" : "main");

const bridge: ShellBridge = {
  invoke: (command, args) => send({ command, args: args ?? {} }),
  listen: async (event, handler) => hub.listen(event, handler),
  emit: async (event, payload = null) => {
    if (event !== PAGE_EVENT) throw `A page may not send "${event}".`;
    await send({ emit: event, payload });
  },
  currentWindow: () => ({ label }),
};

Object.defineProperty(window, "__WENLO_SHELL__", { value: Object.freeze(bridge), writable: false, configurable: false });
Object.defineProperty(window, "__WENLO_SHELL_EVENT__", {
  value: (event: string, payload: unknown) => hub.deliver(event, payload ?? null),
  writable: false,
  configurable: false,
});
