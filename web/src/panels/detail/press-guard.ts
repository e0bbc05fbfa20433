// A redraw never happens while a pointer is held: the press would land on a
// replaced element and its click would be lost. A redraw asked for during a
// press runs after the release, once the click has been dispatched.
let pointerHeld = false;
let deferred: (() => void) | null = null;
let watching = false;

function watch(): void {
  if (watching) return;
  watching = true;
  document.addEventListener("pointerdown", () => void (pointerHeld = true), true);
  const release = () => {
    pointerHeld = false;
    setTimeout(() => {
      if (pointerHeld || !deferred) return;
      const run = deferred;
      deferred = null;
      run();
    }, 0);
  };
  document.addEventListener("pointerup", release, true);
  document.addEventListener("pointercancel", release, true);
}

// Runs `redraw` now, or after the press; a later one replaces an earlier one.
export function whenSafe(redraw: () => void): void {
  watch();
  if (!pointerHeld) {
    deferred = null;
    redraw();
  } else {
    deferred = redraw;
  }
}

export function dropDeferred(): void {
  deferred = null;
}
