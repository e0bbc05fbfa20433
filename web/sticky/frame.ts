// The page's own window, in the physical pixels the window reports; every
// operation is skipped where the host has no real window.
import { isDesktop } from "../src/ipc";
import type { ShellWindow } from "../src/shell/bridge-core";
import { clampToArea, MIN_NOTE_SIZE, sameRect, type Rect } from "./placement";

export function ownWindow(): ShellWindow | null {
  if (!isDesktop()) return null;
  try {
    return window.__WENLO_SHELL__!.currentWindow();
  } catch {
    return null;
  }
}

export async function readFrame(win: ShellWindow): Promise<Rect | null> {
  if (!win.outerPosition || !win.outerSize) return null;
  const [position, size] = await Promise.all([win.outerPosition(), win.outerSize()]);
  return { x: Math.round(position.x), y: Math.round(position.y), width: Math.round(size.width), height: Math.round(size.height) };
}

export async function setFrame(win: ShellWindow, rect: Rect): Promise<void> {
  await win.setSize?.({ width: rect.width, height: rect.height });
  await win.setPosition?.({ x: rect.x, y: rect.y });
}

// The saved frame kept inside the monitor the window is on now; null when it
// already is (or there is no monitor). The smallest note is 340 logical
// pixels, so 340 × scale of the physical ones measured here.
export async function reclampedFrame(win: ShellWindow, saved: Rect): Promise<Rect | null> {
  const monitor = await win.currentMonitor?.();
  if (!monitor) return null;
  const area = { x: monitor.position.x, y: monitor.position.y, width: monitor.size.width, height: monitor.size.height };
  const minimum = Math.round(MIN_NOTE_SIZE * (monitor.scaleFactor > 0 ? monitor.scaleFactor : 1));
  const safe = clampToArea(saved, area, 18, minimum);
  return sameRect(safe, saved) ? null : safe;
}
