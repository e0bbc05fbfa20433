// Runs while the page is parsed, as the body's first child, before the first
// paint. Any failure leaves the first paint light.
import { paintTheme, storedTheme } from "./theme";

try {
  paintTheme(document.body, storedTheme());
} catch {
  // light it is
}
