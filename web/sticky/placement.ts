// Keeping a note on screen: the same rule the program applies before it
// shows a note's window.

export interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

export const MIN_NOTE_SIZE = 340;

// `minimum` is the note's smallest size in the rectangle's own pixels: 340
// logical pixels are 340 × scale physical ones.
export function clampToArea(rect: Rect, area: Rect, margin = 18, minimum = MIN_NOTE_SIZE): Rect {
  const maxW = Math.max(0, area.width - 2 * margin);
  const maxH = Math.max(0, area.height - 2 * margin);
  const width = Math.min(Math.max(rect.width, minimum), Math.max(maxW, minimum));
  const height = Math.min(Math.max(rect.height, minimum), Math.max(maxH, minimum));
  const minX = area.x + margin;
  const minY = area.y + margin;
  const maxX = Math.max(minX, area.x + area.width - width - margin);
  const maxY = Math.max(minY, area.y + area.height - height - margin);
  return { x: Math.min(Math.max(rect.x, minX), maxX), y: Math.min(Math.max(rect.y, minY), maxY), width, height };
}

export const sameRect = (a: Rect, b: Rect): boolean => a.x === b.x && a.y === b.y && a.width === b.width && a.height === b.height;
