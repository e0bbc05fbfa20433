// The stack of open dialogs and panels (question dialogs, the palette, the
// column editor, side panels, sheets). While any is open no shortcut runs,
// and Escape closes only the top one.

interface Layer {
  close(): void;
}

const stack: Layer[] = [];
let escapeWatched = false;

function watchEscape(): void {
  if (escapeWatched || typeof document === "undefined") return;
  escapeWatched = true;
  document.addEventListener(
    "keydown",
    (event) => {
      if (event.key !== "Escape" || event.isComposing || stack.length === 0) return;
      event.preventDefault();
      event.stopImmediatePropagation();
      closeTopLayer();
    },
    true,
  );
}

// Puts a layer on top; the answer takes it off again without closing it
// (call it from the layer's own close, whatever closed it).
export function openLayer(close: () => void): () => void {
  watchEscape();
  const layer: Layer = { close };
  stack.push(layer);
  return () => {
    const at = stack.indexOf(layer);
    if (at >= 0) stack.splice(at, 1);
  };
}

export const layersOpen = (): boolean => stack.length > 0;

export function closeTopLayer(): boolean {
  const top = stack.pop();
  if (!top) return false;
  top.close();
  return true;
}
