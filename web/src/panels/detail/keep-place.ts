// Keeping the reader's place across a redraw of the same task: the scroll,
// and the field being typed in with its text, caret, selection and scroll.
export type KeptKey = "title" | "description" | "comment";

// The value each kept field was drawn with, to tell typing from the command's text.
const drawnValues = new WeakMap<HTMLElement, string>();

type KeptField = HTMLTextAreaElement | HTMLInputElement;

export function keep(field: KeptField, key: KeptKey): void {
  field.dataset.kept = key;
  drawnValues.set(field, field.value);
}

// A text area as tall as its text (measured once it is in the document).
export function sizeToText(field: HTMLTextAreaElement): void {
  if (!field.isConnected) return;
  field.style.height = "auto";
  field.style.height = `${field.scrollHeight}px`;
}

interface Place {
  scrollTop: number;
  field: {
    key: string;
    value: string;
    edited: boolean;
    start: number | null;
    end: number | null;
    scrollTop: number;
  } | null;
}

const bodyOf = (panel: HTMLElement): HTMLElement | null => panel.querySelector<HTMLElement>(".detail-body");

function read(panel: HTMLElement): Place {
  const active = document.activeElement;
  const focused =
    (active instanceof HTMLTextAreaElement || active instanceof HTMLInputElement) && panel.contains(active) && active.dataset.kept ? active : null;
  return {
    scrollTop: bodyOf(panel)?.scrollTop ?? 0,
    field: focused && {
      key: focused.dataset.kept!,
      value: focused.value,
      edited: focused.value !== drawnValues.get(focused),
      start: focused.selectionStart,
      end: focused.selectionEnd,
      scrollTop: focused.scrollTop,
    },
  };
}

function restore(panel: HTMLElement, place: Place): void {
  const body = bodyOf(panel);
  if (body) body.scrollTop = place.scrollTop;
  const kept = place.field;
  if (!kept) return;
  const field = panel.querySelector<KeptField>(`[data-kept="${kept.key}"]`);
  if (!field) return;
  // Unedited, the new text is the command's and newer.
  if (kept.edited) field.value = kept.value;
  if (field instanceof HTMLTextAreaElement) sizeToText(field);
  field.focus({ preventScroll: true });
  if (kept.start !== null && kept.end !== null) {
    const length = field.value.length;
    field.setSelectionRange(Math.min(kept.start, length), Math.min(kept.end, length));
  }
  field.scrollTop = kept.scrollTop;
  if (body) body.scrollTop = place.scrollTop;
}

// Call before the redraw; the answer puts the place back once the new
// elements are in.
export function keepPlace(panel: HTMLElement): () => void {
  const place = read(panel);
  return () => restore(panel, place);
}
