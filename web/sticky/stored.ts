// A note's stored forms: its text for search (`content`) and its boxes as a
// JSON array text, and reading them back.
import { isPriorityKey, type Box } from "./box";

export const emptyBox = (stateId: string | null = null): Box => ({ text: "", stateId, priority: "none", issueId: null });

export function contentFrom(boxes: readonly Box[]): string {
  return boxes
    .map((box) => box.text.trimEnd())
    .join("\n")
    .trim();
}

export function boxesJson(boxes: readonly Box[]): string {
  return JSON.stringify(
    boxes.map((box) => ({ text: box.text, issueId: box.issueId ?? null, stateId: box.stateId ?? null, priority: box.priority ?? "none" })),
  );
}

const textOrNull = (value: unknown): string | null => (typeof value === "string" && value !== "" ? value : null);

function boxFromStored(value: unknown): Box {
  const record = value !== null && typeof value === "object" ? (value as Record<string, unknown>) : {};
  return {
    text: typeof record.text === "string" ? record.text : "",
    issueId: textOrNull(record.issueId),
    stateId: textOrNull(record.stateId),
    priority: isPriorityKey(record.priority) ? record.priority : "none",
  };
}

// One unfiled box per line; notes stored before the boxes form open with their words.
export function boxesFrom(content: string): Box[] {
  const lines = content.split("\n").map((line) => line.trimEnd());
  if (lines.length > 0 && lines[lines.length - 1] === "") lines.pop();
  const boxes = lines.map((text) => ({ ...emptyBox(), text }));
  return boxes.length > 0 ? boxes : [emptyBox()];
}

export function boxesFromJson(json: string | null | undefined, content: string): Box[] {
  let parsed: unknown = null;
  try {
    parsed = JSON.parse(json ?? "");
  } catch {
    parsed = null;
  }
  if (Array.isArray(parsed) && parsed.length > 0) return parsed.map(boxFromStored);
  return boxesFrom(content ?? "");
}

// After a save lost to a newer one: the stored boxes stay, in their order,
// and ours that are not among them go after them. A filed box is the same
// box when it names the same task, an unfiled one when it holds the same
// words; where both have it, ours (the one on screen) stands for it.
export function mergeBoxes<T extends Box>(stored: readonly T[], ours: readonly T[]): T[] {
  const same = (a: Box, b: Box) => (a.issueId || b.issueId ? a.issueId === b.issueId : a.text.trim() === b.text.trim());
  const used = new Set<T>();
  const kept = stored.map((box) => {
    const mine = ours.find((o) => !used.has(o) && same(o, box));
    if (!mine) return box;
    used.add(mine);
    return mine;
  });
  const added = ours.filter((box) => !used.has(box) && (box.issueId !== null || box.text.trim() !== ""));
  return [...kept, ...added];
}
