// The sandbox of a framed web page. The page keeps its own origin (so that its sign-in, storage
// and scripts work) only when that origin is another site's: framed from the app's own origin,
// "allow-scripts" with "allow-same-origin" would let the page script the app itself.
import { frameSandbox } from "@/components/shared";

const GRANTS = ["allow-scripts", "allow-same-origin", "allow-forms", "allow-popups", "allow-popups-to-escape-sandbox"] as const;

/** The sandbox for framing `url` in a page of `pageOrigin` (the window's own when not given). */
export function webFrameSandbox(url: string, pageOrigin?: string | null): string {
  // the link thumbnail's rule decides whether the frame may keep its origin
  const keepOrigin = frameSandbox(url, pageOrigin).includes("allow-same-origin");
  return GRANTS.filter((g) => keepOrigin || g !== "allow-same-origin").join(" ");
}
