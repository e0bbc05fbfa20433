// The graph's layout arithmetic: nodes, depths and positions in, numbers out.

export const NODE_WIDTH = 240;
export const NODE_HEIGHT = 76;
export const GAP = 28;

export interface GraphNode {
  id: string;
  blockedBy: string[];
}

export interface Depths {
  depth: Map<string, number>;
  // Each link (blocker, waiting) set aside because it closes a loop.
  loops: [string, string][];
}

// Each node one column right of its deepest blocker. A walk that meets a node
// already on its path has found a loop: that link is set aside. The walk keeps
// its own stack, so a chain of thousands cannot overflow the call stack.
export function assignDepths(nodes: readonly GraphNode[]): Depths {
  const byId = new Map(nodes.map((n) => [n.id, n]));
  const depth = new Map<string, number>();
  const onPath = new Set<string>();
  const loops: [string, string][] = [];
  interface Frame {
    node: GraphNode;
    next: number;
    depth: number;
  }
  for (const root of nodes) {
    if (depth.has(root.id)) continue;
    const stack: Frame[] = [{ node: root, next: 0, depth: 0 }];
    onPath.add(root.id);
    while (stack.length > 0) {
      const frame = stack[stack.length - 1]!;
      if (frame.next >= frame.node.blockedBy.length) {
        stack.pop();
        onPath.delete(frame.node.id);
        depth.set(frame.node.id, frame.depth);
        const parent = stack[stack.length - 1];
        if (parent) parent.depth = Math.max(parent.depth, frame.depth + 1);
        continue;
      }
      const blockerId = frame.node.blockedBy[frame.next++]!;
      const blocker = byId.get(blockerId);
      if (!blocker) continue;
      const settled = depth.get(blockerId);
      if (settled !== undefined) frame.depth = Math.max(frame.depth, settled + 1);
      else if (onPath.has(blockerId)) loops.push([blockerId, frame.node.id]);
      else {
        onPath.add(blockerId);
        stack.push({ node: blocker, next: 0, depth: 0 });
      }
    }
  }
  return { depth, loops };
}

export interface Placed {
  id: string;
  x: number;
  y: number;
  column: number;
}

export interface Layout {
  placed: Placed[];
  width: number;
  height: number;
}

// Columns by depth, rows in the nodes' order within a depth.
export function layout(nodes: readonly GraphNode[], depth: ReadonlyMap<string, number>): Layout {
  const columns = new Map<number, string[]>();
  for (const node of nodes) {
    const d = depth.get(node.id) ?? 0;
    const column = columns.get(d);
    if (column) column.push(node.id);
    else columns.set(d, [node.id]);
  }
  const ordered = [...columns.entries()].sort((a, b) => a[0] - b[0]);
  const placed: Placed[] = [];
  let tallest = 0;
  ordered.forEach(([, ids], c) => {
    tallest = Math.max(tallest, ids.length);
    ids.forEach((id, r) => placed.push({ id, x: c * (NODE_WIDTH + GAP), y: r * (NODE_HEIGHT + GAP), column: c }));
  });
  const n = ordered.length;
  return {
    placed,
    width: n === 0 ? 0 : n * NODE_WIDTH + (n - 1) * GAP,
    height: tallest === 0 ? 0 : tallest * NODE_HEIGHT + (tallest - 1) * GAP,
  };
}

// A curve from the middle of the blocker's right side to the middle of the
// waiting node's left side; curved so that several edges into one node stay
// countable. A link back to a node on the left or in the same column (one
// closing a loop) would run behind the boxes: it goes from the blocker's
// bottom to the waiting node's bottom, through the gap below them.
export function edgePath(from: { x: number; y: number }, to: { x: number; y: number }): string {
  if (to.x <= from.x) {
    const x1 = from.x + NODE_WIDTH / 2;
    const x2 = to.x + NODE_WIDTH / 2;
    const y1 = from.y + NODE_HEIGHT;
    const y2 = to.y + NODE_HEIGHT;
    const below = Math.max(y1, y2) + GAP * 0.75;
    return `M ${x1} ${y1} C ${x1} ${below}, ${x2} ${below}, ${x2} ${y2}`;
  }
  const x1 = from.x + NODE_WIDTH;
  const y1 = from.y + NODE_HEIGHT / 2;
  const x2 = to.x;
  const y2 = to.y + NODE_HEIGHT / 2;
  const bend = Math.max(24, (x2 - x1) / 2);
  return `M ${x1} ${y1} C ${x1 + bend} ${y1}, ${x2 - bend} ${y2}, ${x2} ${y2}`;
}
