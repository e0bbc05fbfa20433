// The page's own timings on the performance timeline, read by the benchmarks:
// a span opens with a mark and closes once the frame that shows its result
// has been painted, so that style, layout and paint count too.

export function mark(name: string): void {
  performance.mark(name);
}

// The next animation frame, then a task queued behind its paint.
export function afterPaint(then: () => void): void {
  requestAnimationFrame(() => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      then();
    };
    channel.port2.postMessage(null);
  });
}

// Closes the span opened by the mark `from` (the latest one) with the mark
// `to` and a measure named `measure`; nothing when no span is open.
export function measureToPaint(from: string, to: string, measure: string): void {
  const start = performance.getEntriesByName(from, "mark").at(-1);
  if (!start) return;
  performance.clearMarks(from);
  afterPaint(() => {
    const end = performance.mark(to);
    performance.measure(measure, { start: start.startTime, end: end.startTime });
  });
}
