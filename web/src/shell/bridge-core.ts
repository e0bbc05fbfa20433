// The part of the page-side bridge that every host shares: listeners by
// event name, and a buffer for events that arrive before anybody listens (the
// assistants' re-point can land before the page has booted). A buffered event
// is handed to the first listener of its name and then forgotten.

export type Payload = unknown;
export type Handler = (payload: Payload) => void;

// Pages may send only this one event; hosts refuse any other from a page.
export const PAGE_EVENT = "store-changed";

const BUFFER_LIMIT = 64;

export class EventHub {
  private readonly listeners = new Map<string, Set<Handler>>();
  private readonly pending: { event: string; payload: Payload }[] = [];

  deliver(event: string, payload: Payload): void {
    const handlers = this.listeners.get(event);
    if (handlers && handlers.size > 0) {
      for (const handler of [...handlers]) this.safely(handler, payload);
      return;
    }
    if (this.pending.length >= BUFFER_LIMIT) this.pending.shift();
    this.pending.push({ event, payload });
  }

  listen(event: string, handler: Handler): () => void {
    let handlers = this.listeners.get(event);
    if (!handlers) this.listeners.set(event, (handlers = new Set()));
    handlers.add(handler);
    const waiting = this.pending.filter((p) => p.event === event);
    if (waiting.length > 0) {
      this.pending.splice(0, this.pending.length, ...this.pending.filter((p) => p.event !== event));
      for (const p of waiting) this.safely(handler, p.payload);
    }
    return () => void handlers.delete(handler);
  }

  private safely(handler: Handler, payload: Payload): void {
    try {
      handler(payload);
    } catch (error) {
      console.error("[event]", error);
    }
  }
}

// The shape every host's bridge offers the page as window.__WENLO_SHELL__.
export interface ShellBridge {
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: Handler): Promise<() => void>;
  emit(event: string, payload?: Payload): Promise<void>;
  currentWindow(): ShellWindow;
}

export interface Point {
  x: number;
  y: number;
}
export interface Size {
  width: number;
  height: number;
}
export interface Monitor {
  position: Point;
  size: Size;
  scaleFactor: number;
}
export interface CloseRequest {
  preventDefault(): void;
}

// The page's own window. Frames are in physical pixels. Hosts without real
// windows leave the operations out; the main window needs only its label.
export interface ShellWindow {
  label: string;
  outerPosition?(): Promise<Point>;
  outerSize?(): Promise<Size>;
  currentMonitor?(): Promise<Monitor | null>;
  setPosition?(position: Point): Promise<void>;
  setSize?(size: Size): Promise<void>;
  // Moves the window with the pointer from the web view's last button press.
  startDragging?(): Promise<void>;
  onMoved?(handler: (position: Point) => void): () => void;
  onResized?(handler: (size: Size) => void): () => void;
  onFocusChanged?(handler: (focused: boolean) => void): () => void;
  onCloseRequested?(handler: (request: CloseRequest) => void): () => void;
}

// The envelope a host answers a call with: the value, or the command's error
// record, or the shell's own sentence.
export type Envelope = { ok: true; value: unknown } | { ok: false; error: unknown };

export function unwrap(envelope: Envelope): unknown {
  if (envelope && envelope.ok === true) return envelope.value;
  throw envelope && "error" in envelope ? envelope.error : "The shell gave no answer.";
}
