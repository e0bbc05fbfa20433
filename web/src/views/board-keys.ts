// Moving the keyboard focus between cards: up and down a column, left and
// right to the card at the same height in the nearest column that has cards.
// Read from the columns' tasks, not from the cards drawn: the card the focus
// goes to may be out of its column's window.
interface Column {
  issues: readonly { id: string }[];
}

const STEPS: Record<string, { across: number; down: number }> = {
  ArrowUp: { across: 0, down: -1 },
  ArrowDown: { across: 0, down: 1 },
  ArrowLeft: { across: -1, down: 0 },
  ArrowRight: { across: 1, down: 0 },
};

export const isCardStep = (key: string): boolean => key in STEPS;

// The task the key moves the focus to from `from`; null at an edge.
export function cardAfterKey(columns: readonly Column[], from: string, key: string): string | null {
  const step = STEPS[key];
  if (!step) return null;
  let at = columns.findIndex((column) => column.issues.some((issue) => issue.id === from));
  if (at < 0) return null;
  const index = columns[at]!.issues.findIndex((issue) => issue.id === from);
  if (step.down !== 0) return columns[at]!.issues[index + step.down]?.id ?? null;
  for (at += step.across; at >= 0 && at < columns.length; at += step.across) {
    const issues = columns[at]!.issues;
    if (issues.length > 0) return issues[Math.min(index, issues.length - 1)]!.id;
  }
  return null;
}
