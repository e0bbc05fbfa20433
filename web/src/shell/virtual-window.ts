// A window without a screen, for the loopback test host: it keeps a frame
// and a monitor, and tests script it through window.__WENLO_VIRTUAL_WINDOW__
// (move, resize, focus, ask to close, change the monitor).
import type { CloseRequest, Monitor, Point, ShellWindow, Size } from "./bridge-core";

type Listener<T> = (value: T) => void;

export interface VirtualWindowControl {
  frame(): Point & Size;
  setMonitor(monitor: Monitor | null): void;
  setFrame(frame: Partial<Point & Size>): void;
  focus(focused: boolean): void;
  // True when the page prevented the close.
  requestClose(): boolean;
  // Drags started by the page so far.
  drags(): number;
}

export function virtualWindow(label: string): { window: ShellWindow; control: VirtualWindowControl } {
  let position: Point = { x: 100, y: 100 };
  let size: Size = { width: 420, height: 420 };
  let monitor: Monitor | null = { position: { x: 0, y: 0 }, size: { width: 1920, height: 1080 }, scaleFactor: 1 };
  let drags = 0;
  const moved = new Set<Listener<Point>>();
  const resized = new Set<Listener<Size>>();
  const focus = new Set<Listener<boolean>>();
  const close = new Set<Listener<CloseRequest>>();
  const on =
    <T>(set: Set<Listener<T>>) =>
    (handler: Listener<T>) => {
      set.add(handler);
      return () => void set.delete(handler);
    };
  const tell = <T>(set: Set<Listener<T>>, value: T) => {
    for (const handler of [...set]) handler(value);
  };
  const move = (to: Point) => {
    position = { x: Math.trunc(to.x), y: Math.trunc(to.y) };
    tell(moved, { ...position });
  };
  const resize = (to: Size) => {
    size = { width: Math.max(0, Math.trunc(to.width)), height: Math.max(0, Math.trunc(to.height)) };
    tell(resized, { ...size });
  };
  const window: ShellWindow = {
    label,
    outerPosition: async () => ({ ...position }),
    outerSize: async () => ({ ...size }),
    currentMonitor: async () => (monitor ? structuredClone(monitor) : null),
    setPosition: async (to) => move(to),
    setSize: async (to) => resize(to),
    startDragging: async () => void drags++,
    onMoved: on(moved),
    onResized: on(resized),
    onFocusChanged: on(focus),
    onCloseRequested: on(close),
  };
  const control: VirtualWindowControl = {
    frame: () => ({ ...position, ...size }),
    setMonitor: (next) => void (monitor = next),
    setFrame: (frame) => {
      if (frame.x !== undefined || frame.y !== undefined) move({ x: frame.x ?? position.x, y: frame.y ?? position.y });
      if (frame.width !== undefined || frame.height !== undefined)
        resize({ width: frame.width ?? size.width, height: frame.height ?? size.height });
    },
    focus: (focused) => tell(focus, focused),
    requestClose: () => {
      let prevented = false;
      tell(close, { preventDefault: () => void (prevented = true) });
      return prevented;
    },
    drags: () => drags,
  };
  return { window, control };
}
