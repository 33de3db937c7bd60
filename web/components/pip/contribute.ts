// What the picture-in-picture window shows of its own: web pages, and every other document read-only.
import { registerPipView } from "@/lib/window";
import { isWebPath } from "@/lib/workspace";

import { ReadOnlyDocPane, WebPipView } from "./views";

let contributed = false;

export function contributePip(): void {
  if (contributed) return;
  contributed = true;
  registerPipView({ id: "web", accepts: (t) => isWebPath(t.relPath), component: WebPipView });
  registerPipView({ id: "document", accepts: () => true, fallback: true, component: ReadOnlyDocPane });
}
