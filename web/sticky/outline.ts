// The note's outline: a superellipse, because a circular corner joined to a
// straight edge shows a jump in curvature.

const round2 = (value: number): string => String(Math.floor(value * 100 + 0.5) / 100);

export function squirclePath(width: number, height: number, corner = 26, exponent = 5, steps = 12): string {
  const w = Math.max(0, width || 0);
  const h = Math.max(0, height || 0);
  if (w === 0 || h === 0) return "M 0 0 Z";
  const r = Math.max(0, Math.min(corner, w / 2, h / 2));
  if (r === 0) return `M 0 0 L ${round2(w)} 0 L ${round2(w)} ${round2(h)} L 0 ${round2(h)} Z`;
  const corners: [number, number, number, number][] = [
    [r, r, Math.PI, 1.5 * Math.PI],
    [w - r, r, 1.5 * Math.PI, 2 * Math.PI],
    [w - r, h - r, 0, Math.PI / 2],
    [r, h - r, Math.PI / 2, Math.PI],
  ];
  const power = 2 / exponent;
  const points: string[] = [];
  for (const [cx, cy, from, to] of corners) {
    for (let i = 0; i <= steps; i++) {
      const angle = from + ((to - from) * i) / steps;
      const cos = Math.cos(angle);
      const sin = Math.sin(angle);
      const x = cx + Math.sign(cos) * r * Math.abs(cos) ** power;
      const y = cy + Math.sign(sin) * r * Math.abs(sin) ** power;
      points.push(`${round2(x)} ${round2(y)}`);
    }
  }
  return `M ${points[0]}${points
    .slice(1)
    .map((p) => ` L ${p}`)
    .join("")} Z`;
}

// Measured on the layout size, not the on-screen one: a clip taken during a
// scale animation would crop the finished shell.
export function clipToSquircle(element: HTMLElement, corner = 26): () => void {
  if (typeof ResizeObserver === "undefined") return () => {};
  const apply = (): void => {
    const w = element.offsetWidth;
    const h = element.offsetHeight;
    if (w === 0 || h === 0) return;
    element.style.clipPath = `path("${squirclePath(w, h, corner)}")`;
  };
  apply();
  const observer = new ResizeObserver(apply);
  observer.observe(element);
  return () => observer.disconnect();
}
