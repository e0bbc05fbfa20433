// The page side of the desktop window's bridge: calls go through the
// window's script-message handler, which answers each with an envelope;
// events arrive as calls of a receiver the native side evaluates in the page.
// Injected at document start, before any page script.
import { EventHub, PAGE_EVENT, unwrap, type Envelope, type Monitor, type Point, type ShellBridge, type ShellWindow, type Size } from "./bridge-core";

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

const label =
  (window as unknown as { __WENLO_WINDOW_LABEL__?: string }).__WENLO_WINDOW_LABEL__ ??
  (location.pathname.endsWith("sticky.html") ? "sticky" : "main");

// The page's own window: operations go to the shell as window messages; its
// moves, resizes, focus changes and close requests come back through a
// receiver of their own, for this page alone.
// Nothing is kept for later: a move nobody heard is of no use afterwards.
const windowListeners = new Map<string, Set<(payload: unknown) => void>>();
const listenWindow = (kind: string, handler: (payload: unknown) => void) => {
  let set = windowListeners.get(kind);
  if (!set) windowListeners.set(kind, (set = new Set()));
  set.add(handler);
  return () => void set.delete(handler);
};
const op = <T>(name: string, args: Record<string, unknown> = {}) => send({ window: name, args }) as Promise<T>;
const on =
  <T>(kind: string) =>
  (handler: (value: T) => void) =>
    listenWindow(kind, (payload) => handler(payload as T));
const ownWindow: ShellWindow = {
  label,
  outerPosition: () => op<Point>("outerPosition"),
  outerSize: () => op<Size>("outerSize"),
  currentMonitor: () => op<Monitor | null>("currentMonitor"),
  setPosition: (position) => op<void>("setPosition", { ...position }),
  setSize: (size) => op<void>("setSize", { ...size }),
  startDragging: () => op<void>("startDragging"),
  onMoved: on<Point>("moved"),
  onResized: on<Size>("resized"),
  onFocusChanged: on<boolean>("focus"),
  onCloseRequested: (handler) =>
    listenWindow("close-requested", () => {
      let prevented = false;
      handler({ preventDefault: () => void (prevented = true) });
      // Nobody took the close over: the shell closes the window itself.
      if (!prevented) void op("close").catch(() => undefined);
    }),
};

const bridge: ShellBridge = {
  invoke: (command, args) => send({ command, args: args ?? {} }),
  listen: async (event, handler) => hub.listen(event, handler),
  emit: async (event, payload = null) => {
    if (event !== PAGE_EVENT) throw `A page may not send "${event}".`;
    await send({ emit: event, payload });
  },
  currentWindow: () => ownWindow,
};

Object.defineProperty(window, "__WENLO_SHELL__", { value: Object.freeze(bridge), writable: false, configurable: false });
Object.defineProperty(window, "__WENLO_WINDOW_EVENT__", {
  value: (kind: string, payload: unknown) => {
    for (const handler of [...(windowListeners.get(kind) ?? [])]) {
      try {
        handler(payload ?? null);
      } catch (error) {
        console.error("[window]", error);
      }
    }
  },
  writable: false,
  configurable: false,
});
Object.defineProperty(window, "__WENLO_SHELL_EVENT__", {
  value: (event: string, payload: unknown) => hub.deliver(event, payload ?? null),
  writable: false,
  configurable: false,
});
