// The stack of open dialogs and panels (question dialogs, the palette, the
// column editor, side panels, sheets). While a modal one is open no shortcut
// runs, and Escape closes only the top one.

interface Layer {
  close(): void;
  // A side panel beside the work (the task panel) takes Escape but leaves
  // the single-key shortcuts running.
  modal: boolean;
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
export function openLayer(close: () => void, { modal = true }: { modal?: boolean } = {}): () => void {
  watchEscape();
  const layer: Layer = { close, modal };
  stack.push(layer);
  return () => {
    const at = stack.indexOf(layer);
    if (at >= 0) stack.splice(at, 1);
  };
}

// Whether a layer that holds the shortcuts back is open.
export const layersOpen = (): boolean => stack.some((layer) => layer.modal);

export function closeTopLayer(): boolean {
  const top = stack.pop();
  if (!top) return false;
  top.close();
  return true;
}
