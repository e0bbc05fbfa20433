// What the page holds: the note record, its boxes with their working
// fields, and the copy of the note handed to the save queue.
import type { Box } from "./box";
import { boxesJson, contentFrom, emptyBox } from "./stored";
import type { Rect } from "./placement";

import type { Sticky } from "../src/wire";

export type { Sticky, StickyTheme } from "../src/wire";

export interface Sent {
  title: string;
  description: string;
  stateId: string | null;
  priority: string;
}

// A box on screen. `key` stays with the box for its life, so timers and
// answers find the box they belong to whatever moves around it.
export interface PageBox extends Box {
  key: number;
  sent: Sent | null;
  filing: boolean;
  removed: boolean;
}

let nextKey = 1;

export const pageBox = (box: Box): PageBox => ({ ...box, key: nextKey++, sent: null, filing: false, removed: false });
export const newPageBox = (stateId: string | null): PageBox => pageBox(emptyBox(stateId));

// The six fields a window changes, and the note's id: what a save writes.
export interface NoteCopy {
  id: string;
  content: string;
  boxes: string;
  theme: string;
  pinned: boolean;
  geometry: Rect | null;
  dismissed: boolean;
}

export function noteCopy(note: Sticky, boxes: readonly Box[]): NoteCopy {
  return {
    id: note.id,
    content: contentFrom(boxes),
    boxes: boxesJson(boxes),
    theme: note.theme,
    pinned: note.pinned,
    geometry: note.geometry,
    dismissed: note.dismissed,
  };
}

// Empty: nothing filed and nothing written.
export const isEmptyNote = (boxes: readonly Box[]): boolean => boxes.every((box) => !box.issueId && box.text.trim() === "");
